/*
 * Reads and writes the daily bonus's three settings, where each getter supplies the value for an
 * absent key and no setter calls Save.
 */
#include "game/frontend/daily_bonus/constants.h"

#include "engine/storage/settings_store.h"

namespace ironshift {

void Constants::SetDailyBonusDontShowAgain(int32_t value) { SettingsStore::SetInt(DAILY_BONUS_DONT_SHOW_AGAIN, value); }
// Defaults to 1, so that a bonus can be offered before any gate value has been stored.
int32_t Constants::GetDailyBonusDontShowAgain() { return SettingsStore::GetInt(DAILY_BONUS_DONT_SHOW_AGAIN, 1); }
void Constants::SetDailyBonusNumber(int32_t value) { SettingsStore::SetInt(DAILY_BONUS_NUMBER, value); }
int32_t Constants::GetDailyBonusNumber() { return SettingsStore::GetInt(DAILY_BONUS_NUMBER, 0); }
void Constants::SetDailyBonusLastTime(const std::string& value) { SettingsStore::SetString(DAILY_BONUS_LAST_TIME, value); }
std::string Constants::GetDailyBonusLastTime() { return SettingsStore::GetString(DAILY_BONUS_LAST_TIME, ""); }

}  // namespace ironshift
