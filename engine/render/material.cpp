/*
 * Stores a material's values by name. "_Color" and "_MainTex" are routed to the public fields, so
 * setting either by name or directly has the same effect; other names go to one map per value
 * type, so a colour and a float may share a name.
 */
#include "engine/render/material.h"

namespace ironshift {

Material::Material(std::string name, std::string shaderName) : Asset(std::move(name)), shader(std::move(shaderName)) {}

std::shared_ptr<Material> Material::Create(std::string name, std::string shader) {
  return std::make_shared<Material>(std::move(name), std::move(shader));
}

// The maps are copied but the textures in them are shared pointers, so the clone can change its
// values alone while both use the same texture objects.
std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(*this);
  copy->name = name + " (Instance)";
  return copy;
}

void Material::SetColor(const std::string& property, Color c) {
  if (property == "_Color")
    color = c;
  else
    colors_[property] = c;
}

Color Material::GetColor(const std::string& property) const {
  if (property == "_Color") return color;
  auto it = colors_.find(property);
  // A missing name reads the same as a stored clear colour; HasProperty tells them apart.
  return it == colors_.end() ? Color::clear() : it->second;
}

void Material::SetFloat(const std::string& property, float v) { floats_[property] = v; }

float Material::GetFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> t) {
  if (property == "_MainTex")
    mainTexture = std::move(t);
  else
    textures_[property] = std::move(t);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
  if (property == "_MainTex") return mainTexture;
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& property) const {
  // The two built-in names count even when mainTexture is null, and so does a named texture that
  // was set to null, since its entry stays.
  return property == "_Color" || property == "_MainTex" || colors_.count(property) || floats_.count(property) ||
         textures_.count(property);
}

void Material::Describe(Describer& d) {
  Asset::Describe(d);
  d.Field("shader", shader);
  d.Field("color", color);
  d.Field("mainTexture", mainTexture);
  d.Field("mainTextureOffset", mainTextureOffset);
  d.Field("mainTextureScale", mainTextureScale);
  d.Field("renderQueue", renderQueue);
}

}  // namespace ironshift
