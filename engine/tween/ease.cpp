#include "engine/tween/ease.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace ironshift {
namespace {

constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  const float pi = Mathf::PI;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * pi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * pi * 0.5f);
    case Ease::InOutSine:
      return -0.5f * (std::cos(pi * t) - 1.0f);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f + 4.0f * (t - 1.0f) * (t - 1.0f) * (t - 1.0f);
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case Ease::InOutBack: {
      float u = t * 2.0f;
      if (u < 1.0f) return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
      u -= 2.0f;
      return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
    case Ease::InElastic:
      return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.075f) * (2.0f * pi) / 0.3f);
    case Ease::OutElastic:
      return std::pow(2.0f, -10.0f * t) * std::sin((t - 0.075f) * (2.0f * pi) / 0.3f) + 1.0f;
    case Ease::InOutElastic: {
      const float u = t * 2.0f - 1.0f;
      const float s = std::sin((u - 0.1125f) * (2.0f * pi) / 0.45f);
      if (u < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * u) * s;
      return 0.5f * std::pow(2.0f, -10.0f * u) * s + 1.0f;
    }
    case Ease::InBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
  }
  return t;
}

}  // namespace ironshift
