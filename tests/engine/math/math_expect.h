/*
 * Gives the math tests tolerant comparisons that return an AssertionResult, so a failing
 * EXPECT_TRUE prints both values.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace ironshift {

// The tolerance limits the length of the difference, not each component. A NaN distance fails,
// because the comparison is then false.
inline ::testing::AssertionResult VectorNear(Vector3 expected, Vector3 actual, float tolerance = 1e-5f) {
  if (Vector3::Distance(expected, actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

// The same rotation: q and -q both count.
inline ::testing::AssertionResult SameRotation(Quaternion expected, Quaternion actual, float toleranceDegrees = 0.01f) {
  // The angle is in degrees, so the tolerance means the same for any pair of rotations.
  const float degrees = Quaternion::Angle(expected, actual);
  if (degrees <= toleranceDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual << " (" << degrees
                                       << " degrees apart)";
}

inline ::testing::AssertionResult MatrixNear(const Matrix4x4& expected, const Matrix4x4& actual,
                                             float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) {
    // The negated <= makes NaN elements fail. The index reported is column * 4 + row, so 12 is row
    // 0, column 3.
    if (!(std::fabs(expected.m[i] - actual.m[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "element " << i << " differs; expected\n"
                                           << expected << "\ngot\n"
                                           << actual;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ironshift
