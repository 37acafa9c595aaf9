/*
 * Checks colour conversions between RGB, HSV, 8-bit and linear form, along with the basic
 * arithmetic. Conversions are run both ways where possible, so an error in one direction shows up
 * against the other. Float colours are compared within a tolerance, while 8-bit results must match
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/color.h"

namespace ironshift {
namespace {

::testing::AssertionResult ColorNear(Color expected, Color actual, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i) {
    // Written as a negated <= so that a NaN channel fails; a plain > would be false for NaN and
    // let it pass.
    if (!(std::fabs(expected[i] - actual[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ColorHsv, ConvertsBothWays) {
  struct Case { Color rgb; float h, s, v; };
  const Case cases[] = {
      {Color::red(), 0, 1, 1},
      {Color::green(), 1.0f / 3.0f, 1, 1},
      {Color::blue(), 2.0f / 3.0f, 1, 1},
      {{1, 0, 0.5f}, 11.0f / 12.0f, 1, 1},
      {{0.2f, 0.4f, 0.6f}, 7.0f / 12.0f, 2.0f / 3.0f, 0.6f},
      {Color::gray(), 0, 0, 0.5f},
      {Color::black(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that was not written stand out. For (0.2, 0.4, 0.6) the span
    // is 0.4, so s = 0.4 / 0.6 and h = (4 - 0.5) / 6 = 7/12.
    float h = -1, s = -1, v = -1;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-5f) << c.rgb;
    EXPECT_NEAR(s, c.s, 1e-5f) << c.rgb;
    EXPECT_NEAR(v, c.v, 1e-5f) << c.rgb;
    EXPECT_TRUE(ColorNear(c.rgb, Color::HSVToRGB(c.h, c.s, c.v)));
  }
  // Hue wraps around, so 1 is red again and -0.75 equals 0.25.
  EXPECT_TRUE(ColorNear(Color::red(), Color::HSVToRGB(1, 1, 1)));
  EXPECT_TRUE(ColorNear(Color::HSVToRGB(0.25f, 1, 1), Color::HSVToRGB(-0.75f, 1, 1)));
  // A value above 1 is kept by default; passing false as the last argument clamps it.
  EXPECT_TRUE(ColorNear(Color(2, 2, 2), Color::HSVToRGB(0, 0, 2)));
  EXPECT_TRUE(ColorNear(Color::white(), Color::HSVToRGB(0, 0, 2, false)));
}

TEST(Color32, ConvertsWithRoundingAndClamping) {
  // 0.5 * 255 = 127.5 is rounded to 128. Below, out-of-range channels clamp and NaN becomes 0.
  EXPECT_EQ(Color32(Color(1, 0.5f, 0, 1)), Color32(255, 128, 0, 255));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Color32(Color(2, -1, nan, 0.2f)), Color32(255, 0, 0, 51));
  // All 256 byte values must survive the trip to float and back, or repeated conversion would make
  // colours drift.
  for (int i = 0; i < 256; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i);
    const Color32 original(byte, byte, 255 - byte, byte);
    ASSERT_EQ(Color32(Color(original)), original) << i;
  }
  EXPECT_EQ(Color32::Lerp({0, 100, 200, 255}, {100, 0, 255, 255}, 0.5f), Color32(50, 50, 228, 255));
  // At t = 3 the channels come to 300, -200 and 365, which must clamp to the byte range and not
  // wrap.
  EXPECT_EQ(Color32::LerpUnclamped({0, 100, 200, 255}, {100, 0, 255, 255}, 3), Color32(255, 0, 255, 255));
}

TEST(ColorBasics, DefaultsArithmeticAndGamma) {
  EXPECT_EQ(Color(), Color(0, 0, 0, 0));
  EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
  EXPECT_TRUE(ColorNear(Color(0.5f, 0.5f, 0.5f, 1), Color::LerpUnclamped(Color::black(), Color::white(), 0.5f)));
  EXPECT_EQ(Color::red() * Color(1, 1, 1, 0.5f), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(0.5f * Color(1, 0.5f, 0, 1) + Color(0, 0, 1, 0), Color(0.5f, 0.25f, 1, 0.5f));
  EXPECT_FLOAT_EQ(Color::white().grayscale(), 1.0f);
  // 0.002 lies on the straight part of the sRGB curve near black and 0.2 on the power part, so
  // both branches are covered.
  for (float c : {0.0f, 0.002f, 0.2f, 0.5f, 1.0f}) {
    EXPECT_NEAR(Color(c, c, c).linear().gamma().r, c, 1e-5f) << c;
  }
  EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().r, 0.214041f, 1e-5f);
}

}  // namespace
}  // namespace ironshift
