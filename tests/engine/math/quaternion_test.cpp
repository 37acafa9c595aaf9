/*
 * Fixes the rotation conventions and checks that the ways of building, reading and blending
 * quaternions agree. Because q and -q are the same rotation, most results are compared by the
 * angle between them or by where they send a vector, not by components. Euler angles are applied
 * z, then x, then y, in degrees, and a positive pitch looks down. Several tests go out and back,
 * for example from angles to quaternion to angles, and the special cases are vertical pitch,
 * opposite vectors and zero-length input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/math/math.h"
#include "tests/engine/math/math_expect.h"

namespace ironshift {
namespace {

// For {0, 90, 90} the z turn takes up to left, and the y turn then takes left to forward. With y
// first, up would stay put and then end at left.
TEST(QuaternionEuler, AppliesZThenXThenYWithPositivePitchLookingDown) {
  struct Case { Vector3 euler, in, out; };
  const Case cases[] = {
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      // Each of these lands elsewhere if the order is wrong.
      {{90, 90, 0}, Vector3::forward(), Vector3::down()},
      {{0, 90, 90}, Vector3::up(), Vector3::forward()},
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VectorNear(c.out, Quaternion::Euler(c.euler) * c.in)) << "Euler" << c.euler << " * " << c.in;
  }

  for (Vector3 e : {Vector3(30, 45, 60), Vector3(-70, 200, -15), Vector3(10, -120, 300)}) {
    // In a product the rightmost factor acts first, so z stands last here to be applied first.
    const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) *
                                Quaternion::AngleAxis(e.x, Vector3::right()) *
                                Quaternion::AngleAxis(e.z, Vector3::forward());
    EXPECT_TRUE(SameRotation(composed, Quaternion::Euler(e.x, e.y, e.z))) << e;
  }

  // Looking 45 degrees down reads back as a pitch of +45.
  EXPECT_NEAR(Quaternion::LookRotation(Vector3(0, -1, 1)).eulerAngles().x, 45.0f, 1e-3f);
}

// Pitch stays just inside +-90, where a rotation has one set of angles and each can be compared
// separately. The next test takes the pitches at and beyond vertical.
TEST(QuaternionEuler, RoundTripsAcrossTheRanges) {
  const float pitches[] = {-89.5f, -60.0f, -30.0f, -1.0f, 0.0f, 1.0f, 30.0f, 60.0f, 89.5f};
  const float turns[] = {-179.0f, -90.0f, 0.0f, 45.0f, 135.0f, 180.0f, 270.0f, 359.5f};
  for (float x : pitches) {
    for (float y : turns) {
      for (float z : turns) {
        const Quaternion q = Quaternion::Euler(x, y, z);
        const Vector3 e = q.eulerAngles();
        // Angles are read back in the range from 0 up to but not including 360, so -179 returns as
        // 181. DeltaAngle below treats the two as equal.
        for (int i = 0; i < 3; ++i) {
          ASSERT_GE(e[i], 0.0f) << e;
          ASSERT_LT(e[i], 360.0f) << e;
        }
        ASSERT_NEAR(Mathf::DeltaAngle(e.x, x), 0.0f, 0.01f) << Vector3(x, y, z) << " read back as " << e;
        ASSERT_NEAR(Mathf::DeltaAngle(e.y, y), 0.0f, 0.01f) << Vector3(x, y, z) << " read back as " << e;
        ASSERT_NEAR(Mathf::DeltaAngle(e.z, z), 0.0f, 0.01f) << Vector3(x, y, z) << " read back as " << e;
        ASSERT_TRUE(SameRotation(q, Quaternion::Euler(e)));
      }
    }
  }
}

TEST(QuaternionEuler, StraightUpDownAndPastVerticalKeepTheRotation) {
  // At +-90 pitch yaw and roll share an axis and past 90 the angles fold, so
  // only the rotation itself is expected back.
  const Vector3 cases[] = {{90, 30, 40},  {-90, 30, 40},  {89.999f, 10, 70}, {-89.999f, 250, 5},
                           {120, 10, 20}, {-150, 0, 0},   {270, 45, 45},     {450, -30, 720}};
  for (Vector3 input : cases) {
    const Quaternion q = Quaternion::Euler(input);
    const Vector3 e = q.eulerAngles();
    // A pitch past vertical is folded back: 120 reads as 60, with yaw and roll each turned by 180.
    // The tolerance on the rotation below is wider because precision drops close to vertical.
    EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << e;
    EXPECT_TRUE(SameRotation(q, Quaternion::Euler(e), 0.02f)) << input << " read back as " << e;
  }
}

TEST(QuaternionLookRotation, PointsForwardAndKeepsUpUp) {
  const Vector3 directions[] = {Vector3::forward(), Vector3::right(), Vector3::back(),
                                {1, 1, 1},          {0, -1, 1},       {-3, 0.5f, -2}};
  for (Vector3 direction : directions) {
    const Quaternion q = Quaternion::LookRotation(direction);
    EXPECT_TRUE(VectorNear(direction.normalized(), q * Vector3::forward())) << direction;
    // A level right vector means no roll, and the check after it rules out the upside-down
    // solution, which would be level too.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0.0f, 1e-5f) << direction;
    EXPECT_GT(Vector3::Dot(q * Vector3::up(), Vector3::up()), 0.0f) << direction;
  }
  // Facing backwards puts the camera's right hand on the world's left; a mirrored basis would fail
  // here.
  EXPECT_TRUE(VectorNear(Vector3::left(), Quaternion::LookRotation(Vector3::back()) * Vector3::right()));
  // A sideways up rolls the view.
  EXPECT_TRUE(VectorNear(Vector3::right(),
                         Quaternion::LookRotation(Vector3::forward(), Vector3::right()) * Vector3::up()));
  // Degenerate asks still give something sensible.
  EXPECT_TRUE(VectorNear(Vector3::up(), Quaternion::LookRotation(Vector3::up(), Vector3::up()) * Vector3::forward()));
  // A zero direction cannot be normalised, so the answer is no rotation instead of NaN.
  EXPECT_TRUE(SameRotation(Quaternion::identity(), Quaternion::LookRotation(Vector3::zero())));
}

TEST(QuaternionRotate, RotatesVectorsLikeItsMatrixAndComposesRightToLeft) {
  struct Case { float angle; Vector3 axis, in, out; };
  // The 180 degree turn about (1, 1, 0) swaps x and y, and 120 degrees about (1, 1, 1) moves x to
  // y, y to z and z to x. The last axis has length 5 and shows that axes are normalised.
  const Case cases[] = {
      {90, Vector3::up(), Vector3::forward(), Vector3::right()},
      {90, Vector3::right(), Vector3::forward(), Vector3::down()},
      {90, Vector3::forward(), Vector3::right(), Vector3::up()},
      {180, {1, 1, 0}, Vector3::right(), Vector3::up()},
      {120, {1, 1, 1}, Vector3::right(), Vector3::up()},
      {-90, Vector3::up() * 5.0f, {2, 0, 0}, {0, 0, 2}},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::AngleAxis(c.angle, c.axis);
    EXPECT_TRUE(VectorNear(c.out, q * c.in)) << c.angle << " about " << c.axis;
    EXPECT_TRUE(VectorNear(q * c.in, Matrix4x4::Rotate(q).MultiplyVector(c.in)));
  }
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::Euler(-40, 75, 5);
  const Vector3 v(1, -2, 3);
  // The product a * b applies b first, so it must match rotating by b and then by a.
  EXPECT_TRUE(VectorNear(a * (b * v), (a * b) * v));
  EXPECT_TRUE(VectorNear(v, Quaternion::Inverse(a) * (a * v)));
}

TEST(QuaternionInterpolation, SlerpHalfwayGoesTheShortWayAndEndsOnTarget) {
  const Quaternion from = Quaternion::identity();
  const Quaternion to = Quaternion::AngleAxis(90, Vector3::up());
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::up()), Quaternion::Slerp(from, to, 0.5f)));
  // The same rotation as to, with all signs flipped. Without choosing the nearer sign, Slerp would
  // travel the 270 degree way round and be at -135 halfway instead of 45.
  const Quaternion negated(-to.x, -to.y, -to.z, -to.w);
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::up()), Quaternion::Slerp(from, negated, 0.5f)));
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(85, Vector3::up()),
                           Quaternion::Slerp(from, Quaternion::AngleAxis(170, Vector3::up()), 0.5f)));
  EXPECT_TRUE(Quaternion::Slerp(negated, to, 1.0f) == to);
  // Slerp clamps t, so 3 stops at the target, while SlerpUnclamped goes on past it: 1.5 * 90 =
  // 135.
  EXPECT_TRUE(Quaternion::Slerp(from, to, 3.0f) == to);
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(135, Vector3::up()), Quaternion::SlerpUnclamped(from, to, 1.5f)));

  const Quaternion lerped = Quaternion::Lerp(from, to, 0.5f);
  // A plain average of these two would have a length of about 0.92, so Lerp must normalise its
  // result. At the midpoint it then agrees with Slerp.
  EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-6f);
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::up()), lerped));
}

TEST(QuaternionInterpolation, RotateTowardsIsLimitedToMaxDegrees) {
  const Quaternion from = Quaternion::Euler(0, 30, 0);
  // Multiplying a 90 degree turn onto from makes the two exactly 90 degrees apart, whatever the
  // axis.
  const Quaternion to = Quaternion::AngleAxis(90, Vector3(1, 1, 0)) * from;
  struct Case { float maxDegrees, expectedTurn; };
  // Steps below 90 are taken in full; 90.5 and 500 stop at the target.
  const Case cases[] = {{0, 0}, {30, 30}, {89.9f, 89.9f}, {90.5f, 90}, {500, 90}};
  for (const Case& c : cases) {
    const Quaternion r = Quaternion::RotateTowards(from, to, c.maxDegrees);
    EXPECT_NEAR(Quaternion::Angle(from, r), c.expectedTurn, 1e-2f) << c.maxDegrees;
    // Turning by the right amount is not enough. The angle left over shows that the turn went
    // towards the target and not off to one side.
    EXPECT_NEAR(Quaternion::Angle(r, to), 90.0f - c.expectedTurn, 1e-2f) << c.maxDegrees;
  }
  EXPECT_TRUE(Quaternion::RotateTowards(from, to, 500) == to);
  // Already at the target, even a negative step must not move away from it.
  EXPECT_TRUE(Quaternion::RotateTowards(to, to, -5) == to);
}

TEST(QuaternionConstruction, FromToAngleAxisAndAngle) {
  // Opposite vectors have no unique turning axis, and nearly opposite ones give a tiny cross
  // product that is hard to normalise. The check looks at where the vector lands, so any valid
  // axis is accepted.
  const std::vector<std::pair<Vector3, Vector3>> pairs = {
      {Vector3::forward(), Vector3::right()}, {Vector3::forward(), Vector3::back()},
      {Vector3::up(), Vector3::down()},       {Vector3::right(), {-1, 1e-4f, 0}},
      {{1, 2, 3}, {1, 2, 3}},                 {{1, 2, 3}, {-4, 0.5f, 2}}};
  for (const auto& [from, to] : pairs) {
    EXPECT_TRUE(VectorNear(to.normalized(), Quaternion::FromToRotation(from, to) * from.normalized(), 1e-4f))
        << from << " -> " << to;
  }

  struct AxisCase { float angle; Vector3 axis; };
  const AxisCase axisCases[] = {{45, Vector3::up()}, {200, {1, 2, 3}}, {359, Vector3::forward()}, {0.5f, {0, 1, 1}}};
  for (const AxisCase& c : axisCases) {
    float angle = 0;
    Vector3 axis;
    // Angles above 180 must come back as given: 200 may not return as 160 about the reversed axis.
    Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, c.angle, 1e-3f);
    EXPECT_TRUE(VectorNear(c.axis.normalized(), axis, 1e-4f));
  }
  float angle = -1;
  Vector3 axis;
  // No rotation has no axis of its own. The x axis is returned, so callers still get a unit
  // vector.
  Quaternion::identity().ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, Vector3::right());

  // Small angles stay accurate, and q versus -q is no turn at all.
  const Quaternion small = Quaternion::AngleAxis(0.01f, Vector3::up());
  // The cosine of half this angle rounds to exactly 1 in float, so taking the arc cosine of the
  // dot product would give 0 instead of 0.01.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), small), 0.01f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(small, Quaternion(-small.x, -small.y, -small.z, -small.w)), 0.0f, 1e-4f);
  // The angle between rotations is the shorter way round: 270 degrees one way is 90 the other.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(270, Vector3::up())), 90.0f, 1e-3f);
}

TEST(QuaternionEquality, ComparesWithinDotTolerance) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  // Equality allows for rounding: a difference of 0.001 degrees counts as equal, while 1 degree
  // does not.
  EXPECT_TRUE(q == Quaternion::Euler(10, 20, 30.001f));
  EXPECT_TRUE(q != Quaternion::Euler(10, 20, 31));
  EXPECT_TRUE(Quaternion() == Quaternion::identity());
}

}  // namespace
}  // namespace ironshift
