#include "game/frontend/frontend_globals.h"

#include "engine/core/describe.h"
#include "game/frontend/consent/consent_panel.h"
#include "game/frontend/daily_bonus/constants.h"
#include "game/frontend/daily_bonus/time_management.h"
#include "game/frontend/main_menu/main_menu.h"
#include "game/frontend/settings/graphics_settings.h"

namespace ironshift {

void RegisterFrontendGlobals() {
  RegisterGlobal("MainMenu", [](Describer& d) { d.Field("mainMenu", MainMenu::mainMenu); });
  RegisterGlobal("TimeManagement", [](Describer& d) { d.Field("instance", TimeManagement::instance); });
  RegisterGlobal("Constants", [](Describer& d) {
    d.Property<std::string>("DAILY_BONUS_DONT_SHOW_AGAIN", [] { return Constants::DAILY_BONUS_DONT_SHOW_AGAIN; });
    d.Property<std::string>("DAILY_BONUS_NUMBER", [] { return Constants::DAILY_BONUS_NUMBER; });
    d.Property<std::string>("DAILY_BONUS_LAST_TIME", [] { return Constants::DAILY_BONUS_LAST_TIME; });
    d.Property<int32_t>("DailyBonusDontShowAgain", &Constants::GetDailyBonusDontShowAgain,
                        &Constants::SetDailyBonusDontShowAgain);
    d.Property<int32_t>("DailyBonusNumber", &Constants::GetDailyBonusNumber, &Constants::SetDailyBonusNumber);
    d.Property<std::string>("DailyBonusLastTime", &Constants::GetDailyBonusLastTime,
                            [](std::string v) { Constants::SetDailyBonusLastTime(v); });
  });
}

void ApplySavedChoices() {
  ConsentPanel::ApplyStoredAnswer();
  GraphicsSettings::ApplyStoredQuality();
}

}  // namespace ironshift
