/*
 * Checks that 4x4 matrices are built, inverted, taken apart and applied consistently. Most tests
 * compare two routes to one answer, such as a TRS matrix against its three separate parts, or a
 * point moved and then moved back by the inverse. The projection tests fix the conventions the
 * rest depends on: the camera looks along +z, and depth runs from -1 at the near plane to 1 at the
 * far plane. The layout test ties row and column access to the flat array.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/math/math.h"
#include "tests/engine/math/math_expect.h"

namespace ironshift {
namespace {

// Inputs for one TRS matrix, with the Euler angles in degrees.
struct TrsCase {
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
};

// The rows go from identity to uneven scale. The last one has a negative x scale, a mirror image,
// which the decomposition test has to treat separately.
const TrsCase kTrsCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {30, 45, 60}, {1, 1, 1}},
    {{-5, 0.5f, 9}, {-80, 190, 10}, {2, 3, 0.5f}},
    {{100, -40, 7}, {10, -20, 170}, {-2, 1, 3}},
};

TEST(Matrix4x4Trs, TimesInverseIsIdentityAndMovesPoints) {
  const Vector3 point(0.3f, -1.5f, 2.0f);
  for (const TrsCase& c : kTrsCases) {
    const Quaternion rotation = Quaternion::Euler(c.euler);
    const Matrix4x4 trs = Matrix4x4::TRS(c.position, rotation, c.scale);
    EXPECT_TRUE(MatrixNear(Matrix4x4::identity(), trs * trs.inverse(), 1e-4f)) << c.euler;
    EXPECT_TRUE(MatrixNear(Matrix4x4::identity(), trs.inverse() * trs, 1e-4f)) << c.euler;

    // Spells out the order by hand: scale first, then rotate, then translate. Another order gives
    // a different point once scale is uneven or rotation is present.
    const Vector3 expected = c.position + rotation * Vector3::Scale(c.scale, point);
    EXPECT_TRUE(VectorNear(expected, trs.MultiplyPoint(point), 1e-4f));
    EXPECT_TRUE(VectorNear(expected, trs.MultiplyPoint3x4(point), 1e-4f));
    EXPECT_TRUE(VectorNear(point, trs.inverse().MultiplyPoint(expected), 1e-4f));
    // A direction is scaled and rotated but not translated, so the position is left out here.
    EXPECT_TRUE(VectorNear(rotation * Vector3::Scale(c.scale, point), trs.MultiplyVector(point), 1e-4f));
    // The same as composing the three parts.
    EXPECT_TRUE(MatrixNear(Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(c.scale),
                           trs, 1e-5f));
  }
}

TEST(Matrix4x4Trs, DecomposesBackIntoPositionRotationAndScale) {
  for (const TrsCase& c : kTrsCases) {
    const Matrix4x4 trs = Matrix4x4::TRS(c.position, Quaternion::Euler(c.euler), c.scale);
    EXPECT_EQ(trs.GetPosition(), c.position);
    const Matrix4x4 rebuilt = Matrix4x4::TRS(trs.GetPosition(), trs.rotation(), trs.lossyScale());
    EXPECT_TRUE(MatrixNear(trs, rebuilt, 1e-4f)) << c.euler;
    // A mirrored matrix has no single decomposition, since the flip can be put on another axis
    // with a different rotation to match. For that row, rebuilding the same matrix is what counts.
    if (c.scale.x > 0) {
      EXPECT_TRUE(SameRotation(Quaternion::Euler(c.euler), trs.rotation())) << c.euler;
      EXPECT_TRUE(VectorNear(c.scale, trs.lossyScale(), 1e-5f));
    }
  }
}

TEST(Matrix4x4Inverse, InvertsProjectionsAndZeroesSingularMatrices) {
  const Matrix4x4 projection = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.1f, 1000);
  EXPECT_TRUE(MatrixNear(Matrix4x4::identity(), projection * projection.inverse(), 1e-4f));
  // Scaling y by 0 flattens space and cannot be undone. The zero matrix is the agreed answer, in
  // place of a division by a zero determinant.
  EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
  EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f);
}

TEST(Matrix4x4Projection, PerspectiveMapsTheViewFrustumIntoClipSpace) {
  const float zNear = 0.3f;
  const float zFar = 500.0f;
  const float aspect = 2.0f;
  // With a 90 degree vertical field of view the top edge is at y = z, so (0, 10, 10) maps to y =
  // 1. An aspect of 2 moves the side edge out to x = 20 at the same depth.
  const Matrix4x4 projection = Matrix4x4::Perspective(90, aspect, zNear, zFar);
  struct Case { Vector3 view, ndc; };
  const Case cases[] = {
      {{0, 0, zNear}, {0, 0, -1}},
      {{0, 0, zFar}, {0, 0, 1}},
      // 45 degrees up is the top edge; the aspect widens x.
      {{0, 10, 10}, {0, 1, -10000}},
      {{20, 0, 10}, {1, 0, -10000}},
  };
  for (const Case& c : cases) {
    const Vector3 ndc = projection.MultiplyPoint(c.view);
    EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f) << c.view;
    EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f) << c.view;
    // A z of -10000 in the table marks a row whose depth is not compared; the real depths there
    // are -1 and 1.
    if (c.ndc.z > -2) {
      EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f) << c.view;
    }
  }
  // Points between the planes must stay strictly inside the depth range, including 499, just short
  // of the far plane at 500.
  for (float z : {1.0f, 10.0f, 250.0f, 499.0f}) {
    const float depth = projection.MultiplyPoint({3, -2, z}).z;
    EXPECT_GT(depth, -1.0f) << z;
    EXPECT_LT(depth, 1.0f) << z;
  }
  // Behind the camera w goes negative, which clipping discards.
  EXPECT_LT((projection * Vector4(Vector3(0, 0, -5), 1)).w, 0.0f);

  // The arguments are left, right, bottom, top, near and far. Opposite corners of that box must
  // land on opposite corners of the -1 to 1 cube.
  const Matrix4x4 ortho = Matrix4x4::Ortho(-4, 4, -3, 3, 1, 11);
  EXPECT_TRUE(VectorNear({-1, -1, -1}, ortho.MultiplyPoint({-4, -3, 1})));
  EXPECT_TRUE(VectorNear({1, 1, 1}, ortho.MultiplyPoint({4, 3, 11})));
}

TEST(Matrix4x4Projection, LookAtGivesTheCameraWorldMatrix) {
  const Vector3 eye(0, 5, -10);
  const Vector3 target(0, 0, 0);
  // LookAt returns the camera's placement in the world, not a view matrix. Its inverse is needed
  // to bring world points into camera space, as done below.
  const Matrix4x4 camera = Matrix4x4::LookAt(eye, target, Vector3::up());
  EXPECT_TRUE(VectorNear(eye, camera.GetPosition()));
  EXPECT_TRUE(VectorNear((target - eye).normalized(), camera.MultiplyVector(Vector3::forward())));
  // Through the view matrix the target sits straight ahead, in front.
  const Matrix4x4 view = camera.inverse();
  // The target is the square root of 125, about 11.18, away from the eye and must appear at that
  // distance on +z.
  EXPECT_TRUE(VectorNear({0, 0, (target - eye).magnitude()}, view.MultiplyPoint(target), 1e-4f));
  const Vector3 ndc = (Matrix4x4::Perspective(60, 1, 0.1f, 100) * view).MultiplyPoint(target);
  EXPECT_NEAR(ndc.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ndc.y, 0.0f, 1e-5f);
  EXPECT_GT(ndc.z, -1.0f);
  EXPECT_LT(ndc.z, 1.0f);
}

TEST(Matrix4x4Layout, IsColumnMajorWithCheckedAccess) {
  // A default matrix is the identity, which explains the 1s in the row and column checks below.
  Matrix4x4 m;
  m.Set(0, 3, 5);
  // Columns are stored one after another, so row 0, column 3 is at 3 * 4 + 0 = 12.
  EXPECT_EQ(m.m[12], 5.0f);
  EXPECT_EQ(m.Get(0, 3), 5.0f);
  EXPECT_EQ(m.GetColumn(3), Vector4(5, 0, 0, 1));
  EXPECT_EQ(m.GetRow(0), Vector4(1, 0, 0, 5));
  EXPECT_EQ(m.transpose().Get(3, 0), 5.0f);
  // Indices outside 0 to 3 throw. Without the check, a bad row could silently reach an element of
  // another column.
  EXPECT_THROW(m.Get(4, 0), std::out_of_range);
  EXPECT_THROW(m.Set(0, -1, 1), std::out_of_range);
}

}  // namespace
}  // namespace ironshift
