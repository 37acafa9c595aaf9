#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ironshift {

// Scalar helpers. Angles are in degrees unless a name says radians; blend
// factors named t are clamped to 0..1 unless the name says Unclamped.
struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  // The smallest positive float: `x > Epsilon` reads as "x is not zero".
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

  static float Abs(float f) { return std::fabs(f); }
  // -INT32_MIN does not fit; it saturates rather than overflowing.
  static constexpr int32_t Abs(int32_t i) {
    return i >= 0 ? i : (i == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -i);
  }
  static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  static constexpr float Min(float a, float b) { return a < b ? a : b; }
  static constexpr int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
  static constexpr float Max(float a, float b) { return a > b ? a : b; }
  static constexpr int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

  static constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
  }
  static constexpr int32_t Clamp(int32_t value, int32_t min, int32_t max) {
    return value < min ? min : (value > max ? max : value);
  }
  static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Where value lies between a and b, as 0..1; 0 when a and b coincide.
  static constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
  }
  // Blends along the shorter way round the circle.
  static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

  static float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  static float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
  }

  // Critically damped spring towards target that reaches it in about
  // smoothTime, never moves faster than maxSpeed and never overshoots.
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                          float deltaTime);
  static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                               float deltaTime);

  // Hermite ease between from and to; t is clamped.
  static constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }

  // The signed shortest turn from current to target, in (-180, 180].
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
  }

  // t wrapped into [0, length), also for negative t.
  static float Repeat(float t, float length) {
    const float r = Clamp(t - std::floor(t / length) * length, 0.0f, length);
    // A tiny negative t rounds up to exactly length; length and 0 are the same place.
    return r >= length ? 0.0f : r;
  }
  // Goes 0 -> length -> 0 as t grows.
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
  }

  // Equal within a relative tolerance suited to 32-bit floats.
  static bool Approximately(float a, float b) {
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
  }

  // Halves round to the even neighbour, independently of the FPU rounding mode.
  static float Round(float f) {
    const float lower = std::floor(f);
    const float fraction = f - lower;
    if (fraction > 0.5f) return lower + 1.0f;
    if (fraction < 0.5f) return lower;
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
  }
  // The int conversions saturate (NaN gives 0): a float beyond int32 range
  // would otherwise be undefined behaviour.
  static int32_t RoundToInt(float f) { return ToInt(Round(f)); }
  static int32_t FloorToInt(float f) { return ToInt(std::floor(f)); }
  static int32_t CeilToInt(float f) { return ToInt(std::ceil(f)); }
  static int32_t TruncToInt(float f) { return ToInt(std::trunc(f)); }
  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }

  static float Sqrt(float f) { return std::sqrt(f); }
  static float Sin(float radians) { return std::sin(radians); }
  static float Cos(float radians) { return std::cos(radians); }
  static float Tan(float radians) { return std::tan(radians); }
  static float Asin(float f) { return std::asin(f); }
  static float Acos(float f) { return std::acos(f); }
  static float Atan(float f) { return std::atan(f); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Exp(float power) { return std::exp(power); }
  static float Log(float f) { return std::log(f); }
  static float Log(float f, float base) { return std::log(f) / std::log(base); }
  static float Log10(float f) { return std::log10(f); }

  // Smooth 2D gradient noise in 0..1, the same for the same input on every
  // run and machine; 0.5 at whole-number coordinates.
  static float PerlinNoise(float x, float y);

  // Clamps at INT32_MAX / INT32_MIN instead of wrapping: a balance that keeps
  // growing must stop at the maximum, not turn negative.
  static constexpr int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
  }

 private:
  static int32_t ToInt(float f) {
    if (f != f) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
  }
};

}  // namespace ironshift
