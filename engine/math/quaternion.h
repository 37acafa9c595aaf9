#pragma once

#include <iosfwd>

#include "engine/math/mathf.h"
#include "engine/math/vector3.h"

namespace ironshift {

// A rotation. Conventions: left-handed, x right, y up, z forward; a positive
// angle turns clockwise as seen from the tip of the axis (the left-hand rule),
// so positive yaw turns right and positive pitch (about x) turns forward
// downward. Euler angles are degrees applied z first, then x, then y.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // Defaults to the identity: a zero quaternion is no rotation at all.
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
  // Degrees, each in [0, 360); Euler(q.eulerAngles()) is the same rotation as q.
  Vector3 eulerAngles() const;

  static Quaternion AngleAxis(float angle, Vector3 axis);
  // angle in degrees, 0..360; axis is unit length (right for no rotation).
  void ToAngleAxis(float& angle, Vector3& axis) const;

  // Turns forward onto forward and up as close to up as it can go; identity
  // for a zero forward, and the smallest turn if up is parallel to forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  // The smallest rotation that turns from onto to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // From the three unit, mutually perpendicular axes a rotation maps
  // right, up and forward onto.
  static Quaternion FromAxes(Vector3 right, Vector3 up, Vector3 forward);

  static Quaternion Inverse(Quaternion q);
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // The angle in degrees, 0..180, of the turn from a to b.
  static float Angle(Quaternion a, Quaternion b);

  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Straight-line blend, normalised; cheaper than Slerp, close for small turns.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  // Turns from towards to by at most maxDegreesDelta.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

  // Unit length; a quaternion too short to normalise becomes the identity.
  static Quaternion Normalize(Quaternion q);
  void Normalize() { *this = Normalize(*this); }
  Quaternion normalized() const { return Normalize(*this); }
};

// a * b turns by b first, then by a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  const Vector3 axis(q.x, q.y, q.z);
  const Vector3 t = 2.0f * Vector3::Cross(axis, v);
  return v + q.w * t + Vector3::Cross(axis, t);
}

// The same rotation within float tolerance. q and -q are the same turn but
// compare unequal, as the dot test has it.
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Quaternion& q);

}  // namespace ironshift
