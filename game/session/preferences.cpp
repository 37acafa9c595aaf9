/*
 * Keeps progress in memory and mirrors six values to the settings store. The first Instance() call
 * builds the object, whose constructor loads the store; from then on the getters read memory
 * alone, and each setter here changes its field and saves all six.
 */
#include "game/session/preferences.h"

#include "engine/storage/settings_store.h"

namespace ironshift {

Preferences* Preferences::_instance = nullptr;

Preferences& Preferences::Instance() {
  if (!_instance) _instance = new Preferences();  // lives until the process ends
  return *_instance;
}

// Deleting null does nothing, so this also works before first use. References taken from
// Instance() earlier must not be used afterwards.
void Preferences::ForgetForTests() {
  delete _instance;
  _instance = nullptr;
}

Preferences::Preferences() {
  _level = 1;
  _level2 = 1;
  _rateUs = 1;
  Load();
}

// Each key has its own default, so an empty store gives level 1 on both tracks and 0 coins.
// _welcome is not touched, so it also survives Reset().
void Preferences::Load() {
  _level = SettingsStore::GetInt("level", 1);
  _level2 = SettingsStore::GetInt("level2", 1);
  _coins = SettingsStore::GetInt("coins", 0);
  _rateUs = SettingsStore::GetInt("rateUs", 1);
  _isRate = SettingsStore::GetInt("israte", 0);
  _score = SettingsStore::GetInt("score", 0);
}

// The keys must match those in Load().
void Preferences::Save() {
  SettingsStore::SetInt("level", _level);
  SettingsStore::SetInt("level2", _level2);
  SettingsStore::SetInt("coins", _coins);
  SettingsStore::SetInt("rateUs", _rateUs);
  SettingsStore::SetInt("israte", _isRate);
  SettingsStore::SetInt("score", _score);
  SettingsStore::Save();
}

void Preferences::SetLevel(int32_t v) {
  _level = v;
  Save();
}
void Preferences::SetLevel2(int32_t v) {
  _level2 = v;
  Save();
}
void Preferences::SetCoins(int32_t v) {
  _coins = v;
  Save();
}
void Preferences::SetRateUs(int32_t v) {
  _rateUs = v;
  Save();
}
void Preferences::SetisRate(int32_t v) {
  _isRate = v;
  Save();
}
void Preferences::SetScore(int32_t v) {
  _score = v;
  Save();
}

// Load() has to follow the deletion: with the old values still in memory, the next setter would
// write them all back.
void Preferences::Reset() {
  SettingsStore::DeleteAll();
  SettingsStore::Save();
  Load();
}

void Preferences::Describe(Describer& d) {
  d.Property("Level", &Preferences::Level, &Preferences::SetLevel);
  d.Property("Level2", &Preferences::Level2, &Preferences::SetLevel2);
  d.Property("Coins", &Preferences::Coins, &Preferences::SetCoins);
  d.Property("RateUs", &Preferences::RateUs, &Preferences::SetRateUs);
  d.Property("isRate", &Preferences::isRate, &Preferences::SetisRate);
  d.Property("Score", &Preferences::Score, &Preferences::SetScore);
  d.Property("WelcomeBonus", &Preferences::WelcomeBonus, &Preferences::SetWelcomeBonus);
  d.Operation("Reset", &Preferences::Reset);
}

}  // namespace ironshift
