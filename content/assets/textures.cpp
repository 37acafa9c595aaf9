/*
 * Paints the game's textures in code, picked by name. MakeTexture walks a chain of name tests, and
 * the one that matches hands Paint a size and a function from pixel to colour. Paint runs that
 * function over the whole image, packs the results to bytes and uploads them. The three building
 * fronts go through Facade, which is one such function with sizes and colours as parameters.
 * Nothing is cached here, so each call with a known name makes a new texture.
 */
#include <algorithm>
#include <cmath>

#include "content/assets/asset_library.h"
#include "content/assets/noise.h"

namespace ironshift {
namespace {

Color32 ToColor32(Color c) {
  // The clamp comes first because shades may leave 0..1 and a byte cast would not hold them.
  // Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128.
  auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Color32(b(c.r), b(c.g), b(c.b), b(c.a));
}

template <class F>
std::shared_ptr<Texture2D> Paint(std::string_view name, int w, int h, F&& pixel) {
  auto t = Texture2D::Create(std::string(name), w, h);
  std::vector<Color32> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y * w + x)] = ToColor32(pixel(x, y));
  t->SetPixels32(px);
  t->Apply();
  return t;
}

// Alpha is left alone, and k may exceed 1, since ToColor32 clamps the result later.
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// One floor and one bay of a facade: wall around a window, some windows lit.
std::shared_ptr<Texture2D> Facade(std::string_view name, uint64_t seed, Color wall, Color glass, float windowW,
                                  float windowH, bool bricks) {
  const int w = 64, h = 64;
  return Paint(name, w, h, [&](int x, int y) {
    // Sampling at pixel centres puts u = 0.5 between columns 31 and 32, so the window is even left
    // to right and its upright bar is exactly two pixels wide.
    const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
    const float n = ValueNoise(static_cast<float>(x) * 0.3f, static_cast<float>(y) * 0.3f, seed) * 0.08f;
    const bool inWindow = std::fabs(u - 0.5f) < windowW / 2 && std::fabs(v - 0.55f) < windowH / 2;
    if (inWindow) {
      // Sky reflected in the upper pane, darker below; a frame bar across the middle.
      if (std::fabs(u - 0.5f) < 0.02f || std::fabs(v - 0.55f) < 0.02f) return Shade(wall, 0.55f);
      // t runs from 0 at the window's low edge to 1 at its high edge, so the glass goes from 0.65
      // to 1.10 of its colour before noise.
      const float t = (v - (0.55f - windowH / 2)) / windowH;
      return Shade(glass, 0.65f + 0.45f * t + n);
    }
    // Pixels inside the window have already returned, so this larger box leaves only a darker
    // surround, 0.04 of the tile or about 2.5 pixels wide.
    if (std::fabs(u - 0.5f) < windowW / 2 + 0.04f && std::fabs(v - 0.55f) < windowH / 2 + 0.04f)
      return Shade(wall, 0.72f);
    if (bricks) {
      const int row = y / 4;
      // Bricks are 8 by 4 pixels, and odd rows shift by half a brick. At y = 4 the row is 1, so x
      // = 4 gives 8 / 8 = column 1 and starts a new brick.
      const int col = (x + (row % 2) * 4) / 8;
      const bool mortar = y % 4 == 0 || (x + (row % 2) * 4) % 8 == 0;
      // The column never passes 8, so row * 97 + col is a different key for each brick, and all
      // pixels of a brick share one shade.
      const float k = mortar ? 0.78f : 0.9f + 0.15f * Hash01(static_cast<uint64_t>(row * 97 + col), seed);
      return Shade(wall, k);
    }
    const float band = y < 4 ? 0.8f : 1.0f;  // the floor slab line
    return Shade(wall, (0.94f + n) * band);
  });
}

}  // namespace

// An unknown name gives null, so callers have to be ready for it.
std::shared_ptr<Texture2D> MakeTexture(std::string_view name, uint64_t seed) {
  auto noise = [seed](int x, int y, float scale) {
    return Fbm(static_cast<float>(x) * scale, static_cast<float>(y) * scale, seed, 4);
  };
  if (name == "asphalt")
    return Paint(name, 128, 128, [&](int x, int y) {
      const float speck = Hash01(static_cast<uint64_t>(y * 128 + x), seed) > 0.93f ? 0.08f : 0.0f;
      const float k = 0.22f + 0.07f * noise(x, y, 0.08f) + speck;
      return Color(k, k, k * 1.05f, 1);
    });
  if (name == "pavement")
    return Paint(name, 128, 128, [&](int x, int y) {
      const bool joint = x % 32 < 2 || y % 32 < 2;
      // Dividing by 32 gives all pixels of a slab the same key: (40, 70) falls in slab 2 * 7 + 1 =
      // 15. There are four slabs across, so a factor of 7 keeps keys distinct.
      const float slab = Hash01(static_cast<uint64_t>((y / 32) * 7 + x / 32), seed) * 0.06f;
      const float k = joint ? 0.45f : 0.66f + slab + 0.05f * noise(x, y, 0.2f);
      return Color(k, k * 0.98f, k * 0.94f, 1);
    });
  if (name == "concrete")
    return Paint(name, 128, 128, [&](int x, int y) {
      const float k = 0.62f + 0.1f * noise(x, y, 0.06f);
      return Color(k, k, k * 0.97f, 1);
    });
  if (name == "grass")
    return Paint(name, 128, 128, [&](int x, int y) {
      const float k = noise(x, y, 0.1f), blade = Hash01(static_cast<uint64_t>(y * 131 + x), seed) * 0.1f;
      return Color(0.22f + 0.1f * k, 0.42f + 0.14f * k + blade, 0.16f + 0.05f * k, 1);
    });
  if (name == "water")
    return Paint(name, 128, 128, [&](int x, int y) {
      // Both angles make one full turn over the image, and the sines below use whole multiples of
      // them, so the pattern meets itself at the edges. Other multiples would show a seam when
      // tiled.
      const float fx = static_cast<float>(x) / 128.0f * 6.2831853f, fy = static_cast<float>(y) / 128.0f * 6.2831853f;
      const float wave = 0.5f + 0.25f * std::sin(fx * 3 + std::sin(fy * 2) * 1.5f) + 0.25f * std::sin(fy * 5 + fx);
      const float glint = wave > 0.92f ? 0.25f : 0.0f;
      return Color(0.10f + 0.08f * wave + glint, 0.32f + 0.12f * wave + glint, 0.42f + 0.12f * wave + glint, 0.82f);
    });
  if (name == "roof")
    return Paint(name, 128, 128, [&](int x, int y) {
      const float g = Hash01(static_cast<uint64_t>(y * 128 + x), seed) * 0.12f;
      const float k = 0.40f + 0.06f * noise(x, y, 0.15f) + g;
      return Color(k, k * 0.97f, k * 0.93f, 1);
    });
  if (name == "facade_office")
    return Facade(name, seed, Color(0.78f, 0.80f, 0.82f, 1), Color(0.38f, 0.55f, 0.72f, 1), 0.74f, 0.62f, false);
  if (name == "facade_brick")
    return Facade(name, seed, Color(0.62f, 0.33f, 0.24f, 1), Color(0.30f, 0.40f, 0.50f, 1), 0.42f, 0.52f, true);
  if (name == "facade_concrete")
    return Facade(name, seed, Color(0.86f, 0.82f, 0.72f, 1), Color(0.34f, 0.46f, 0.56f, 1), 0.52f, 0.46f, false);
  if (name == "ui_round")
    return Paint(name, 128, 128, [](int x, int y) {
      const float dx = (static_cast<float>(x) + 0.5f) / 64.0f - 1.0f, dy = (static_cast<float>(y) + 0.5f) / 64.0f - 1.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // The edge fades over the last fortieth of the radius, about 1.6 pixels, which smooths the
      // circle's outline.
      const float a = std::clamp((1.0f - d) * 40.0f, 0.0f, 1.0f);
      const float rim = d > 0.86f ? 1.0f : 0.78f;
      return Color(rim, rim, rim, a);
    });
  if (name == "ui_panel")
    return Paint(name, 64, 64, [](int x, int y) {
      const float r = 12.0f;
      // The nearest point of an inner square from 12 to 52 is found first; the distance to it then
      // rounds the corners and softens the sides. Pixel (0, 32) is 11.5 away and gets alpha 0.5,
      // while corner (0, 0) is about 16.3 away and gets 0.
      const float cx = std::clamp(static_cast<float>(x) + 0.5f, r, 64.0f - r);
      const float cy = std::clamp(static_cast<float>(y) + 0.5f, r, 64.0f - r);
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      return Color(1, 1, 1, std::clamp(r - d, 0.0f, 1.0f));
    });
  return nullptr;
}

}  // namespace ironshift
