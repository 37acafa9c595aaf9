#pragma once

#include "engine/core/component.h"
#include "engine/math/color.h"

namespace ironshift {

IRONSHIFT_ENUM(LightType, Directional, Point);
IRONSHIFT_ENUM(LightShadows, None, Hard, Soft);

// A light in the scene. The backend lights with one sun (the brightest
// enabled directional light) and the sky's ambient; the light shines along
// its transform's forward axis.
class Light : public Behaviour {
 public:
  Light();
  Light(const Light& other);

  LightType type = LightType::Directional;
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  LightShadows shadows = LightShadows::Soft;
  // 0 leaves shadowed ground as lit as the sun would have it, 1 leaves only the ambient.
  float shadowStrength = 0.85f;

  // The enabled directional light on an active object with the most intensity, or null.
  static Light* sun();

  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(RenderFogMode, Linear, Exponential, ExponentialSquared);

// Scene-wide look: sky, ambient light and fog. Scenes set these as they load.
struct RenderSettings {
  static inline Color skyZenithColor{0.30f, 0.52f, 0.86f, 1.0f};
  static inline Color skyHorizonColor{0.76f, 0.85f, 0.94f, 1.0f};
  static inline Color groundColor{0.36f, 0.35f, 0.33f, 1.0f};
  // Ambient light from above and from below, blended by a surface's facing.
  static inline Color ambientSkyColor{0.46f, 0.52f, 0.62f, 1.0f};
  static inline Color ambientGroundColor{0.30f, 0.28f, 0.25f, 1.0f};
  static inline bool fog = true;
  static inline RenderFogMode fogMode = RenderFogMode::Exponential;
  static inline Color fogColor{0.72f, 0.80f, 0.88f, 1.0f};
  static inline float fogDensity = 0.006f;
  static inline float fogStartDistance = 0.0f;
  static inline float fogEndDistance = 300.0f;

  // Back to the defaults above.
  static void Reset();
};

// The player's graphics choice, over every scene: what the renderer may spend
// on. Scenes never change it; the settings screen does.
struct QualitySettings {
  static inline bool shadows = true;
  // Distance fog, the scene's and a camera's fog effect alike.
  static inline bool fog = true;
};

}  // namespace ironshift
