#include "engine/math/mathf.h"

#include <array>

namespace ironshift {

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  // A polynomial fit of exp(-x) that stays accurate for the x a frame produces.
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;

  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;

  // Arriving past the target would make the spring swing back; stop on it.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    currentVelocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

namespace {

// A fixed shuffle of 0..255, made at compile time so every build and machine
// sees the same noise.
constexpr std::array<uint8_t, 256> MakePermutation() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  uint32_t state = 0x9E3779B9u;
  for (int i = 255; i > 0; --i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const int j = static_cast<int>(state % static_cast<uint32_t>(i + 1));
    const uint8_t swap = table[i];
    table[i] = table[j];
    table[j] = swap;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kPermutation = MakePermutation();

// Eight unit gradients, 45 degrees apart.
constexpr float kDiagonal = 0.70710678f;
constexpr float kGradientX[8] = {1.0f, kDiagonal, 0.0f, -kDiagonal, -1.0f, -kDiagonal, 0.0f, kDiagonal};
constexpr float kGradientY[8] = {0.0f, kDiagonal, 1.0f, kDiagonal, 0.0f, -kDiagonal, -1.0f, -kDiagonal};

int Hash(int xi, int yi) { return kPermutation[(kPermutation[xi & 255] + yi) & 255]; }

float Gradient(int hash, float dx, float dy) { return kGradientX[hash & 7] * dx + kGradientY[hash & 7] * dy; }

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The lattice repeats every 256 cells; the wrap is exact for any finite float,
// so no float-to-int conversion can overflow.
int WrapCell(float cell) { return static_cast<int>(cell - 256.0f * std::floor(cell / 256.0f)) & 255; }

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
  if (!std::isfinite(x)) x = 0.0f;
  if (!std::isfinite(y)) y = 0.0f;
  const float cellX = std::floor(x);
  const float cellY = std::floor(y);
  const float u = x - cellX;
  const float v = y - cellY;
  const int xi = WrapCell(cellX);
  const int yi = WrapCell(cellY);

  const float n00 = Gradient(Hash(xi, yi), u, v);
  const float n10 = Gradient(Hash(xi + 1, yi), u - 1.0f, v);
  const float n01 = Gradient(Hash(xi, yi + 1), u, v - 1.0f);
  const float n11 = Gradient(Hash(xi + 1, yi + 1), u - 1.0f, v - 1.0f);

  const float fu = Fade(u);
  const float fv = Fade(v);
  const float noise = LerpUnclamped(LerpUnclamped(n00, n10, fu), LerpUnclamped(n01, n11, fu), fv);
  // With unit gradients the raw value stays within +-sqrt(1/2).
  return Clamp01(0.5f + noise * kDiagonal);
}

}  // namespace ironshift
