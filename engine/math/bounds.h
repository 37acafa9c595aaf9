#pragma once

#include <iosfwd>

#include "engine/math/vector3.h"

namespace ironshift {

// An axis-aligned box as centre and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  constexpr Bounds(Vector3 center, Vector3 size) : center(center), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr void SetSize(Vector3 value) { extents = value * 0.5f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  constexpr void SetMinMax(Vector3 min, Vector3 max) {
    extents = (max - min) * 0.5f;
    center = min + extents;
  }

  constexpr void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
  constexpr void Encapsulate(Bounds other) {
    SetMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
  }
  // Grows the size (not the extents) by amount on every axis.
  constexpr void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  constexpr void Expand(Vector3 amount) { extents += amount * 0.5f; }

  // The faces count as inside.
  constexpr bool Contains(Vector3 point) const {
    const Vector3 lo = min(), hi = max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
           point.z <= hi.z;
  }
  constexpr bool Intersects(Bounds other) const {
    const Vector3 lo = min(), hi = max(), otherLo = other.min(), otherHi = other.max();
    return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y && lo.z <= otherHi.z &&
           hi.z >= otherLo.z;
  }
  // The point of the box nearest to point (point itself when inside).
  constexpr Vector3 ClosestPoint(Vector3 point) const { return Vector3::Min(Vector3::Max(point, min()), max()); }
  // Squared distance from point to the box; 0 inside.
  constexpr float SqrDistance(Vector3 point) const { return (ClosestPoint(point) - point).sqrMagnitude(); }
  // Whether the ray from origin along direction (any length) meets the box;
  // distance is along the normalised direction, 0 when origin is inside. A
  // zero direction meets the box only from inside.
  bool IntersectRay(Vector3 origin, Vector3 direction, float& distance) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Bounds& bounds);

}  // namespace ironshift
