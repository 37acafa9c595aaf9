#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/render/asset.h"
#include "engine/render/texture.h"

namespace ironshift {

// How a surface is drawn: a shader by name with its colour, main texture and
// further named values. Shared by every renderer that holds it; a renderer's
// material() gives it its own copy.
class Material : public Asset {
 public:
  static constexpr int kGeometryQueue = 2000;
  static constexpr int kAlphaTestQueue = 2450;
  static constexpr int kTransparentQueue = 3000;

  explicit Material(std::string name = "Material", std::string shader = "Standard");
  static std::shared_ptr<Material> Create(std::string name, std::string shader = "Standard");
  // A copy named "<name> (Instance)".
  std::shared_ptr<Material> Clone() const;

  std::string shader;
  Color color = Color::white();
  std::shared_ptr<Texture> mainTexture;
  Vector2 mainTextureOffset{0, 0};
  Vector2 mainTextureScale{1, 1};
  // Lower queues draw first; from kTransparentQueue on, back to front with blending.
  int renderQueue = kGeometryQueue;
  bool transparent() const { return renderQueue >= kTransparentQueue; }
  void SetTransparent(bool on) { renderQueue = on ? kTransparentQueue : kGeometryQueue; }

  // Named values beyond the common ones; "_Color" and "_MainTex" are the
  // colour and main texture.
  void SetColor(const std::string& property, Color c);
  Color GetColor(const std::string& property) const;
  void SetFloat(const std::string& property, float v);
  float GetFloat(const std::string& property) const;
  void SetTexture(const std::string& property, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(const std::string& property) const;
  bool HasProperty(const std::string& property) const;

  void Describe(Describer& d) override;

 private:
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace ironshift
