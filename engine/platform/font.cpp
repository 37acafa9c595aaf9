/*
 * Bakes a TrueType file into an alpha atlas and turns text into positioned glyph quads. Load
 * rasterises one range of code points at a single pixel height with stb_truetype; everything later
 * scales those numbers by size / bakedSize_, so the file is not needed again. Layout asks Lines to
 * split and wrap the text, then steps along each line and looks its code points up through Find.
 * Measure and Layout share NextCodepoint and the same advances, so wrapping and placing agree on
 * widths. Default keeps one font for the whole process.
 */
#include "engine/platform/font.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/core/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace ironshift {
namespace {

constexpr uint32_t kFirst = 32;
constexpr uint32_t kLast = 255;  // ASCII and Latin-1

}  // namespace

// Needs i < s.size(). Every path moves i on by at least one, which is what ends the callers'
// loops. Bytes C3 A9, for example, give extra = 1 and cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9,
// and i grows by 2.
uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b < 0x80) {
    ++i;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    ++i;
    return '?';
  }
  // A sequence cut off by the end of the text becomes one '?' and uses up the rest.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    i = s.size();
    return '?';
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t c = byte(i + static_cast<std::size_t>(k));
    // Only the lead byte is skipped, so a good character right after a broken lead is still
    // decoded.
    if ((c & 0xC0) != 0x80) {
      ++i;
      return '?';
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::shared_ptr<const Font> Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read " + path, nullptr;
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // stb keeps a pointer into ttf instead of copying it, so the buffer must outlive every use of
  // info below.
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    return error = path + " is not a TrueType font", nullptr;

  auto font = std::make_shared<Font>();
  font->atlasWidth = 1024;
  font->atlasHeight = 1024;
  font->atlas.assign(static_cast<std::size_t>(font->atlasWidth * font->atlasHeight), 0);
  font->first_ = kFirst;
  // One entry per code point, 255 - 32 + 1 = 224 of them, in order; Find depends on the index
  // being the code point minus first_.
  std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, font->atlas.data(), font->atlasWidth, font->atlasHeight, 0, 2, nullptr))
    return error = "cannot pack the font atlas", nullptr;
  // Glyphs are stored at twice the resolution each way. The packed quads already allow for it, so
  // their corners stay in bakedSize_ pixels.
  stbtt_PackSetOversampling(&pack, 2, 2);
  const int ok = stbtt_PackFontRange(&pack, ttf.data(), 0, font->bakedSize_, static_cast<int>(kFirst),
                                     static_cast<int>(packed.size()), packed.data());
  stbtt_PackEnd(&pack);
  if (!ok) return error = "the font atlas is too small for " + path, nullptr;

  const float scale = stbtt_ScaleForPixelHeight(&info, font->bakedSize_);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font->ascent_ = static_cast<float>(ascent) * scale;
  // Font files give the descent as negative, below the baseline; it is flipped here so that
  // LineHeight can simply add the three.
  font->descent_ = static_cast<float>(-descent) * scale;
  font->lineGap_ = static_cast<float>(gap) * scale;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    float x = 0, y = 0;
    stbtt_aligned_quad q;
    // x and y restart at 0 for each glyph, so its corners are relative to its own pen position.
    // The final 0 leaves them unrounded, as they are scaled later.
    stbtt_GetPackedQuad(packed.data(), font->atlasWidth, font->atlasHeight, static_cast<int>(i), &x, &y, &q, 0);
    Glyph g{q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[i].xadvance};
    font->glyphs_.push_back(g);
  }
  return font;
}

// call_once also remembers a failed search: later calls return null without trying the files or
// logging again.
std::shared_ptr<const Font> Font::Default() {
  static std::once_flag once;
  static std::shared_ptr<const Font> font;
  std::call_once(once, [] {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("IRONSHIFT_FONT"); env && *env) candidates.emplace_back(env);
    candidates.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    candidates.emplace_back("/usr/share/fonts/TTF/DejaVuSans.ttf");
    candidates.emplace_back("/usr/share/fonts/dejavu/DejaVuSans.ttf");
    candidates.emplace_back("/usr/local/share/fonts/DejaVuSans.ttf");
    std::string error;
    for (const std::string& path : candidates)
      if ((font = Load(path, error))) return;
    Log::Error("no font found (install fonts-dejavu-core or set IRONSHIFT_FONT); text is not drawn");
  });
  return font;
}

// On a loaded font this does not return null: a code point outside the baked range becomes '?',
// index 63 - 32 = 31.
const Font::Glyph* Font::Find(uint32_t cp) const {
  if (cp < first_ || cp - first_ >= glyphs_.size()) cp = '?';
  return &glyphs_[cp - first_];
}

float Font::LineHeight(float size) const { return (ascent_ + descent_ + lineGap_) * size / bakedSize_; }

float Font::Measure(std::string_view text, float size) const {
  float x = 0;
  for (std::size_t i = 0; i < text.size();) x += Find(NextCodepoint(text, i))->advance;
  return x * size / bakedSize_;
}

// The loop runs while start <= size, so empty text gives one empty line and a trailing newline
// adds an empty last one.
std::vector<std::string> Font::Lines(std::string_view text, float size, float width, bool wrap) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!wrap || Measure(para, size) <= width) {
      lines.emplace_back(para);
    } else {
      std::string line;
      std::size_t p = 0;
      while (p < para.size()) {
        std::size_t space = para.find(' ', p);
        if (space == std::string_view::npos) space = para.size();
        std::string word(para.substr(p, space - p));
        std::string tried = line.empty() ? word : line + " " + word;
        // A word too wide for the box is kept whole: while line is empty it is accepted at any
        // width.
        if (!line.empty() && Measure(tried, size) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = tried;
        }
        p = space + 1;
      }
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

std::vector<PlacedGlyph> Font::Layout(std::string_view text, float size, const Rect& box, TextAnchor anchor,
                                      bool wrap, float lineSpacing) const {
  std::vector<PlacedGlyph> out;
  if (size <= 0 || text.empty()) return out;
  const float k = size / bakedSize_;
  const float lineHeight = LineHeight(size) * lineSpacing;
  const std::vector<std::string> lines = Lines(text, size, box.width, wrap);
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const float ax = TextAnchorX(anchor), ay = TextAnchorY(anchor);
  // The top of the block: flush with the box's top, centred, or flush with its bottom.
  const float top = box.y + box.height - (box.height - blockHeight) * (1.0f - ay);
  float baseline = top - ascent_ * k;
  for (const std::string& line : lines) {
    // ax slides the line between flush left (0) and flush right (1). A line of 140 in a box of 100
    // with ax = 0.5 starts 20 pixels left of the box.
    float x = box.x + (box.width - Measure(line, size)) * ax;
    for (std::size_t i = 0; i < line.size();) {
      const Glyph* g = Find(NextCodepoint(line, i));
      // Glyphs without ink, such as the space, give no quad but still move x on.
      if (g->x1 > g->x0) {
        PlacedGlyph p;
        p.x0 = x + g->x0 * k;
        p.x1 = x + g->x1 * k;
        p.y0 = baseline - g->y1 * k;
        p.y1 = baseline - g->y0 * k;
        // The atlas is uploaded top row first, so a glyph's bottom edge has the larger v.
        p.u0 = g->u0;
        p.u1 = g->u1;
        p.v0 = g->v1;
        p.v1 = g->v0;
        out.push_back(p);
      }
      x += g->advance * k;
    }
    baseline -= lineHeight;
  }
  return out;
}

}  // namespace ironshift
