/*
 * Provides a two-float vector as a plain value type, with arithmetic, interpolation, angle and
 * clamping helpers. Static functions and free operators return new values, while the compound
 * assignments, Normalize() and the one-argument Scale change the object in place. Lengths derive
 * from sqrMagnitude(), and comparisons against a limit are done on squares so that the square root
 * is taken when a rescale is needed.
 */
#pragma once

#include <iosfwd>
#include <stdexcept>

#include "engine/math/mathf.h"

namespace ironshift {

// A declaration is enough for the reference in FromXY; including vector3.h here would be circular,
// since it includes this header.
struct Vector3;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x, float y) : x(x), y(y) {}
  // Drops z; defined in vector3.h.
  static constexpr Vector2 FromXY(const Vector3& v);

  // Returns a reference so that v[i] can be assigned. Negative indices throw too, as they match
  // none of the tests.
  constexpr float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Vector2 index out of range");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Vector2 index out of range");
  }

  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }

  // Squaring can overflow to infinity once a component passes about 1.8e19, although the component
  // itself is a valid float.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction gives zero.
  Vector2 normalized() const {
    // The cutoff also prevents division by zero, so callers can compare the result with zero() to
    // detect a missing direction.
    const float mag = magnitude();
    return mag > 1e-5f ? Vector2(x / mag, y / mag) : zero();
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector2& operator+=(Vector2 b) { x += b.x; y += b.y; return *this; }
  constexpr Vector2& operator-=(Vector2 b) { x -= b.x; y -= b.y; return *this; }
  constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  constexpr void Scale(Vector2 b) { x *= b.x; y *= b.y; }

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
  // t outside 0..1 extrapolates: from (0, 0) to (1, 0), t = 2 gives (2, 0).
  static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    const Vector2 to(target.x - current.x, target.y - current.y);
    const float sqrDistance = to.sqrMagnitude();
    // Squaring loses the sign, so a negative delta is tested separately; it moves away from
    // target. The zero test avoids dividing by zero below.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
      return target;
    }
    // From (0, 0) to (3, 4) with a delta of 2, the distance is 5 and the scale 0.4, giving (1.2,
    // 1.6).
    const float scale = maxDistanceDelta / std::sqrt(sqrDistance);
    return {current.x + to.x * scale, current.y + to.y * scale};
  }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
    const float sqrMag = v.sqrMagnitude();
    // A zero vector returns here, before the division.
    if (sqrMag <= maxLength * maxLength) return v;
    const float scale = maxLength / std::sqrt(sqrMag);
    return {v.x * scale, v.y * scale};
  }
  static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
  static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
  // Unsigned, 0..180 degrees; atan2 keeps small angles accurate where acos would not.
  static float Angle(Vector2 from, Vector2 to) {
    // The z component of the 3D cross product: positive when to lies counter-clockwise of from.
    // Neither input has to be unit length, because both atan2 arguments grow by the same factor.
    const float cross = from.x * to.y - from.y * to.x;
    return std::atan2(std::fabs(cross), Dot(from, to)) * Mathf::Rad2Deg;
  }
  // Positive when to is counter-clockwise from from (x right, y up).
  static float SignedAngle(Vector2 from, Vector2 to) {
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
  }
  // Turned a quarter counter-clockwise.
  static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  static constexpr Vector2 Reflect(Vector2 inDirection, Vector2 normal) {
    // normal must be unit length. (1, -1) against (0, 1) has a dot product of -1, so k is 2 and
    // the result is (1, 1).
    const float k = -2.0f * Dot(normal, inDirection);
    return {inDirection.x + k * normal.x, inDirection.y + k * normal.y};
  }
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
// Exact comparison with no tolerance, so values reached by different arithmetic may differ; a NaN
// component makes a vector unequal to itself.
constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Vector2& v);

}  // namespace ironshift
