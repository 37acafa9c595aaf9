/*
 * Paints the icon from formulas and saves it as a PNG. Sample gives the colour at one point of a
 * 256-unit square by stacking shapes from back to front with Over, each shape deciding by a signed
 * distance or a polygon test whether the point is in it. WriteIcon maps pixels of the requested
 * size onto that square, averages several samples for each and hands the bytes to WritePngFile.
 */
#include "app/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/platform/png_file.h"

namespace ironshift {
namespace {

struct Rgba {
  float r, g, b, a;
};

// Shapes on a 256-unit square, y down; each says how far a point is inside.
float RoundRect(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  // Positive inside, negative outside. For the badge, the middle (128, 128) gives qx = qy = -64
  // and so 56 + 64 = 120, the distance to the nearest side; the corner (8, 8) gives 56 - 79.2 =
  // -23.2, cut off by the rounding.
  const float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return radius - (outside + std::min(std::max(qx, qy), 0.0f));
}
float Circle(float x, float y, float cx, float cy, float radius) { return radius - std::hypot(x - cx, y - cy); }
bool InPolygon(float x, float y, const std::vector<float>& xy) {
  bool in = false;
  // Even-odd rule: each edge crossed to the right of the point flips the answer. The list holds x,
  // y pairs, and j starts at the last pair to close the outline. The first test also rules out
  // level edges, which would divide by zero.
  for (std::size_t i = 0, j = xy.size() - 2; i < xy.size(); j = i, i += 2) {
    const float xi = xy[i], yi = xy[i + 1], xj = xy[j], yj = xy[j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

Rgba Over(Rgba under, Rgba over) {
  // Colours are not premultiplied, hence the division by the joint alpha; a fully clear result
  // returns early to avoid dividing by zero.
  const float a = over.a + under.a * (1.0f - over.a);
  if (a <= 0.0f) return {0, 0, 0, 0};
  auto mix = [&](float u, float o) { return (o * over.a + u * under.a * (1.0f - over.a)) / a; };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), a};
}

// Does not clamp t; callers keep it in 0 to 1.
Rgba Lerp(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One sample of the picture at (x, y) in the 256-unit square.
Rgba Sample(float x, float y) {
  // Order matters from here on: each later shape covers the earlier ones.
  Rgba c{0, 0, 0, 0};
  auto paint = [&](bool inside, Rgba colour) {
    if (inside) c = Over(c, colour);
  };
  // The badge, dark blue to night.
  paint(RoundRect(x, y, 128, 128, 120, 120, 56) > 0,
        Lerp({0.16f, 0.36f, 0.66f, 1}, {0.05f, 0.10f, 0.24f, 1}, std::clamp(y / 256.0f, 0.0f, 1.0f)));
  // A glow behind the head.
  const float glow = std::clamp(1.0f - std::hypot(x - 128, y - 138) / 118.0f, 0.0f, 1.0f);
  paint(RoundRect(x, y, 128, 128, 120, 120, 56) > 0, {1.0f, 0.55f, 0.2f, 0.35f * glow * glow});
  // The dragon's wings, left and mirrored.
  static const std::vector<float> wing = {124, 150, 30, 64, 48, 112, 18, 122, 54, 154, 32, 184, 108, 176};
  // Folds the right half onto the left, so x = 200 is tested as 56. The gap this leaves between
  // the wings, from 124 to 132, lies behind the head.
  const float mirrored = x > 128 ? 256 - x : x;
  paint(InPolygon(mirrored, y, wing), Lerp({0.95f, 0.42f, 0.16f, 1}, {0.72f, 0.12f, 0.08f, 1}, std::clamp((y - 60) / 130, 0.0f, 1.0f)));
  // The antenna and its light.
  paint(RoundRect(x, y, 128, 86, 3.5f, 14, 3) > 0, {0.62f, 0.66f, 0.72f, 1});
  paint(Circle(x, y, 128, 72, 9) > 0, {1.0f, 0.36f, 0.24f, 1});
  // The head, steel, lit from above.
  paint(RoundRect(x, y, 128, 146, 58, 52, 20) > 0,
        Lerp({0.86f, 0.89f, 0.93f, 1}, {0.52f, 0.56f, 0.63f, 1}, std::clamp((y - 94) / 104, 0.0f, 1.0f)));
  // The visor with two eyes.
  paint(RoundRect(x, y, 128, 134, 44, 17, 12) > 0, {0.06f, 0.09f, 0.14f, 1});
  for (float ex : {108.0f, 148.0f}) {
    // The halo's alpha rises from 0 at its rim to 0.35 at the middle, where the solid eye covers
    // it.
    const float d = Circle(x, y, ex, 134, 16);
    paint(d > 0, {0.35f, 0.9f, 1.0f, 0.35f * std::clamp(d / 16.0f, 0.0f, 1.0f)});
    paint(Circle(x, y, ex, 134, 8.5f) > 0, {0.55f, 0.95f, 1.0f, 1});
  }
  // The grille of its mouth.
  for (float gx : {108.0f, 128.0f, 148.0f}) paint(RoundRect(x, y, gx, 174, 5, 9, 3) > 0, {0.22f, 0.25f, 0.3f, 1});
  return c;
}

}  // namespace

bool WriteIcon(const std::string& path, int size, std::string& error) {
  constexpr int kSamples = 4;
  std::vector<uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  // At size 64 a pixel spans 4 units, and the first one is sampled at 0.5, 1.5, 2.5 and 3.5 each
  // way.
  const float unit = 256.0f / static_cast<float>(size);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      // The samples of a pixel averaged with their alpha, so edges are smooth.
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = Sample((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) * unit,
                                (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) * unit);
          // Weighting by alpha keeps the black of clear samples out of the edges. With 8 of 16
          // samples opaque, the colour stays full and the alpha becomes 128.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4;
      auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      // A pixel with no paint at all would divide zero by zero.
      rgba[i + 0] = byte(a > 0 ? r / a : 0);
      rgba[i + 1] = byte(a > 0 ? g / a : 0);
      rgba[i + 2] = byte(a > 0 ? b / a : 0);
      rgba[i + 3] = byte(a / (kSamples * kSamples));
    }
  return WritePngFile(path, size, size, rgba, error);
}

}  // namespace ironshift
