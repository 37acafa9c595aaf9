/*
 * Holds the sizes and pixels of textures and maps sprites onto them. Dimensions are raised to at
 * least one wherever they are set here, which lets sampling clamp to width - 1 and uvRect divide
 * without a zero check. Pixels lie row by row with x moving fastest, and changing them after
 * construction sets dirty_. A render texture keeps no pixels here and raises version_ when
 * resized.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

namespace ironshift {

void Texture::Describe(Describer& d) {
  Asset::Describe(d);
  d.Property<int>("width", [this] { return width_; });
  d.Property<int>("height", [this] { return height_; });
  d.Field("filterMode", filterMode);
  d.Field("wrapMode", wrapMode);
}

Texture2D::Texture2D(std::string name, int width, int height, Color32 fill) : Texture(std::move(name)) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  // Both sides are widened before multiplying, so a large size does not overflow int.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

std::shared_ptr<Texture2D> Texture2D::Create(std::string name, int width, int height, Color32 fill) {
  return std::make_shared<Texture2D>(std::move(name), width, height, fill);
}

// Created on the first call and shared by all callers, so writing to it changes it for everyone.
const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
  static const std::shared_ptr<Texture2D> white = Create("White", 1, 1);
  return white;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
  dirty_ = true;
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  // NaN and infinity are turned away first, since converting them to int is undefined.
  if (!std::isfinite(u) || !std::isfinite(v)) return Color(GetPixel(0, 0));
  if (wrapMode == TextureWrapMode::Repeat) {
    u -= std::floor(u);
    v -= std::floor(v);
  }
  // Pixel centres sit at half steps: at width 4, u = 0.5 gives fx = 1.5, an even blend of pixels 1
  // and 2.
  const float fx = u * static_cast<float>(width_) - 0.5f;
  const float fy = v * static_cast<float>(height_) - 0.5f;
  // Floor rather than truncation, so fx = -0.5 yields x0 = -1 and tx = 0.5. GetPixel clamps both
  // neighbours to the edge, so even Repeat does not blend across the seam.
  const int x0 = static_cast<int>(std::floor(fx));
  const int y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0);
  const float ty = fy - static_cast<float>(y0);
  const Color a = Color::LerpUnclamped(Color(GetPixel(x0, y0)), Color(GetPixel(x0 + 1, y0)), tx);
  const Color b = Color::LerpUnclamped(Color(GetPixel(x0, y0 + 1)), Color(GetPixel(x0 + 1, y0 + 1)), tx);
  return Color::LerpUnclamped(a, b, ty);
}

bool Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
  // The list must hold exactly width times height pixels, or nothing changes.
  if (pixels.size() != pixels_.size()) return false;
  pixels_ = pixels;
  dirty_ = true;
  return true;
}

// Discards the old picture and fills the new size with one colour.
void Texture2D::Resize(int width, int height, Color32 fill) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
  dirty_ = true;
}

RenderTexture::RenderTexture(std::string name, int width, int height, int depthBits)
    : Texture(std::move(name)), depth(depthBits) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

std::shared_ptr<RenderTexture> RenderTexture::Create(std::string name, int width, int height, int depth) {
  return std::make_shared<RenderTexture>(std::move(name), width, height, depth);
}

void RenderTexture::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  ++version_;
}

void RenderTexture::Describe(Describer& d) {
  Texture::Describe(d);
  d.Field("depth", depth);
  d.Field("framesRendered", framesRendered);
}

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> tex, Rect r, Vector2 p)
    : Asset(std::move(name)), texture(std::move(tex)), rect(r), pivot(p) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
  const Rect whole = texture ? Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()))
                             : Rect();
  // The name is copied out before the next line moves the texture pointer away.
  std::string name = texture ? texture->name : std::string();
  return std::make_shared<Sprite>(std::move(name), std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture2D> texture, Rect rect,
                                       Vector2 pivot) {
  return std::make_shared<Sprite>(std::move(name), std::move(texture), rect, pivot);
}

// A rect at (32, 16) sized 64 by 32 on a 128 by 64 texture gives (0.25, 0.25, 0.5, 0.5).
Rect Sprite::uvRect() const {
  if (!texture) return Rect(0, 0, 1, 1);
  const float w = static_cast<float>(texture->width());
  const float h = static_cast<float>(texture->height());
  return Rect(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

void Sprite::Describe(Describer& d) {
  Asset::Describe(d);
  d.Field("texture", texture);
  d.Field("pivot", pivot);
  d.Field("pixelsPerUnit", pixelsPerUnit);
  d.Field("border", border);
}

}  // namespace ironshift
