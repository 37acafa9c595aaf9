#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// The loading screen: shows its texts one after another, two seconds each,
// while the bar and the slider creep to full, then opens the main menu. It
// starts by itself once the player has accepted the consent question, and
// otherwise waits for StartDisclaimer.
class AssetsLoadingScript : public Behaviour {
 public:
  static constexpr const char* kConsentKey = "ConsentAccepted";
  static constexpr int kMainMenuScene = 1;

  std::vector<std::string> Instructions;
  Ref<Text> ShowText;
  int32_t i = 0;
  Ref<Image> FillBar;
  float incrementvalue = 0.0f;
  Ref<Slider> car;

  void Start() override;
  void StartDisclaimer();
  void StartLoading();
  void barset();
  void Describe(Describer& d) override;

 private:
  Coroutine Start_Disclaimer();
  Coroutine waitforchange();
};

// The start-up scene's second behaviour; the move to the menu is the loading
// sequence's alone.
class TaptoPlayScript : public Behaviour {
 public:
  void Start() override {}
  void LoadMenuScene() {}
  void Describe(Describer& d) override;
};

}  // namespace ironshift
