#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector4.h"
#include "engine/render/asset.h"

namespace ironshift {

IRONSHIFT_ENUM(FilterMode, Point, Bilinear, Trilinear);
IRONSHIFT_ENUM(TextureWrapMode, Repeat, Clamp);

// Anything a material or a widget can sample.
class Texture : public Asset {
 public:
  using Asset::Asset;

  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  // Moves on whenever the contents change, so a backend knows to upload again.
  uint32_t version() const { return version_; }

  void Describe(Describer& d) override;

 protected:
  int width_ = 0;
  int height_ = 0;
  uint32_t version_ = 0;
};

// A texture with its pixels on the CPU, RGBA 8 bits a channel, rows from the
// bottom. Pixel edits show once Apply is called.
class Texture2D : public Texture {
 public:
  // Sizes below one are raised to one; every pixel starts as fill.
  Texture2D(std::string name, int width, int height, Color32 fill = Color32(255, 255, 255, 255));
  static std::shared_ptr<Texture2D> Create(std::string name, int width, int height,
                                           Color32 fill = Color32(255, 255, 255, 255));
  // One white pixel, shared: what an image without a sprite draws with.
  static const std::shared_ptr<Texture2D>& whiteTexture();

  // Coordinates outside the texture are clamped to its edge.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  Color GetPixelBilinear(float u, float v) const;
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  // False when the count is not width × height; nothing changes then.
  bool SetPixels32(const std::vector<Color32>& pixels);
  void Resize(int width, int height, Color32 fill = Color32(0, 0, 0, 0));
  void Apply() {
    ++version_;
    dirty_ = false;
  }
  // Edits since the last Apply.
  bool dirty() const { return dirty_; }

 private:
  std::vector<Color32> pixels_;
  bool dirty_ = false;
};

// A texture a camera draws into (the minimap's top-down view).
class RenderTexture : public Texture {
 public:
  RenderTexture(std::string name, int width, int height, int depth = 24);
  static std::shared_ptr<RenderTexture> Create(std::string name, int width, int height, int depth = 24);

  int depth = 24;
  // Frames drawn into it, counted by the render system.
  int framesRendered = 0;
  void Resize(int width, int height);

  void Describe(Describer& d) override;
};

// A region of a texture as a UI image shows it.
class Sprite : public Asset {
 public:
  Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f});
  // The whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);
  static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture2D> texture, Rect rect,
                                        Vector2 pivot = {0.5f, 0.5f});

  std::shared_ptr<Texture2D> texture;
  // In texture pixels from the bottom-left.
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  // Left, bottom, right, top borders for sliced drawing, in pixels.
  Vector4 border;

  // The rect in 0..1 texture coordinates.
  Rect uvRect() const;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
