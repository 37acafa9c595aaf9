/*
 * Publishes the front end's static state by name and applies stored choices at the start of a run.
 * Each RegisterGlobal call pairs a name with a callback that fills in a Describer, which gives
 * statics the same description that objects give through their own Describe. Fields name the
 * static variable itself, while properties go through functions, with a setter only where one is
 * passed.
 */
#include "game/frontend/frontend_globals.h"

#include "engine/audio/audio_source.h"
#include "engine/core/describe.h"
#include "engine/packages/analytics.h"
#include "engine/render/light.h"
#include "game/frontend/consent/consent_panel.h"
#include "game/frontend/daily_bonus/constants.h"
#include "game/frontend/daily_bonus/time_management.h"
#include "game/frontend/main_menu/main_menu.h"
#include "game/frontend/settings/graphics_settings.h"

namespace ironshift {

void RegisterFrontendGlobals() {
  RegisterGlobal("MainMenu", [](Describer& d) { d.Field("mainMenu", MainMenu::mainMenu); });
  RegisterGlobal("TimeManagement", [](Describer& d) { d.Field("instance", TimeManagement::instance); });
  // The three key names have getters only. The values behind them also have setters, which go
  // straight to the settings store, so a change made here is what the daily bonus reads next.
  RegisterGlobal("Constants", [](Describer& d) {
    d.Property<std::string>("DAILY_BONUS_DONT_SHOW_AGAIN", [] { return Constants::DAILY_BONUS_DONT_SHOW_AGAIN; });
    d.Property<std::string>("DAILY_BONUS_NUMBER", [] { return Constants::DAILY_BONUS_NUMBER; });
    d.Property<std::string>("DAILY_BONUS_LAST_TIME", [] { return Constants::DAILY_BONUS_LAST_TIME; });
    d.Property<int32_t>("DailyBonusDontShowAgain", &Constants::GetDailyBonusDontShowAgain,
                        &Constants::SetDailyBonusDontShowAgain);
    d.Property<int32_t>("DailyBonusNumber", &Constants::GetDailyBonusNumber, &Constants::SetDailyBonusNumber);
    // The lambda adapts a setter that takes its string by const reference to one that takes it by
    // value.
    d.Property<std::string>("DailyBonusLastTime", &Constants::GetDailyBonusLastTime,
                            [](std::string v) { Constants::SetDailyBonusLastTime(v); });
  });
  // What the front end switches for the whole run, so scripts can see it.
  RegisterGlobal("Analytics", [](Describer& d) {
    // Both entries have getters only, so this global reports the recording state without offering
    // a way to switch it.
    d.Property<bool>("enabled", [] { return Analytics::enabled(); });
    d.Property<int32_t>("recorded", [] { return static_cast<int32_t>(Analytics::RecordedLines().size()); });
  });
  RegisterGlobal("QualitySettings", [](Describer& d) {
    d.Field("shadows", QualitySettings::shadows);
    d.Field("fog", QualitySettings::fog);
  });
  RegisterGlobal("AudioListener", [](Describer& d) {
    d.Property<bool>("pause", [] { return AudioListener::pause(); }, [](bool on) { AudioListener::SetPause(on); });
    d.Property<float>("volume", [] { return AudioListener::volume(); }, [](float v) { AudioListener::SetVolume(v); });
  });
}

void ApplySavedChoices() {
  // ConsentPanel's Start applies the answer as well, but only in a scene that holds the panel;
  // this call covers the others.
  ConsentPanel::ApplyStoredAnswer();
  GraphicsSettings::ApplyStoredQuality();
}

}  // namespace ironshift
