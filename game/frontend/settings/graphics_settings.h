#pragma once

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// The settings panel's picture half: full screen on or off, and the graphics
// quality, low (no shadows, no fog) or high, both kept in the store. The first
// scene of a run carries one without controls, which puts the window back as
// the player left it.
class GraphicsSettings : public Behaviour {
 public:
  // Ours: 1 high (the default), 0 low.
  static constexpr const char* kQualityKey = "Quality";
  // Ours: 1 full screen, 0 (the default) a window.
  static constexpr const char* kFullScreenKey = "FullScreen";

  Ref<Toggle> fullScreen;
  Ref<Button> low;
  Ref<Button> high;
  Color selectedColor{1.0f, 0.62f, 0.15f, 1.0f};
  Color normalColor{0.22f, 0.27f, 0.36f, 1.0f};

  void Start() override;
  void Update() override;
  void SetFullScreen(bool on);
  void SetQuality(int32_t level);
  void Describe(Describer& d) override;

  static int32_t StoredQuality();
  // Shadows and fog as the stored quality says.
  static void ApplyStoredQuality();
  // The stored full-screen choice, once a run (F11 may change it after).
  static void ApplyStoredFullScreen();

 private:
  void ShowQuality();
  // The window's size before full screen, for the way back.
  static inline int windowedWidth_ = 0;
  static inline int windowedHeight_ = 0;
  static inline bool fullScreenApplied_ = false;
};

}  // namespace ironshift
