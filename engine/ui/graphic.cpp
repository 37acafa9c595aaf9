/*
 * Fills overlay quads for pictures, partly filled images and text. Text takes the longest path: a
 * font size is chosen, by trial when best fit is on, the string is broken into lines at that size,
 * and the joined lines go to the quad. Layout works in units of the graphic's own rectangle, and
 * only the final font size is turned into pixels. Measuring and line height share one font, or
 * fall back together to fixed estimates.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/platform/font.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {
namespace {

// Counts UTF-8 code points by skipping continuation bytes, which have 10 as their top bits: a
// two-byte letter counts once.
std::size_t GlyphCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The font the renderer draws text in (kept for the run once loaded).
const Font* DrawnFont() {
  // Looked up on the first call only, so a null is remembered too and the estimates then hold for
  // the whole run.
  static const Font* font = Font::Default().get();
  return font;
}

// Whether a line this wide fits a box this wide. The renderer measures the
// same line again at its pixel size; the hair of room keeps a line that fits
// here from being broken there by the rounding of the scaled sums.
bool FitsWidth(float measured, float width) { return measured <= width - 1e-4f * std::fabs(width); }

// The first code points of a word that fit the width (at least one).
std::size_t FittingPrefix(std::string_view word, float size, float width) {
  std::size_t fit = 0;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t next = i;
    NextCodepoint(word, next);
    // The first code point is taken unmeasured. The result is therefore above zero for a non-empty
    // word, which lets the loop in Lines that cuts long words come to an end.
    if (fit > 0 && !FitsWidth(Text::Measure(word.substr(0, next), size), width)) break;
    fit = i = next;
  }
  return fit;
}

}  // namespace

// Null when the transform is a plain one, so callers test the result.
RectTransform* Graphic::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

void Graphic::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("color", color);
  d.Field("raycastTarget", raycastTarget);
}

void RawImage::FillQuad(OverlayQuad& quad, float) const {
  quad.texture = texture ? texture : Texture2D::whiteTexture();
  quad.uv = uvRect;
  quad.ellipse = round;
}

void RawImage::Describe(Describer& d) {
  Graphic::Describe(d);
  d.Field("texture", texture);
  d.Field("round", round);
}

void Image::SetFillAmount(float amount) {
  // NaN and both infinities become 0, so positive infinity empties the image and does not fill it.
  fillAmount_ = std::isfinite(amount) ? Mathf::Clamp01(amount) : 0.0f;
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!sprite || !rt) return;
  // Brings the anchors together first, so the size delta is the whole size and not an addition to
  // a stretched span.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(sprite->rect.size());
}

// The quad's corners must hold the full rectangle before this call, because straight fills move
// them in place.
void Image::FillQuad(OverlayQuad& quad, float) const {
  if (sprite && sprite->texture) {
    quad.texture = sprite->texture;
    quad.uv = sprite->uvRect();
  } else {
    quad.texture = Texture2D::whiteTexture();
  }
  if (type != ImageType::Filled) return;
  quad.fillAmount = fillAmount_;
  quad.fillOrigin = fillOrigin;
  quad.fillClockwise = fillClockwise;
  // Straight fills are cut here so the quad is what shows; radial ones are
  // left to the backend.
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    const bool horizontal = fillMethod == FillMethod::Horizontal;
    const float f = fillAmount_;
    auto lerp = [](Vector2 a, Vector2 b, float t) { return Vector2::LerpUnclamped(a, b, t); };
    Vector2* c = quad.corners;  // bottom-left, top-left, top-right, bottom-right
    if (horizontal) {
      // At a fill of 0.25 from the left, the right corners move to a quarter of the way across and
      // the uv width shrinks to a quarter, so the texture is cut and not squeezed. Moving along
      // the quad's own edges also works when it is rotated.
      if (fillOrigin == 0) {
        c[2] = lerp(c[1], c[2], f);
        c[3] = lerp(c[0], c[3], f);
        quad.uv.width *= f;
      } else {
        c[1] = lerp(c[2], c[1], f);
        c[0] = lerp(c[3], c[0], f);
        // The shift needs the full width, so it comes before the shrink: at 0.25 the uv starts
        // 0.75 of the width further on.
        quad.uv.x += quad.uv.width * (1.0f - f);
        quad.uv.width *= f;
      }
    } else {
      // uv.y goes with the bottom edge: a fill from the bottom only loses height, while one from
      // the top must also move uv.y up.
      if (fillOrigin == 0) {
        c[1] = lerp(c[0], c[1], f);
        c[2] = lerp(c[3], c[2], f);
        quad.uv.height *= f;
      } else {
        c[0] = lerp(c[1], c[0], f);
        c[3] = lerp(c[2], c[3], f);
        quad.uv.y += quad.uv.height * (1.0f - f);
        quad.uv.height *= f;
      }
    }
  } else {
    quad.fill = fillMethod == FillMethod::Radial90    ? OverlayFill::Radial90
                : fillMethod == FillMethod::Radial180 ? OverlayFill::Radial180
                                                      : OverlayFill::Radial360;
  }
}

void Image::Describe(Describer& d) {
  Graphic::Describe(d);
  d.Field("sprite", sprite);
  d.Field("type", type);
  d.Field("fillMethod", fillMethod);
  // Goes through the setter, so a value written this way is clamped as well.
  d.Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
  d.Field("fillOrigin", fillOrigin);
  d.Field("fillClockwise", fillClockwise);
  d.Field("preserveAspect", preserveAspect);
}

float Text::Measure(std::string_view run, float size) {
  if (const Font* font = DrawnFont()) return font->Measure(run, size);
  // Without a font, four glyphs at size 20 measure 4 * 0.55 * 20 = 44.
  return static_cast<float>(GlyphCount(run)) * kGlyphWidth * size;
}

float Text::LineHeight(float size) {
  if (const Font* font = DrawnFont()) return font->LineHeight(size);
  return kLineHeight * size;
}

float Text::lineHeight() const { return LineHeight(static_cast<float>(cachedFontSize())) * lineSpacing; }

std::vector<std::string> Text::Lines(int size, float width) const {
  std::vector<std::string> lines;
  const float at = static_cast<float>(size);
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && width > 0.0f && size > 0;
  std::size_t start = 0;
  // The <= lets an empty text give one empty line, and a text ending in a newline give a last
  // empty one.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    if (!wrap) {
      lines.push_back(paragraph);
      start = end + 1;
      continue;
    }
    // Greedy word wrap; a word longer than a line is broken where it overflows.
    std::string line;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
      std::size_t wordEnd = paragraph.find(' ', pos);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::string word = paragraph.substr(pos, wordEnd - pos);
      // Repeated spaces yield empty words, and joining them puts the spaces back inside a line.
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (FitsWidth(Measure(candidate, at), width)) {
        line = candidate;
      } else {
        if (!line.empty()) lines.push_back(line);
        while (!word.empty() && !FitsWidth(Measure(word, at), width)) {
          const std::size_t cut = FittingPrefix(word, at, width);
          lines.push_back(word.substr(0, cut));
          word = word.substr(cut);
        }
        // What remains of a broken word stays open, so the next word can still join it.
        line = word;
      }
      pos = wordEnd + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Lines has already wrapped to the width where wrapping is on, so the width test matters mostly
// for overflowing text. The 0.01 allows for rounding in the sums.
bool Text::Fits(int size, float width, float height) const {
  const auto lines = Lines(size, width);
  const float at = static_cast<float>(size);
  const float h = static_cast<float>(lines.size()) * LineHeight(at) * lineSpacing;
  if (h > height + 0.01f) return false;
  for (const auto& l : lines)
    if (Measure(l, at) > width + 0.01f) return false;
  return true;
}

// Nothing is stored: with best fit on, each call lays the text out again for every size it tries,
// from the largest down. The smallest size is returned untested, so text may still overflow there.
// Swapped limits are put in order.
int Text::cachedFontSize() const {
  if (!resizeTextForBestFit) return fontSize;
  const RectTransform* rt = rectTransform();
  if (!rt) return fontSize;
  const Rect r = rt->rect();
  const int lo = std::min(resizeTextMinSize, resizeTextMaxSize);
  for (int size = std::max(resizeTextMinSize, resizeTextMaxSize); size > lo; --size)
    if (Fits(size, r.width, r.height)) return size;
  return lo;
}

float Text::preferredWidth() const {
  float widest = 0.0f;
  // A width of 0 turns wrapping off, so only newlines in the text break it.
  for (const auto& l : Lines(fontSize, 0.0f)) widest = std::max(widest, Measure(l, static_cast<float>(fontSize)));
  return widest;
}

// Uses fontSize even when best fit would draw at another size. Without a RectTransform the text is
// measured unwrapped.
float Text::preferredHeight() const {
  const RectTransform* rt = rectTransform();
  const float width = rt ? rt->rect().width : 0.0f;
  return static_cast<float>(Lines(fontSize, width).size()) * LineHeight(static_cast<float>(fontSize)) * lineSpacing;
}

void Text::FillQuad(OverlayQuad& quad, float scaleFactor) const {
  const int size = cachedFontSize();
  // The renderer is handed the lines as laid out here, so what is drawn is
  // what was measured.
  const RectTransform* rt = rectTransform();
  if (horizontalOverflow == HorizontalWrapMode::Wrap && rt && rt->rect().width > 0.0f) {
    quad.text.clear();
    for (const std::string& line : Lines(size, rt->rect().width)) {
      quad.text += line;
      quad.text += '\n';
    }
    // Drops the newline after the last line, which would otherwise stand for one more empty line.
    if (!quad.text.empty()) quad.text.pop_back();
  } else {
    quad.text = text;
  }
  quad.textOnly = true;
  // The layout used rectangle units; the renderer gets pixels, so size 14 at a scale of 1.5
  // becomes 21.
  quad.fontSize = static_cast<float>(size) * scaleFactor;
  quad.alignment = alignment;
}

void Text::Describe(Describer& d) {
  Graphic::Describe(d);
  d.Field("text", text);
  d.Field("font", font);
  d.Field("fontSize", fontSize);
  d.Field("alignment", alignment);
  d.Field("lineSpacing", lineSpacing);
  d.Field("resizeTextForBestFit", resizeTextForBestFit);
  d.Field("resizeTextMinSize", resizeTextMinSize);
  d.Field("resizeTextMaxSize", resizeTextMaxSize);
  d.Property<int>("cachedFontSize", [this] { return cachedFontSize(); });
}

}  // namespace ironshift
