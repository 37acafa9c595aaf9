/*
 * Plays the loading sequence on two independent timers. After a one-second pause StartLoading
 * resets the bar and the slider, works out their step and starts both: waitforchange steps through
 * the texts and opens the menu, while barset advances the bar and slider ten times a second. The
 * bar never triggers the scene change, so a change to one timer's pace has to be matched in the
 * other.
 */
#include "game/frontend/loading/assets_loading_script.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/storage/settings_store.h"

namespace ironshift {

void AssetsLoadingScript::Start() {
  if (SettingsStore::GetInt(kConsentKey, 0) == 1) StartCoroutine(Start_Disclaimer());
}

void AssetsLoadingScript::StartDisclaimer() { StartCoroutine(Start_Disclaimer()); }

Coroutine AssetsLoadingScript::Start_Disclaimer() {
  co_await WaitForSeconds{1.0f};
  StartLoading();
}

void AssetsLoadingScript::StartLoading() {
  FillBar->SetFillAmount(0.0f);
  car->SetValue(0.0f);
  // N × 20 ticks fill the bar; an empty list (which no scene gives) still
  // reaches the menu rather than dividing by zero.
  const int32_t ticks = std::max<int32_t>(1, static_cast<int32_t>(Instructions.size()) * 20);
  // Five texts give 100 ticks of 0.01, and at 0.1 seconds a tick the bar is full after about 10
  // seconds.
  incrementvalue = 1.0f / static_cast<float>(ticks);
  StartCoroutine(waitforchange());
  InvokeRepeating("barset", 0.1f, 0.1f);
}

Coroutine AssetsLoadingScript::waitforchange() {
  const auto count = static_cast<int32_t>(Instructions.size());
  while (true) {
    if (i < count) ShowText->text = Instructions[static_cast<std::size_t>(i++)];
    co_await WaitForSeconds{2.0f};
    // i has already moved past the text on show, so this asks whether another follows. The last
    // text gets a second wait: five texts take 5 × 2 + 2 = 12 seconds, which leaves the bar full
    // for about two seconds before the menu.
    if (i < count) continue;
    co_await WaitForSeconds{2.0f};
    SceneManager::LoadScene(kMainMenuScene);
    co_return;
  }
}

// StartLoading names this method in a string, so a rename has to change that string too.
void AssetsLoadingScript::barset() {
  const float v = car->value();
  car->SetValue(v + incrementvalue);
  FillBar->SetFillAmount(FillBar->fillAmount() + incrementvalue);
}

void AssetsLoadingScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Instructions", Instructions);
  d.Field("ShowText", ShowText);
  d.Field("i", i);
  d.Field("FillBar", FillBar);
  d.Field("incrementvalue", incrementvalue);
  d.Field("car", car);
  d.Operation("StartDisclaimer", &AssetsLoadingScript::StartDisclaimer);
  d.Operation("StartLoading", &AssetsLoadingScript::StartLoading);
  d.Operation("barset", &AssetsLoadingScript::barset);
}

void TaptoPlayScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Operation("LoadMenuScene", &TaptoPlayScript::LoadMenuScene);
}

}  // namespace ironshift
