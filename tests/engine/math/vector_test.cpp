/*
 * Checks the vector helpers against answers that can be worked out by hand, and on the inputs
 * where such maths tends to break down: opposite, parallel, zero and very small vectors. Turns and
 * blends are judged largely by angle, length and staying in the plane or on the line, with
 * tolerances for rounding. Tables of cases hold their expected numbers or are checked by a second
 * route, such as a quaternion. The tests share no state.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/math/math.h"
#include "tests/engine/math/math_expect.h"

namespace ironshift {
namespace {

TEST(VectorAngles, SignedAngleAgreesWithAngleAxis) {
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);
  struct Case { Vector3 from, to, axis; };
  // Turning from by the measured angle must land on to, which checks sign and size together. The
  // rows measure about 45, -169 and -90 degrees. In the last, the cross product of from and to
  // points along +z while the axis is back, hence the minus.
  const Case cases[] = {
      {Vector3::forward(), {1, 0, 1}, Vector3::up()},
      {Vector3::up(), {0, -1, -0.2f}, Vector3::right()},
      {{1, 2, 0}, {-2, 1, 0}, Vector3::back()},
  };
  for (const Case& c : cases) {
    const float angle = Vector3::SignedAngle(c.from, c.to, c.axis);
    EXPECT_TRUE(VectorNear(c.to.normalized(), Quaternion::AngleAxis(angle, c.axis) * c.from.normalized()))
        << c.from << " -> " << c.to << " about " << c.axis;
  }
  // Small angles are not swallowed by acos rounding.
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3(0, 1e-4f, 1)), 1e-4f * Mathf::Rad2Deg, 1e-6f);
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right(), Vector3::left()), 180.0f);
  EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);

  EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
  EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f);
  EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
}

TEST(VectorRotateTowards, LimitsTurnAndLengthChange) {
  // expectedAngle is what is left between the result and the target.
  struct Case { float maxDegrees, maxLength, expectedAngle, expectedLength; };
  // The start is 1 long and 90 degrees from a target 5 long. A step of 30 leaves 60, and 200 stops
  // at the target instead of passing it. Negative steps turn away: -30 leaves 90 + 30 = 120, and
  // -500 stops at directly opposite, 180. Length grows by at most maxLength and stops at 5.
  const Case cases[] = {
      {30, 1, 60, 2}, {90, 10, 0, 5}, {200, 0, 0, 1}, {0, 0.5f, 90, 1.5f}, {-30, 0, 120, 1}, {-500, 0, 180, 1},
  };
  const Vector3 target = Vector3::right() * 5.0f;
  for (const Case& c : cases) {
    const Vector3 r =
        Vector3::RotateTowards(Vector3::forward(), target, c.maxDegrees * Mathf::Deg2Rad, c.maxLength);
    EXPECT_NEAR(Vector3::Angle(r, target), c.expectedAngle, 1e-3f) << c.maxDegrees;
    EXPECT_NEAR(r.magnitude(), c.expectedLength, 1e-5f) << c.maxDegrees;
    EXPECT_NEAR(r.y, 0.0f, 1e-5f) << "left the plane of the two vectors";
  }
  // Opposite vectors still turn, by exactly the allowed amount.
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(),
                             Vector3::RotateTowards(Vector3::forward(), Vector3::back(), Mathf::PI / 2, 0)),
              90.0f, 1e-3f);
  // From nothing there is no direction: the length just grows towards target.
  EXPECT_TRUE(VectorNear(Vector3::right(), Vector3::RotateTowards(Vector3::zero(), target, 1, 1)));
}

TEST(VectorSlerp, TurnsDirectionAndBlendsLength) {
  // Half of the 90 degree turn is 45, and halfway from length 1 to 3 is 2. A plain lerp would give
  // (1.5, 0, 0.5), about 1.58 long.
  const Vector3 halfway = Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 0.5f);
  EXPECT_NEAR(halfway.magnitude(), 2.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(halfway, Vector3::forward()), 45.0f, 1e-3f);
  // Opposite directions leave the turning plane open, so the checks ask for unit length and a
  // right angle to the start, not one particular vector.
  const Vector3 acrossOpposite = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
  EXPECT_NEAR(acrossOpposite.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(acrossOpposite, Vector3::forward()), 0.0f, 1e-5f);
  EXPECT_TRUE(VectorNear(Vector3::right() * 3.0f, Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 7)));
}

TEST(VectorSmoothDamp, ConvergesAlongTheLineWithoutOvershootOrSpeeding) {
  const Vector3 target(10, -4, 6);
  const float maxSpeed = 8.0f;
  const float dt = 1.0f / 50.0f;
  Vector3 position;
  Vector3 velocity;
  for (int frame = 0; frame < 300; ++frame) {
    const Vector3 before = position;
    position = Vector3::SmoothDamp(position, target, velocity, 0.3f, maxSpeed, dt);
    ASSERT_LE(Vector3::Distance(before, position) / dt, maxSpeed * 1.001f) << "frame " << frame;
    // This dot product turns negative once position passes the plane through target at right
    // angles to the path.
    ASSERT_GE(Vector3::Dot(target - position, target), -1e-4f) << "overshot at frame " << frame;
    ASSERT_NEAR(Vector3::Cross(position, target).magnitude(), 0.0f, 1e-3f) << "left the line";
  }
  EXPECT_TRUE(VectorNear(target, position, 1e-3f));
}

TEST(VectorOrthoNormalize, GivesAnOrthonormalBasisEvenFromDegenerateInput) {
  struct Case { Vector3 normal, tangent, binormal; };
  // Independent vectors, then three parallel ones, then all zeros. Parallel or zero input does not
  // determine a tangent or binormal, so OrthoNormalize has to choose them itself.
  const Case cases[] = {
      {{0, 0, 3}, {1, 1, 1}, {0, 1, 0}},
      {{1, 1, 0}, {2, 2, 0}, {1, 1, 0}},
      {Vector3::zero(), Vector3::zero(), Vector3::zero()},
  };
  for (Case c : cases) {
    const Vector3 originalNormal = c.normal;
    Vector3::OrthoNormalize(c.normal, c.tangent, c.binormal);
    EXPECT_NEAR(c.normal.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(c.tangent.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(c.binormal.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(c.normal, c.tangent), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(c.normal, c.binormal), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(c.tangent, c.binormal), 0.0f, 1e-5f);
    if (originalNormal != Vector3::zero()) {
      EXPECT_TRUE(VectorNear(originalNormal.normalized(), c.normal));
    }
  }
}

TEST(VectorBasics, HelpersAndConversions) {
  EXPECT_EQ(Vector3(3, 4, 0).normalized(), Vector3(0.6f, 0.8f, 0));
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
  EXPECT_TRUE(VectorNear({0, 0, 2}, Vector3::ClampMagnitude({0, 0, 5}, 2)));
  EXPECT_TRUE(VectorNear({0, 0, 1}, Vector3::MoveTowards(Vector3::zero(), {0, 0, 5}, 1)));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), {0, 0, 5}, 9), Vector3(0, 0, 5));
  EXPECT_TRUE(VectorNear({1, 1, 0}, Vector3::Reflect({1, -1, 0}, Vector3::up())));
  // The plane normal is 3 long, so the projection has to allow for that length: 7 * 3 / 9 * 3 = 7
  // comes off y.
  EXPECT_TRUE(VectorNear({1, 0, 0}, Vector3::ProjectOnPlane({1, 7, 0}, Vector3::up() * 3.0f)));
  EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), Vector3(2, 6, 12));
  EXPECT_EQ(2.0f * Vector2(1, 2), Vector2(2, 4));

  EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
  EXPECT_EQ(Vector2::FromXY(Vector3(1, 2, 3)), Vector2(1, 2));
  EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1), Vector4(1, 2, 3, 1));

  Vector3 v(1, 2, 3);
  v[2] = 9;
  EXPECT_EQ(v.z, 9.0f);
  EXPECT_THROW(v[3], std::out_of_range);
  EXPECT_THROW(Vector2()[-1], std::out_of_range);
}

}  // namespace
}  // namespace ironshift
