/*
 * Converts colours between float and byte channels, between sRGB-encoded and linear values, and
 * between RGB and HSV, and writes them to streams. Every float that becomes a byte passes through
 * ToByte, so the Color32 constructor and the byte blends share one clamping and rounding rule.
 */
#include "engine/math/color.h"

#include <ostream>

namespace ironshift {

namespace {

uint8_t ToByte(float f) {
  // Written as a negation so that NaN, which fails every comparison, also returns 0 instead of
  // reaching the cast.
  if (!(f > 0.0f)) return 0;
  if (f >= 255.0f) return 255;
  // The cast truncates, so adding a half first rounds to nearest: 127.5 becomes 128.
  return static_cast<uint8_t>(f + 0.5f);
}

float SrgbToLinear(float c) {
  // The straight segment near zero also takes negative input, so pow never gets a negative base.
  // An encoded 0.5 decodes to about 0.214.
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color Color::linear() const { return {SrgbToLinear(r), SrgbToLinear(g), SrgbToLinear(b), a}; }

Color Color::gamma() const { return {LinearToSrgb(r), LinearToSrgb(g), LinearToSrgb(b), a}; }

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
  Color rgb(v, v, v, 1.0f);
  if (s > 0.0f) {
    // The hue circle is split into six sectors. With h 0.25, s 1 and v 1, sector is 1.5, so index
    // is 1, f is 0.5 and the result is (0.5, 1, 0).
    const float sector = Mathf::Repeat(h, 1.0f) * 6.0f;
    const int32_t index = Mathf::Clamp(Mathf::FloorToInt(sector), 0, 5);
    const float f = sector - static_cast<float>(index);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (index) {
      case 0: rgb = {v, t, p, 1.0f}; break;
      case 1: rgb = {q, v, p, 1.0f}; break;
      case 2: rgb = {p, v, t, 1.0f}; break;
      case 3: rgb = {p, q, v, 1.0f}; break;
      case 4: rgb = {t, p, v, 1.0f}; break;
      default: rgb = {v, p, q, 1.0f}; break;
    }
  }
  if (!hdr) {
    rgb.r = Mathf::Clamp01(rgb.r);
    rgb.g = Mathf::Clamp01(rgb.g);
    rgb.b = Mathf::Clamp01(rgb.b);
  }
  return rgb;
}

void Color::RGBToHSV(Color rgb, float& h, float& s, float& v) {
  const float max = rgb.maxColorComponent();
  const float min = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
  const float delta = max - min;
  v = max;
  s = max > 0.0f ? delta / max : 0.0f;
  // Greys have no hue; returning 0 here also avoids dividing by a zero delta below.
  if (delta <= 0.0f) {
    h = 0.0f;
    return;
  }
  float sector;
  // Exact comparison works because max is a copy of one of the channels.
  if (max == rgb.r) {
    sector = (rgb.g - rgb.b) / delta;
  } else if (max == rgb.g) {
    sector = 2.0f + (rgb.b - rgb.r) / delta;
  } else {
    sector = 4.0f + (rgb.r - rgb.g) / delta;
  }
  // The red case goes negative when blue exceeds green: (1, 0, 0.5) gives sector -0.5, which wraps
  // to a hue of about 0.917.
  h = Mathf::Repeat(sector / 6.0f, 1.0f);
}

Color32::Color32(Color c)
    : r(ToByte(c.r * 255.0f)), g(ToByte(c.g * 255.0f)), b(ToByte(c.b * 255.0f)), a(ToByte(c.a * 255.0f)) {}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
  auto channel = [t](uint8_t from, uint8_t to) {
    return ToByte(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
  };
  return {channel(x.r, y.r), channel(x.g, y.g), channel(x.b, y.b), channel(x.a, y.a)};
}

std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

std::ostream& operator<<(std::ostream& out, const Color32& c) {
  // Without the int conversion the stream would print each uint8_t as a character.
  return out << "RGBA(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ')';
}

}  // namespace ironshift
