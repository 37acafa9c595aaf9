/*
 * Provides the three-float vector used for points, directions and scales, with the short
 * operations inline and the arc, damping and frame-building ones declared here for vector.cpp.
 * Projection, reflection and the angle functions are built on Dot and Cross, whose argument order
 * fixes the sign of a turn. Angle and SignedAngle return degrees, whereas RotateTowards takes its
 * limit in radians, so a value passed from one to the other must be converted. Functions returning
 * a Vector3 leave their by-value arguments untouched; OrthoNormalize and the velocity of
 * SmoothDamp write through references.
 */
#pragma once

#include <iosfwd>
#include <stdexcept>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"

namespace ironshift {

// Left-handed: x right, y up, z forward.
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
  // Leaves the vector in the z = 0 plane.
  constexpr Vector3(float x, float y) : x(x), y(y), z(0.0f) {}
  // Explicit, so a Vector2 does not turn into a Vector3 unnoticed in a call or an expression.
  explicit constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

  // The mutable overload gives write access by axis number, 0 to 2; any other index throws rather
  // than reading past the fields.
  constexpr float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    throw std::out_of_range("Vector3 index out of range");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    throw std::out_of_range("Vector3 index out of range");
  }

  static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

  // Cheaper than magnitude() for comparing lengths, provided the other side is squared as well.
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction gives zero.
  Vector3 normalized() const {
    // Vectors of length 1e-5 or less become exactly zero instead of having their rounding noise
    // blown up to unit length.
    const float mag = magnitude();
    return mag > 1e-5f ? Vector3(x / mag, y / mag, z / mag) : zero();
  }
  void Normalize() { *this = normalized(); }
  // Returns the unit vector and leaves the caller's value alone, unlike the member function of the
  // same name.
  static Vector3 Normalize(Vector3 v) { return v.normalized(); }

  constexpr Vector3& operator+=(Vector3 b) { x += b.x; y += b.y; z += b.z; return *this; }
  constexpr Vector3& operator-=(Vector3 b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  // Multiplies component by component, as for a scale per axis; this is neither a dot nor a cross
  // product.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  constexpr void Scale(Vector3 b) { x *= b.x; y *= b.y; z *= b.z; }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Cross(right, up) == forward; Cross(up, forward) == right.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    // Swapping a and b negates the result. Its length is the product of both lengths and the sine
    // of the angle between them, so parallel inputs give zero.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude(); }
  // t is not limited, so values below 0 or above 1 continue along the line beyond a or b.
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 to(target.x - current.x, target.y - current.y, target.z - current.z);
    const float sqrDistance = to.sqrMagnitude();
    // Arrival returns target itself, so repeated steps end on it exactly rather than circling it
    // through rounding. A negative delta skips the distance test because its square would look
    // like a positive reach.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
      return target;
    }
    // From (1, 0, 0) to (1, 0, 4) with a delta of 1, the scale is 1 / 4 and the result is (1, 0,
    // 1).
    const float scale = maxDistanceDelta / std::sqrt(sqrDistance);
    return {current.x + to.x * scale, current.y + to.y * scale, current.z + to.z * scale};
  }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    const float sqrMag = v.sqrMagnitude();
    // Short vectors pass through unchanged, which avoids both the square root and a division by
    // zero for the zero vector.
    if (sqrMag <= maxLength * maxLength) return v;
    const float scale = maxLength / std::sqrt(sqrMag);
    return {v.x * scale, v.y * scale, v.z * scale};
  }
  static constexpr Vector3 Min(Vector3 a, Vector3 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static constexpr Vector3 Max(Vector3 a, Vector3 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  // Unsigned, 0..180 degrees; atan2 keeps small angles accurate where acos would not.
  static float Angle(Vector3 from, Vector3 to) {
    // The cross product's length is not negative, which keeps atan2 in the upper half circle and
    // the result unsigned.
    return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
  }
  // Signed by the side of axis the turn goes round: the angle that
  // Quaternion::AngleAxis(angle, axis) turns from towards to.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    // With axis up, forward to right gives a cross product of up and so +90; right to forward
    // gives -90.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
  }
  static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 normal) {
    // Expects a unit normal, since k is not divided by its squared length. Reversing the normal
    // changes nothing: its sign enters twice.
    const float k = -2.0f * Dot(normal, inDirection);
    return {inDirection.x + k * normal.x, inDirection.y + k * normal.y, inDirection.z + k * normal.z};
  }
  static constexpr Vector3 Project(Vector3 v, Vector3 onNormal) {
    // Dividing by the squared length means onNormal need not be unit. (3, 4, 0) onto (2, 0, 0) has
    // k = 6 / 4 = 1.5, giving (3, 0, 0).
    const float sqrMag = Dot(onNormal, onNormal);
    if (sqrMag < Mathf::Epsilon) return zero();
    const float k = Dot(v, onNormal) / sqrMag;
    return {onNormal.x * k, onNormal.y * k, onNormal.z * k};
  }
  static constexpr Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    // What remains after removing the part along the normal. A near-zero normal projects to zero,
    // so v comes back unchanged.
    const Vector3 p = Project(v, planeNormal);
    return {v.x - p.x, v.y - p.y, v.z - p.z};
  }

  // Turns the direction along the arc and blends the length; t is clamped.
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  // With t outside 0..1 the turn carries on past b or back before a, in the same plane.
  static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
  // Turns current's direction towards target's by at most maxRadiansDelta
  // (a negative delta turns away, until opposite) and moves its length by at
  // most maxMagnitudeDelta.
  static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
  // Mathf::SmoothDamp for a point: the spring acts along the line to target.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
  // Makes normal unit length and tangent unit length and perpendicular to it
  // (and binormal perpendicular to both); degenerate inputs get some valid axis.
  static void OrthoNormalize(Vector3& normal, Vector3& tangent);
  // Earlier arguments take priority: normal keeps its direction, tangent is adjusted to it, and
  // binormal is adjusted to both.
  static void OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal);
};

// Defined here because reading v.x needs the complete Vector3. Being constexpr makes it implicitly
// inline, so several source files may include it.
constexpr Vector2 Vector2::FromXY(const Vector3& v) { return {v.x, v.y}; }

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
// Exact on all three components; use a distance check where rounding matters.
constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Vector3& v);

}  // namespace ironshift
