/*
 * Pins down the scalar math helpers, mostly through tables of inputs and expected results aimed at
 * the awkward spots: the 0/360 seam, negative inputs, rounding ties, integer limits and NaN. The
 * smoothing tests simulate frames at 60 per second and pass the same velocity variable back in on
 * each call, since it carries the motion from one step to the next. The noise test samples a grid
 * and checks range, repeatability and smoothness instead of fixed values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/mathf.h"

namespace ironshift {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Results lie above -180 and up to +180, so a half turn comes out positive whichever way it is
// asked for: 0 to -180 gives +180. One degree further, 0 to -181, gives 179.
TEST(MathfAngles, DeltaAngleIsShortestSignedTurnAcrossTheSeam) {
  struct Case { float current, target, expected; };
  const Case cases[] = {
      {350.0f, 10.0f, 20.0f},  {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f}, {180.0f, 0.0f, 180.0f},
      {0.0f, -180.0f, 180.0f}, {0.0f, 540.0f, 180.0f},  {0.0f, -181.0f, 179.0f}, {720.0f, 5.0f, 5.0f},
      {-10.0f, 10.0f, 20.0f},  {0.0f, 359.5f, -0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << " -> " << c.target;
  }
}

// The result is not wrapped back into 0 to 360. From 350 to 10 the turn is +20, so halfway is 360;
// from 0 to 270 the turn is -90, so halfway is -45.
TEST(MathfAngles, LerpAngleGoesTheShortWayAndClampsT) {
  struct Case { float a, b, t, expected; };
  const Case cases[] = {
      {350.0f, 10.0f, 0.5f, 360.0f}, {10.0f, 350.0f, 0.5f, 0.0f}, {350.0f, 10.0f, 0.25f, 355.0f},
      {0.0f, 270.0f, 0.5f, -45.0f},  {0.0f, 90.0f, 2.0f, 90.0f},  {0.0f, 90.0f, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::LerpAngle(c.a, c.b, c.t), c.expected, 1e-4f) << c.a << " -> " << c.b << " at " << c.t;
  }
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
  // Arriving returns the target as given, not an equivalent 370.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f);
}

// PingPong has a period of twice the length: -1 with length 3 wraps to 5 in a period of 6 and
// folds back to 1. At exactly the length, Repeat gives 0 while PingPong gives its peak of 3.
TEST(MathfWrap, RepeatAndPingPongHandleNegatives) {
  struct Case { float t, length, repeat, pingPong; };
  const Case cases[] = {
      {-1.0f, 3.0f, 2.0f, 1.0f}, {-3.0f, 3.0f, 0.0f, 3.0f},  {7.5f, 3.0f, 1.5f, 1.5f},
      {-7.5f, 3.0f, 1.5f, 1.5f}, {3.0f, 3.0f, 0.0f, 3.0f},   {4.0f, 3.0f, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t;
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << c.t;
  }
  // A tiny negative rounds to exactly the length; the result must still be below it.
  const float wrapped = Mathf::Repeat(-1e-6f, 360.0f);
  // Floats near 360 are about 3e-5 apart, so 360 - 1e-6 cannot be stored and becomes 360 itself.
  EXPECT_GE(wrapped, 0.0f);
  EXPECT_LT(wrapped, 360.0f);
}

TEST(MathfRounding, HalvesGoToEven) {
  struct Case { float value; int32_t expected; };
  const Case cases[] = {
      {0.5f, 0},   {1.5f, 2},   {2.5f, 2},   {3.5f, 4},          {-0.5f, 0},         {-1.5f, -2},
      {-2.5f, -2}, {3.7f, 4},   {-3.7f, -4}, {0.49999997f, 0},   {8388609.0f, 8388609},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(Mathf::Round(c.value), static_cast<float>(c.expected)) << c.value;
  }
  // Floor goes towards negative infinity, where a plain cast to int would cut -0.5 to 0.
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
}

// Casting a float that does not fit to int is undefined behaviour in C++, so the helpers have to
// settle the range first. NaN has no nearest integer and is mapped to 0.
TEST(MathfRounding, OutOfRangeFloatsSaturateInsteadOfOverflowing) {
  EXPECT_EQ(Mathf::RoundToInt(1e10f), kMax);
  EXPECT_EQ(Mathf::RoundToInt(-1e10f), kMin);
  EXPECT_EQ(Mathf::FloorToInt(Mathf::Infinity), kMax);
  EXPECT_EQ(Mathf::CeilToInt(Mathf::NegativeInfinity), kMin);
  EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  // The positive counterpart of kMin does not fit in 32 bits, so the result stops one short, at
  // kMax.
  EXPECT_EQ(Mathf::Abs(kMin), kMax);
}

// Signed overflow is undefined in C++, so the sum has to be limited without being allowed to wrap.
// Mixed signs such as kMin + kMax = -1 must pass through unclamped.
TEST(MathfSaturatingAdd, StopsAtBothEnds) {
  struct Case { int32_t a, b, expected; };
  const Case cases[] = {
      {1, 2, 3},           {kMax - 5000, 10000, kMax}, {kMax, 1, kMax},      {kMax, kMax, kMax},
      {kMin, -1, kMin},    {kMin, kMin, kMin},         {kMin, kMax, -1},     {kMax, -10000, kMax - 10000},
      {kMin + 5, -10, kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(Mathf::SaturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;

  // The coin balance rising 10,000 at a time parks at the maximum.
  int32_t coins = kMax - 25000;
  // Two rewards leave the balance 5000 short of the maximum, the third reaches it and the last two
  // must change nothing. A wrapped sum would turn negative and trip the assertion.
  for (int reward = 0; reward < 5; ++reward) {
    coins = Mathf::SaturatingAdd(coins, 10000);
    ASSERT_GT(coins, 0);
  }
  EXPECT_EQ(coins, kMax);
}

TEST(MathfSmoothDamp, ConvergesWithoutOvershoot) {
  float position = 0.0f;
  float velocity = 0.0f;
  float previous = position;
  // 180 frames are 3 seconds, ten times the smooth time, which is enough to settle within 0.001.
  for (int frame = 0; frame < 180; ++frame) {
    position = Mathf::SmoothDamp(position, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
    ASSERT_LE(position, 10.0f) << "frame " << frame;
    ASSERT_GE(position, previous) << "frame " << frame;
    previous = position;
  }
  EXPECT_NEAR(position, 10.0f, 1e-3f);

  // A fast approach that would fly past in one step lands on the target and stops.
  float fast = 0.0f;
  float fastVelocity = 100.0f;
  fast = Mathf::SmoothDamp(fast, 1.0f, fastVelocity, 1.0f, Mathf::Infinity, 0.1f);
  EXPECT_EQ(fast, 1.0f);
  // The velocity must be cleared along with the landing, or the next call would push the value
  // past the target.
  EXPECT_EQ(fastVelocity, 0.0f);

  // No time passing moves nothing and leaves no NaN behind.
  float still = 1.0f;
  float stillVelocity = 0.0f;
  // With a zero time step, a velocity worked out as distance over time would be 0 / 0, so the
  // velocity is checked as well as the position.
  still = Mathf::SmoothDamp(still, 1.0f, stillVelocity, 0.3f, Mathf::Infinity, 0.0f);
  EXPECT_EQ(still, 1.0f);
  EXPECT_EQ(stillVelocity, 0.0f);
}

TEST(MathfSmoothDamp, RespectsMaxSpeed) {
  const float maxSpeed = 5.0f;
  const float dt = 1.0f / 60.0f;
  float position = 0.0f;
  float velocity = 0.0f;
  float fastest = 0.0f;
  // At 5 units per second, 4 seconds cover at most 20 of the 100 units, so the limit matters for
  // the whole run.
  for (int frame = 0; frame < 240; ++frame) {
    const float before = position;
    position = Mathf::SmoothDamp(position, 100.0f, velocity, 0.5f, maxSpeed, dt);
    // Speed is measured from the positions and not taken from the velocity variable, which could
    // look right while the value moved too fast.
    fastest = Mathf::Max(fastest, (position - before) / dt);
  }
  EXPECT_LE(fastest, maxSpeed * 1.001f);
  // It does get up to speed rather than crawling.
  EXPECT_GT(fastest, maxSpeed * 0.95f);
}

// The angle climbs from 350 to about 370 without being wrapped. That is why the final check uses
// DeltaAngle, which sees 370 and 10 as the same direction.
TEST(MathfSmoothDamp, AngleCrossesTheSeamTheShortWay) {
  float angle = 350.0f;
  float velocity = 0.0f;
  for (int frame = 0; frame < 180; ++frame) {
    const float before = angle;
    angle = Mathf::SmoothDampAngle(angle, 10.0f, velocity, 0.2f, Mathf::Infinity, 1.0f / 60.0f);
    ASSERT_GE(angle, before);
    ASSERT_LE(angle, 370.0f);
  }
  EXPECT_NEAR(Mathf::DeltaAngle(angle, 10.0f), 0.0f, 1e-3f);
}

TEST(MathfPerlinNoise, DeterministicSmoothAndInRange) {
  float low = 1.0f;
  float high = 0.0f;
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      // The step sizes are not whole numbers, so samples fall at varied places inside the noise
      // cells, on both sides of zero.
      const float x = -20.0f + i * 0.63f;
      const float y = -20.0f + j * 0.57f;
      const float n = Mathf::PerlinNoise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      ASSERT_EQ(n, Mathf::PerlinNoise(x, y));
      // A tiny step must make a tiny change; a mismatch between neighbouring cells would show up
      // as a jump.
      ASSERT_LT(std::fabs(Mathf::PerlinNoise(x + 1e-3f, y) - n), 0.01f) << x << ", " << y;
      low = Mathf::Min(low, n);
      high = Mathf::Max(high, n);
    }
  }
  // Requires real variation, since a constant 0.5 would pass the range and smoothness checks.
  EXPECT_LT(low, 0.3f);
  EXPECT_GT(high, 0.7f);
  // Gradient noise is zero at whole-number coordinates, which maps to the middle of the 0 to 1
  // range.
  EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, -7.0f), 0.5f);
  // Far away or broken coordinates still give a value in range.
  for (float far : {1e9f, -1e30f, Mathf::Infinity, std::numeric_limits<float>::quiet_NaN()}) {
    const float n = Mathf::PerlinNoise(far, 0.25f);
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
}

TEST(MathfBasics, EdgeConventions) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
  // An empty range would divide by zero, so the result is defined as 0.
  EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 5.0f), 0.0f);
  EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
  EXPECT_GT(Mathf::Epsilon, 0.0f);
  // Halving it gives 0, so Epsilon is the smallest positive float and not the rounding step near
  // 1.
  EXPECT_EQ(Mathf::Epsilon / 2.0f, 0.0f);
}

}  // namespace
}  // namespace ironshift
