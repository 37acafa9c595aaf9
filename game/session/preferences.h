#pragma once

#include <cstdint>

#include "engine/core/describe.h"

namespace ironshift {

// Saved progress: coins and the highest unlocked level of each numbered track,
// kept in the settings store. Every property change rewrites all six keys and
// flushes the store.
class Preferences {
 public:
  static Preferences& Instance();

  int32_t Level() const { return _level; }
  int32_t Level2() const { return _level2; }
  int32_t Coins() const { return _coins; }
  int32_t RateUs() const { return _rateUs; }
  int32_t isRate() const { return _isRate; }
  int32_t Score() const { return _score; }
  // Neither loaded nor saved: starts at 0 in every run.
  int32_t WelcomeBonus() const { return _welcome; }
  void SetLevel(int32_t v);
  void SetLevel2(int32_t v);
  void SetCoins(int32_t v);
  void SetRateUs(int32_t v);
  void SetisRate(int32_t v);
  void SetScore(int32_t v);
  void SetWelcomeBonus(int32_t v) { _welcome = v; }

  // Deletes every key of the settings store (other screens' keys too), flushes
  // it and loads the defaults back.
  void Reset();

  void Describe(Describer& d);

  // Forgets the store object so the next Instance() loads afresh (tests only:
  // the game never reloads).
  static void ForgetForTests();

  static Preferences* _instance;

 private:
  // The coin pick-up changes the balance directly and saves.
  friend class PowerUps;

  Preferences();
  void Load();
  void Save();

  int32_t _level = 1;
  int32_t _level2 = 1;
  int32_t _coins = 0;
  int32_t _rateUs = 1;
  int32_t _isRate = 0;
  int32_t _score = 0;
  int32_t _welcome = 0;
};

}  // namespace ironshift
