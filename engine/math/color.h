#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>

#include "engine/math/mathf.h"

namespace ironshift {

struct Color32;

// Linear RGBA with components nominally 0..1 (brighter than 1 is allowed for HDR).
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r, float g, float b) : r(r), g(g), b(b), a(1.0f) {}
  constexpr Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
  explicit Color(Color32 c);

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  // The yellow the game's art was tuned with, a little deeper than (1, 1, 0).
  static constexpr Color yellow() { return {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}; }
  static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color grey() { return gray(); }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  constexpr float& operator[](int i) {
    if (i == 0) return r;
    if (i == 1) return g;
    if (i == 2) return b;
    if (i == 3) return a;
    throw std::out_of_range("Color index out of range");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return r;
    if (i == 1) return g;
    if (i == 2) return b;
    if (i == 3) return a;
    throw std::out_of_range("Color index out of range");
  }

  // Perceived brightness (Rec. 601 weights).
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
  // sRGB decode and encode of r, g, b (alpha is linear already).
  Color linear() const;
  Color gamma() const;

  static constexpr Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

  // Hue, saturation and value all 0..1 (hue wraps). With hdr false the
  // result is clamped to 0..1.
  static Color HSVToRGB(float h, float s, float v, bool hdr = true);
  static void RGBToHSV(Color rgb, float& h, float& s, float& v);
};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator*(float s, Color x) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator/(Color x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

// 8 bits a channel, as textures and image files store colour.
struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : r(r), g(g), b(b), a(a) {}
  // Clamps to 0..1 and rounds to the nearest step; NaN gives 0.
  explicit Color32(Color c);

  static Color32 Lerp(Color32 x, Color32 y, float t);
  // Beyond 0..1 each channel stops at 0 or 255 rather than wrapping.
  static Color32 LerpUnclamped(Color32 x, Color32 y, float t);
};

constexpr bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
constexpr bool operator!=(Color32 x, Color32 y) { return !(x == y); }

std::ostream& operator<<(std::ostream& out, const Color& c);
std::ostream& operator<<(std::ostream& out, const Color32& c);

}  // namespace ironshift
