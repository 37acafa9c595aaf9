/*
 * Turns driver input into motion of a rigidbody, and steers such a car toward goals.
 * AICarController leaves its decisions in throttleInput, steerInput and brakeInput;
 * CarController's FixedUpdate adds up its input sources, casts the spring rays, then rewrites the
 * body's velocity and yaw rate if a wheel touched ground. It leaves forwardSpeed_ and steerAngle_
 * behind for Update, which poses the wheel models from them. Without a Rigidbody at Awake the
 * physics step does nothing.
 */
#include "engine/packages/car_controller.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

void CarController::Accelerate(bool held) { accelerateHeld_ = held; }
void CarController::Reverse(bool held) { reverseHeld_ = held; }
void CarController::SteerLeft(bool held) { leftHeld_ = held; }
void CarController::SteerRight(bool held) { rightHeld_ = held; }
// Brake has no held flag of its own: it writes brakeInput directly, so an AI driver's next step
// overwrites it.
void CarController::Brake(bool held) { brakeInput = held ? 1.0f : 0.0f; }

void CarController::Awake() {
  body_ = GetComponent<Rigidbody>();
  // The springs hold the body level enough; a car that tips over on a kerb is no fun.
  if (Rigidbody* rb = body_.get()) rb->SetConstraints(rb->constraints() | kFreezeRotationX | kFreezeRotationZ);
}

void CarController::OnDisable() {
  // A button still down when the car is switched off must not drive it once it is enabled again.
  accelerateHeld_ = reverseHeld_ = leftHeld_ = rightHeld_ = false;
}

void CarController::FixedUpdate() {
  Rigidbody* rb = body_.get();
  if (!rb) return;
  const float dt = Time::deltaTime;
  Transform* t = transform();
  const Vector3 up = t->up();
  const Vector3 forward = t->forward();
  const Vector3 right = t->right();

  float throttle = throttleInput + (accelerateHeld_ ? 1.0f : 0.0f) - (reverseHeld_ ? 1.0f : 0.0f);
  float steer = steerInput + (rightHeld_ ? 1.0f : 0.0f) - (leftHeld_ ? 1.0f : 0.0f);
  if (useAxes) {
    throttle += Input::GetAxis("Vertical");
    steer += Input::GetAxis("Horizontal");
  }
  throttle = drivable ? Mathf::Clamp(throttle, -1.0f, 1.0f) : 0.0f;
  steer = drivable ? Mathf::Clamp(steer, -1.0f, 1.0f) : 0.0f;
  // An undrivable car gets full brake whatever brakeInput says.
  const float brake = drivable ? Mathf::Clamp01(brakeInput) : 1.0f;

  Vector3 v = rb->velocity();
  const float length = suspensionLength + wheelRadius;
  groundedWheels_ = 0;
  Vector3 lift;
  for (const Vector3& point : wheelPoints) {
    RaycastHit hit;
    if (!Physics::Raycast(t->TransformPoint(point), -up, hit, length, groundLayers, QueryTriggerInteraction::Ignore))
      continue;
    ++groundedWheels_;
    // Compression is 0 with the ray fully out and nears 1 as the body sinks. With a reach of 1.1,
    // a hit at 0.55 gives 0.5, so the spring adds 40 * 0.5 / 4 = 5 per wheel, or 20 with four
    // down, less the damper's share.
    const float compression = 1.0f - hit.distance / length;
    const float along = Vector3::Dot(v, up);
    lift += up * ((suspensionStiffness * compression - suspensionDamping * along) / static_cast<float>(wheelPoints.size()));
  }
  if (groundedWheels_ > 0) rb->AddForce(lift, ForceMode::Acceleration);

  forwardSpeed_ = Vector3::Dot(v, forward);
  steerAngle_ = steer * maxSteerAngle;
  // In the air velocity and yaw are left to the physics; speed and steering angle are already
  // stored, so the wheel models keep moving.
  if (groundedWheels_ == 0) return;

  // Motor and brakes change the speed along the car's heading only.
  float speed = forwardSpeed_;
  // Throttle against the motion brakes first and drives once the speed is within 0.5 of rest. The
  // inner Max keeps a car that is already too fast from being snapped down to the limit: at 25
  // with maxSpeed 22 it stays at 25.
  if (throttle > 0.0f) {
    if (speed < -0.5f)
      speed = Mathf::MoveTowards(speed, 0.0f, brakeDeceleration * throttle * dt);
    else
      speed = Mathf::Min(speed + motorAcceleration * throttle * dt, Mathf::Max(speed, maxSpeed));
  } else if (throttle < 0.0f) {
    if (speed > 0.5f)
      speed = Mathf::MoveTowards(speed, 0.0f, brakeDeceleration * -throttle * dt);
    else
      speed = Mathf::Max(speed + motorAcceleration * throttle * dt, Mathf::Min(speed, -maxReverseSpeed));
  } else {
    speed = Mathf::MoveTowards(speed, 0.0f, rollingResistance * dt);
  }
  if (brake > 0.0f) speed = Mathf::MoveTowards(speed, 0.0f, brakeDeceleration * brake * dt);

  const float side = Vector3::Dot(v, right);
  // At grip 8 and a 0.02 s step, 16% of the slip goes. The clamp stops a long step from removing
  // more than there is and throwing the car the other way.
  const float keptSide = side * (1.0f - Mathf::Clamp01(grip * dt));
  const float vertical = Vector3::Dot(v, up);
  rb->SetVelocity(forward * speed + right * keptSide + up * vertical);
  forwardSpeed_ = speed;

  // Bicycle model: the yaw rate follows from speed and the front wheels' angle.
  const float yawRate = speed * std::tan(steerAngle_ * Mathf::Deg2Rad) / Mathf::Max(wheelBase, 0.1f);
  // At speed 10 and 32 degrees of steering this is about 2.4 radians per second; it is zero at
  // rest and changes sign in reverse. The whole angular velocity is replaced, so spin from a
  // collision does not last while a wheel is grounded.
  rb->SetAngularVelocity(up * yawRate);
}

void CarController::Update() {
  // Speed over radius is radians per second: 7 / 0.35 = 20, about 1146 degrees. Wrapping at 360
  // keeps the angle precise on long drives.
  wheelSpin_ = Mathf::Repeat(wheelSpin_ + forwardSpeed_ / Mathf::Max(wheelRadius, 0.01f) * Mathf::Rad2Deg *
                                              Time::deltaTime,
                             360.0f);
  for (std::size_t i = 0; i < wheelMeshes.size(); ++i) {
    Transform* wheel = wheelMeshes[i].get();
    if (!wheel) continue;
    const float yaw = i < 2 ? steerAngle_ : 0.0f;
    // Spin is applied first and steering after it, so the axle turns with the wheel. In the other
    // order the steering axis would roll with the spin.
    wheel->SetLocalRotation(Quaternion::Euler(0.0f, yaw, 0.0f) * Quaternion::Euler(wheelSpin_, 0.0f, 0.0f));
  }
}

void CarController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("wheelPoints", wheelPoints);
  d.Field("wheelMeshes", wheelMeshes);
  d.Field("wheelRadius", wheelRadius);
  d.Field("suspensionLength", suspensionLength);
  d.Field("suspensionStiffness", suspensionStiffness);
  d.Field("suspensionDamping", suspensionDamping);
  d.Field("motorAcceleration", motorAcceleration);
  d.Field("brakeDeceleration", brakeDeceleration);
  d.Field("rollingResistance", rollingResistance);
  d.Field("maxSpeed", maxSpeed);
  d.Field("maxReverseSpeed", maxReverseSpeed);
  d.Field("maxSteerAngle", maxSteerAngle);
  d.Field("wheelBase", wheelBase);
  d.Field("grip", grip);
  d.Field("groundLayers", groundLayers);
  d.Field("useAxes", useAxes);
  d.Field("drivable", drivable);
  d.Field("throttleInput", throttleInput);
  d.Field("steerInput", steerInput);
  d.Field("brakeInput", brakeInput);
  d.Property("forwardSpeed", &CarController::forwardSpeed);
  d.Property("groundedWheels", &CarController::groundedWheels);
  d.Operation("Accelerate", &CarController::Accelerate);
  d.Operation("Reverse", &CarController::Reverse);
  d.Operation("SteerLeft", &CarController::SteerLeft);
  d.Operation("SteerRight", &CarController::SteerRight);
  d.Operation("Brake", &CarController::Brake);
}

// The target wins over the waypoints. An index out of range restarts at the first waypoint, and a
// null result makes FixedUpdate brake.
Transform* AICarController::CurrentGoal() {
  if (Transform* t = target.get()) return t;
  if (waypoints.empty()) return nullptr;
  if (currentWaypoint < 0 || currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
  return waypoints[static_cast<std::size_t>(currentWaypoint)].get();
}

void AICarController::FixedUpdate() {
  CarController* car = GetComponent<CarController>();
  if (!car || !car->enabled()) return;
  // Otherwise the player's axes would be added to the driver's own input.
  car->useAxes = false;
  Transform* self = transform();
  Transform* goal = CurrentGoal();
  const bool following = target.get() != nullptr;
  if (!following && goal) {
    // Height is ignored, so a waypoint placed above or below the road can still be reached.
    Vector3 flat = goal->position() - self->position();
    flat.y = 0.0f;
    if (flat.magnitude() < waypointRadius) {
      // At the end of a route that does not loop, the index stays on the last waypoint, so the car
      // brakes while inside its radius and drives back if pushed out.
      const int next = currentWaypoint + 1;
      if (next < static_cast<int>(waypoints.size()))
        currentWaypoint = next;
      else if (loopWaypoints)
        currentWaypoint = 0;
      else
        goal = nullptr;
      // Fetched again so this same step already steers for the new waypoint.
      if (goal) goal = CurrentGoal();
    }
  }
  if (!goal) {
    car->throttleInput = 0.0f;
    car->steerInput = 0.0f;
    car->brakeInput = 1.0f;
    return;
  }
  Vector3 local = self->InverseTransformPoint(goal->position());
  local.y = 0.0f;
  const float distance = local.magnitude();
  // In the car's space z is ahead and x is right, so 0 is dead ahead and positive is to the right.
  // A goal 15 degrees right gives half steer; 30 or more gives full lock.
  const float angle = Mathf::Atan2(local.x, local.z) * Mathf::Rad2Deg;
  car->steerInput = Mathf::Clamp(angle * steerSensitivity, -1.0f, 1.0f);
  // Waypoints are driven through; a followed target is the one to stop short of.
  if (following && distance < stoppingDistance) {
    car->throttleInput = 0.0f;
    car->brakeInput = 1.0f;
    return;
  }
  car->brakeInput = 0.0f;
  const float turnShare = Mathf::Clamp01(Mathf::Abs(angle) / Mathf::Max(slowDownAngle, 1.0f));
  // Behind the car: back up while turning toward it, so it never circles a point it cannot reach.
  if (Mathf::Abs(angle) > 120.0f && distance < 15.0f) {
    car->throttleInput = -0.6f;
    // Yaw rate changes sign with speed, so the steer is flipped to keep swinging the nose toward
    // the goal while backing up.
    car->steerInput = -car->steerInput;
    return;
  }
  // Up to half the cruise throttle is given up: 0.8 straight ahead, 0.6 at 22.5 degrees, 0.4 from
  // 45 on.
  car->throttleInput = cruiseThrottle * (1.0f - 0.5f * turnShare);
}

void AICarController::OnDisable() {
  if (CarController* car = GetComponent<CarController>()) {
    // The last values written would otherwise stay in force with nobody driving; the brake is
    // released too, so the car can roll.
    car->throttleInput = 0.0f;
    car->steerInput = 0.0f;
    car->brakeInput = 0.0f;
  }
}

void AICarController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("target", target);
  d.Field("waypoints", waypoints);
  d.Field("loopWaypoints", loopWaypoints);
  d.Field("currentWaypoint", currentWaypoint);
  d.Field("waypointRadius", waypointRadius);
  d.Field("stoppingDistance", stoppingDistance);
  d.Field("cruiseThrottle", cruiseThrottle);
  d.Field("slowDownAngle", slowDownAngle);
  d.Field("steerSensitivity", steerSensitivity);
}

}  // namespace ironshift
