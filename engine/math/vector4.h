/*
 * Provides a four-float vector that treats w as an ordinary fourth component in its arithmetic,
 * lengths, dot products and interpolation. It follows the same pattern as the smaller vectors:
 * static functions and free operators return new values, while compound assignments, Normalize()
 * and the one-argument Scale modify the object. Code holding a point or direction for a matrix
 * must therefore account for w itself, because nothing here resets it or divides by it.
 */
#pragma once

#include <iosfwd>
#include <stdexcept>

#include "engine/math/mathf.h"
#include "engine/math/vector3.h"

namespace ironshift {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  // w = 1 makes a point for a 4x4 matrix, w = 0 a direction.
  explicit constexpr Vector4(Vector3 v, float w = 0.0f) : x(v.x), y(v.y), z(v.z), w(w) {}

  // Drops w without dividing by it, so a point whose w is not 1 needs that division done by the
  // caller first.
  constexpr Vector3 xyz() const { return {x, y, z}; }

  // Indices 0 to 3 follow the order x, y, z, w, and the reference allows assignment; anything else
  // throws.
  constexpr float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Vector4 index out of range");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Vector4 index out of range");
  }

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  // The axis constants have w = 0, so adding one to a point moves it without changing its w.
  static constexpr Vector4 up() { return {0.0f, 1.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 down() { return {0.0f, -1.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 left() { return {-1.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 right() { return {1.0f, 0.0f, 0.0f, 0.0f}; }

  // w counts towards the length: the point (0, 0, 0, 1) has length 1, not 0.
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction gives zero.
  Vector4 normalized() const {
    // Divides w as well, so normalising a point with w = 1 generally changes its w; use xyz()
    // first to normalise the spatial part.
    const float mag = magnitude();
    return mag > 1e-5f ? Vector4(x / mag, y / mag, z / mag, w / mag) : zero();
  }
  void Normalize() { *this = normalized(); }

  // Adding two points with w = 1 gives w = 2, while a point plus a direction keeps w = 1.
  constexpr Vector4& operator+=(Vector4 b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
  constexpr Vector4& operator-=(Vector4 b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
  constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

  static constexpr Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  constexpr void Scale(Vector4 b) { x *= b.x; y *= b.y; z *= b.z; w *= b.w; }

  static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // A difference in w adds to the distance; for two points with equal w it cancels out.
  static float Distance(Vector4 a, Vector4 b) {
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w).magnitude();
  }
  // w is blended too, so two points with w = 1 give a point with w = 1 at any t.
  static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  }
  static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
    const Vector4 to(target.x - current.x, target.y - current.y, target.z - current.z, target.w - current.w);
    const float sqrDistance = to.sqrMagnitude();
    // The squared test holds for non-negative deltas alone; a negative one goes on to a negative
    // scale, which steps away from target. Equal inputs return first, so the division below has a
    // non-zero distance.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
      return target;
    }
    const float scale = maxDistanceDelta / std::sqrt(sqrDistance);
    return {current.x + to.x * scale, current.y + to.y * scale, current.z + to.z * scale, current.w + to.w * scale};
  }
  static Vector4 ClampMagnitude(Vector4 v, float maxLength) {
    const float sqrMag = v.sqrMagnitude();
    // Scaling covers all four components, so shortening a vector shrinks its w in the same
    // proportion.
    if (sqrMag <= maxLength * maxLength) return v;
    const float scale = maxLength / std::sqrt(sqrMag);
    return {v.x * scale, v.y * scale, v.z * scale, v.w * scale};
  }
  static constexpr Vector4 Min(Vector4 a, Vector4 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
  }
  static constexpr Vector4 Max(Vector4 a, Vector4 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
  }
  // Unsigned, 0..180 degrees; 0 when either is zero.
  static float Angle(Vector4 from, Vector4 to) {
    // One square root of the product gives both lengths multiplied together, without computing
    // them separately.
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // Prevents division by zero: two vectors of length 1e-8 have a product of 1e-16 and are
    // reported as 0 degrees apart.
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the ratio for parallel vectors slightly past 1, where acos would return
    // NaN, so it is clamped first. There is no four-component Cross here to feed the atan2 form
    // used by Vector3.
    return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  static constexpr Vector4 Reflect(Vector4 inDirection, Vector4 normal) {
    // normal must have unit length over all four components; a direction reflected in a normal
    // with w = 0 keeps its own w.
    const float k = -2.0f * Dot(normal, inDirection);
    return {inDirection.x + k * normal.x, inDirection.y + k * normal.y, inDirection.z + k * normal.z,
            inDirection.w + k * normal.w};
  }
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
// Negates w too, so negating a point with w = 1 gives w = -1.
constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator*(float s, Vector4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator/(Vector4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
// w takes part in the comparison, so a point and a direction with the same x, y and z are unequal.
constexpr bool operator==(Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Vector4& v);

}  // namespace ironshift
