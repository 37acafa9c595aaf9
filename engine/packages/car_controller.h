#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace ironshift {

class Rigidbody;

// An arcade car on the physics world. The body floats on four spring rays
// (one per wheel), so it rides kerbs and ramps without wheel colliders; while
// any wheel touches ground the motor, brakes and steering act on the body's
// velocity and yaw, and side slip is bled off by the tyres' grip.
//
// Input is the sum of the "Vertical" and "Horizontal" axes (when useAxes is
// set) and the car's on-screen controls (Accelerate, Reverse, SteerLeft,
// SteerRight, Brake), clamped to -1..1. An AI driver writes throttleInput and
// steerInput instead. A disabled controller applies nothing: the car rolls to
// rest like any body.
class CarController : public Behaviour {
 public:
  // Wheel contact points in the car's own space, front pair first.
  std::vector<Vector3> wheelPoints{{-0.8f, 0.25f, 1.3f}, {0.8f, 0.25f, 1.3f}, {-0.8f, 0.25f, -1.3f},
                                   {0.8f, 0.25f, -1.3f}};
  // Optional wheel models, in the order of wheelPoints: front ones steer, all spin.
  std::vector<Ref<Transform>> wheelMeshes;
  float wheelRadius = 0.35f;
  float suspensionLength = 0.75f;
  // Spring and damper per wheel, as accelerations (independent of mass).
  float suspensionStiffness = 40.0f;
  float suspensionDamping = 8.0f;
  float motorAcceleration = 9.0f;      // units per second squared at full throttle
  float brakeDeceleration = 18.0f;
  float rollingResistance = 1.5f;      // deceleration with no throttle
  float maxSpeed = 22.0f;
  float maxReverseSpeed = 7.0f;
  float maxSteerAngle = 32.0f;         // degrees at the front wheels
  float wheelBase = 2.6f;
  float grip = 8.0f;                   // share of side slip removed per second
  int32_t groundLayers = Physics::DefaultRaycastLayers;
  bool useAxes = true;
  // Off, the car takes no input at all and its brakes hold: a wreck rides its
  // springs and comes to rest where it is.
  bool drivable = true;

  // What the on-screen controls or an AI driver hold, -1..1 (brake 0..1).
  float throttleInput = 0.0f;
  float steerInput = 0.0f;
  float brakeInput = 0.0f;

  // Speed along the car's forward axis, units per second (negative reversing).
  float forwardSpeed() const { return forwardSpeed_; }
  int groundedWheels() const { return groundedWheels_; }
  float steerAngle() const { return steerAngle_; }

  // On-screen controls: held while the finger is down.
  void Accelerate(bool held);
  void Reverse(bool held);
  void SteerLeft(bool held);
  void SteerRight(bool held);
  void Brake(bool held);

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  Ref<Rigidbody> body_;
  float forwardSpeed_ = 0.0f;
  float steerAngle_ = 0.0f;
  float wheelSpin_ = 0.0f;
  int groundedWheels_ = 0;
  bool accelerateHeld_ = false;
  bool reverseHeld_ = false;
  bool leftHeld_ = false;
  bool rightHeld_ = false;
};

// Drives the CarController on its object toward a target, or around its
// waypoints when it has no target. Disabling it lets go of the controls.
class AICarController : public Behaviour {
 public:
  Ref<Transform> target;
  std::vector<Ref<Transform>> waypoints;
  bool loopWaypoints = true;
  int currentWaypoint = 0;
  // A waypoint counts as reached inside this distance.
  float waypointRadius = 4.0f;
  // Stops this close to the target.
  float stoppingDistance = 6.0f;
  float cruiseThrottle = 0.8f;
  // Throttle eases off in turns sharper than this many degrees.
  float slowDownAngle = 45.0f;
  float steerSensitivity = 1.0f / 30.0f;  // steer per degree off the line

  void FixedUpdate() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  Transform* CurrentGoal();
};

}  // namespace ironshift
