/*
 * Implements the arc-based and frame-building operations of Vector3, plus text output for Vector2,
 * Vector3 and Vector4. SlerpUnclamped and RotateTowards split a vector into length and unit
 * direction, turn the direction through the helpers below, and scale it by a length worked out
 * separately. Vectors too short to have a direction fall back to straight-line movement.
 */
#include <ostream>

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace ironshift {

namespace {

constexpr float kTinyLength = 1e-6f;

// Some unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(Vector3 v) {
  // The helper must not be nearly parallel to v, or the cross product would vanish. If |v.x| is at
  // least 0.9, |v.y| is at most about 0.44, so up is well clear of v.
  const Vector3 helper = std::fabs(v.x) < 0.9f ? Vector3::right() : Vector3::up();
  return Vector3::Cross(v, helper).normalized();
}

// Turns unit a by angle radians in the plane it shares with unit b, towards b.
Vector3 TurnTowards(Vector3 a, Vector3 b, float angle) {
  // Removing the part of b along a leaves the direction at right angles to a. It vanishes when a
  // and b are equal or opposite, and then an arbitrary plane has to be chosen.
  Vector3 side = b - a * Vector3::Dot(a, b);
  const float sideLength = side.magnitude();
  side = sideLength > kTinyLength ? side / sideLength : AnyPerpendicular(a);
  return a * std::cos(angle) + side * std::sin(angle);
}

float RadiansBetween(Vector3 a, Vector3 b) {
  // The arguments are the sine and cosine of the angle for unit inputs, so the result lies in
  // 0..pi.
  return std::atan2(Vector3::Cross(a, b).magnitude(), Vector3::Dot(a, b));
}

}  // namespace

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  const float lengthA = a.magnitude();
  const float lengthB = b.magnitude();
  if (lengthA < kTinyLength || lengthB < kTinyLength) return LerpUnclamped(a, b, t);
  const Vector3 directionA = a / lengthA;
  const Vector3 directionB = b / lengthB;
  const Vector3 direction = TurnTowards(directionA, directionB, RadiansBetween(directionA, directionB) * t);
  // Halfway from (2, 0, 0) to (0, 4, 0) is turned 45 degrees and has length 3.
  return direction * Mathf::LerpUnclamped(lengthA, lengthB, t);
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  const float currentLength = current.magnitude();
  const float targetLength = target.magnitude();
  if (currentLength < kTinyLength || targetLength < kTinyLength) {
    return MoveTowards(current, target, maxMagnitudeDelta);
  }
  const Vector3 currentDirection = current / currentLength;
  const Vector3 targetDirection = target / targetLength;
  const float angle = RadiansBetween(currentDirection, targetDirection);
  float turn = Mathf::Min(maxRadiansDelta, angle);
  // A negative turn stops opposite the target: at an angle of 2 radians, a delta of -3 is limited
  // to 2 - pi, about -1.14.
  if (turn < 0.0f) turn = Mathf::Max(turn, angle - Mathf::PI);
  const Vector3 direction =
      turn >= angle ? targetDirection : TurnTowards(currentDirection, targetDirection, turn);
  return direction * Mathf::MoveTowards(currentLength, targetLength, maxMagnitudeDelta);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling exp; at x = 1 it gives 1 / 2.715, about 0.368.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  const Vector3 originalTarget = target;
  // Limiting the offset limits the speed: maxSpeed 10 and smoothTime 0.5 allow an offset of 5. The
  // real target is kept for the overshoot test.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;

  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;

  // A positive dot product means the step went past the target, so it lands there and stops.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    currentVelocity = zero();
  }
  return output;
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
  normal = normal.normalized();
  if (normal == zero()) normal = forward();
  // The normal is settled first because the tangent is measured against it. normalized() returns
  // an exact zero for short input, which makes the equality tests reliable.
  tangent = ProjectOnPlane(tangent, normal).normalized();
  if (tangent == zero()) tangent = AnyPerpendicular(normal);
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal) {
  OrthoNormalize(normal, tangent);
  // Subtracting both projections keeps the binormal on the side the caller gave; the cross product
  // serves when nothing is left.
  binormal = (binormal - Project(binormal, normal) - Project(binormal, tangent)).normalized();
  if (binormal == zero()) binormal = Cross(normal, tangent);
}

std::ostream& operator<<(std::ostream& out, const Vector2& v) { return out << '(' << v.x << ", " << v.y << ')'; }

std::ostream& operator<<(std::ostream& out, const Vector3& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

std::ostream& operator<<(std::ostream& out, const Vector4& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

}  // namespace ironshift
