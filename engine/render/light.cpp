/*
 * Registers lights so that sun() can pick the brightest directional one, and resets the scene-wide
 * look. Both constructors must register, because sun() sees only what is in the registry.
 */
#include "engine/render/light.h"

#include "engine/render/registry.h"

namespace ironshift {
namespace {

Registry<Light>& Lights() {
  static Registry<Light> registry;
  return registry;
}

}  // namespace

Light::Light() { Lights().Add(this); }

Light::Light(const Light& other)
    : Behaviour(other),
      type(other.type),
      color(other.color),
      intensity(other.intensity),
      range(other.range),
      shadows(other.shadows),
      shadowStrength(other.shadowStrength) {
  Lights().Add(this);
}

Light* Light::sun() {
  Light* best = nullptr;
  Lights().ForEach([&](Light* l) {
    if (l->type != LightType::Directional || !l->isActiveAndEnabled()) return;
    // Strictly greater, so of two equally bright lights the earlier created one stays. A lone
    // light of intensity 0 is still chosen.
    if (!best || l->intensity > best->intensity) best = l;
  });
  return best;
}

void Light::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("type", type);
  d.Field("color", color);
  d.Field("intensity", intensity);
  d.Field("range", range);
  d.Field("shadows", shadows);
  d.Field("shadowStrength", shadowStrength);
}

// These values repeat the initialisers in the header, so change both together. QualitySettings is
// left alone, being the player's choice and not the scene's.
void RenderSettings::Reset() {
  skyZenithColor = {0.30f, 0.52f, 0.86f, 1.0f};
  skyHorizonColor = {0.76f, 0.85f, 0.94f, 1.0f};
  groundColor = {0.36f, 0.35f, 0.33f, 1.0f};
  ambientSkyColor = {0.46f, 0.52f, 0.62f, 1.0f};
  ambientGroundColor = {0.30f, 0.28f, 0.25f, 1.0f};
  fog = true;
  fogMode = RenderFogMode::Exponential;
  fogColor = {0.72f, 0.80f, 0.88f, 1.0f};
  fogDensity = 0.006f;
  fogStartDistance = 0.0f;
  fogEndDistance = 300.0f;
}

}  // namespace ironshift
