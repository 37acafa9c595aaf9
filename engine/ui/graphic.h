#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/render/render_backend.h"
#include "engine/render/text_anchor.h"
#include "engine/render/texture.h"

namespace ironshift {

class RectTransform;

// Something a canvas draws in its rectangle, and that pointers can hit when
// raycastTarget is set.
class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  // Multiplied into color when drawn; a selectable's state tint.
  Color tint = Color::white();

  RectTransform* rectTransform() const;
  // Fills the quad's texture, uv, fill and text; corners and colour are set by
  // the UI system. scaleFactor is the screen pixels per unit of the graphic's
  // own rect (the canvas's scale and the graphic's own together).
  virtual void FillQuad(OverlayQuad& quad, float scaleFactor) const = 0;

  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(ImageType, Simple, Sliced, Tiled, Filled);
IRONSHIFT_ENUM(FillMethod, Horizontal, Vertical, Radial90, Radial180, Radial360);

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // For horizontal fills 0 is from the left, 1 from the right; for vertical
  // 0 from the bottom, 1 from the top; for radial fills the starting edge.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void SetFillAmount(float amount);
  // Sizes the rectangle to the sprite's pixels.
  void SetNativeSize();

  void FillQuad(OverlayQuad& quad, float scaleFactor) const override;
  void Describe(Describer& d) override;

 private:
  float fillAmount_ = 1.0f;
};

// A texture shown as it is, any kind of it: a render texture shows what its
// camera last drew (a live map, a view). round keeps only the ellipse inside
// the rectangle.
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  // The part of the texture shown, 0..1.
  Rect uvRect{0, 0, 1, 1};
  bool round = false;

  void FillQuad(OverlayQuad& quad, float scaleFactor) const override;
  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(HorizontalWrapMode, Wrap, Overflow);
IRONSHIFT_ENUM(VerticalWrapMode, Truncate, Overflow);

// A label. It is measured, broken into lines and fitted with the advance
// widths and line height of the font the renderer draws it in, headless too,
// and hands the renderer the lines it laid out; only where no font could be
// loaded (and no text is drawn) do estimates stand in: glyphs 0.55 em wide,
// lines 1.15 em high.
class Text : public Graphic {
 public:
  std::string text;
  std::string font = "Default";
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1.0f;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

  static constexpr float kGlyphWidth = 0.55f;
  static constexpr float kLineHeight = 1.15f;

  // The width of a run of text and the height of a line at a size, as drawn.
  static float Measure(std::string_view run, float size);
  static float LineHeight(float size);
  // A line's height at the drawn size, with the line spacing.
  float lineHeight() const;

  // The size used to draw: fontSize, or the best fit's choice.
  int cachedFontSize() const;
  // The text broken into lines at the given size and width.
  std::vector<std::string> Lines(int size, float width) const;
  float preferredWidth() const;
  float preferredHeight() const;

  void FillQuad(OverlayQuad& quad, float scaleFactor) const override;
  void Describe(Describer& d) override;

 private:
  bool Fits(int size, float width, float height) const;
};

}  // namespace ironshift
