#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/render/text_anchor.h"

namespace ironshift {

// One glyph placed on the screen: pixel corners (y up) and its atlas corners.
struct PlacedGlyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// A TrueType font rasterised once into an alpha atlas, laid out at any size.
class Font {
 public:
  // DejaVu Sans, loaded on first use; null (logged once) when no font file is found.
  static std::shared_ptr<const Font> Default();
  // Null with the reason when the file cannot be read or is not a font.
  static std::shared_ptr<const Font> Load(const std::string& path, std::string& error);

  // 8-bit coverage, rows from the top.
  int atlasWidth = 0;
  int atlasHeight = 0;
  std::vector<uint8_t> atlas;

  // Pixels at the given size.
  float LineHeight(float size) const;
  float Measure(std::string_view text, float size) const;
  // Breaks text into lines at newlines and, when wrap is set, between words to fit width.
  std::vector<std::string> Lines(std::string_view text, float size, float width, bool wrap) const;
  // Lays the text out in box (pixels, y up) as the anchor says; overflow is kept.
  std::vector<PlacedGlyph> Layout(std::string_view text, float size, const Rect& box, TextAnchor anchor,
                                  bool wrap = true, float lineSpacing = 1.0f) const;

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // at the baked size, y down from the baseline
    float u0, v0, u1, v1;
    float advance;
  };
  const Glyph* Find(uint32_t codepoint) const;

  float bakedSize_ = 48.0f;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  uint32_t first_ = 32;
  std::vector<Glyph> glyphs_;  // first_ .. first_ + size - 1
};

// The next code point of UTF-8 text, moving i on; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace ironshift
