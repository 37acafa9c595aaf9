/*
 * Tests a ray against a box by narrowing one entry-to-exit span over the three axes, and prints
 * boxes.
 */
#include "engine/math/bounds.h"

#include <ostream>

namespace ironshift {

bool Bounds::IntersectRay(Vector3 origin, Vector3 direction, float& distance) const {
  distance = 0.0f;
  const Vector3 unit = direction.normalized();
  if (unit == Vector3::zero()) return Contains(origin);
  const Vector3 lo = min(), hi = max();
  float entry = Mathf::NegativeInfinity;
  float exit = Mathf::Infinity;
  // Slabs: the ray is inside the box where it is between every pair of faces.
  for (int axis = 0; axis < 3; ++axis) {
    const float o = origin[axis], d = unit[axis];
    // A ray parallel to these faces can't be divided by d; it misses unless it already lies
    // between them.
    if (d == 0.0f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o) / d;
    float t1 = (hi[axis] - o) / d;
    if (t0 > t1) {
      const float swap = t0;
      t0 = t1;
      t1 = swap;
    }
    entry = Mathf::Max(entry, t0);
    exit = Mathf::Min(exit, t1);
    if (entry > exit) return false;
  }
  if (exit < 0.0f) return false;
  // With x faces at -1 and 1, a ray from x = -3 along +x gives 2; a negative entry means the
  // origin is inside.
  distance = Mathf::Max(entry, 0.0f);
  return true;
}

std::ostream& operator<<(std::ostream& out, const Bounds& bounds) {
  return out << "Center: " << bounds.center << ", Extents: " << bounds.extents;
}

}  // namespace ironshift
