/*
 * Decides whether a bonus is due, shows the row with one live entry, and pays an entry out.
 * StartTheProcess reads the gate, the claim time and the age measured by TimeManagement, sets
 * currentBonus and hands over to DelayedDailyBonus, which arranges the row and opens the panel.
 * GiveBonus pays and then writes the gate and the claim data that later checks read. With a claim
 * time stored, a TimeManagement must exist by the time the first wait ends.
 */
#include "game/frontend/daily_bonus/daily_bonus.h"

#include <string>

#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/storage/settings_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/audio/sound_manager.h"
#include "game/frontend/daily_bonus/constants.h"
#include "game/frontend/daily_bonus/stored_time.h"
#include "game/frontend/daily_bonus/time_management.h"
#include "game/frontend/main_menu/main_menu.h"
#include "game/session/preferences.h"

namespace ironshift {

void DailyBonus::Bonus::Describe(Describer& d) {
  d.Field("bonusType", bonusType);
  d.Field("integer", integer);
  d.Field("bonusButton", bonusButton);
}

void DailyBonus::Start() { StartCoroutine(StartTheProcess()); }

Coroutine DailyBonus::StartTheProcess() {
  co_await WaitForSeconds{1.0f};
  // GiveBonus closes this gate, and TimeManagement opens it again when it measures at least one
  // whole day since the claim.
  if (Constants::GetDailyBonusDontShowAgain() != 1) co_return;
  // Without a claim time the row begins at entry 0, whatever index is stored.
  if (!SettingsStore::HasKey(Constants::DAILY_BONUS_LAST_TIME)) {
    currentBonus = 0;
    StartCoroutine(DelayedDailyBonus());
    co_return;
  }
  const int32_t days = Require(TimeManagement::instance.get(), "no TimeManagement in the run")->bonusTimeDifference.Days();
  // A claim 30 hours old gives 1 day and offers the stored entry; one 50 hours old gives 2 days
  // and restarts the row. Zero or negative days offer nothing.
  if (days >= 1 && days < 2) {
    currentBonus = Constants::GetDailyBonusNumber();
    StartCoroutine(DelayedDailyBonus());
  } else if (days >= 2) {
    ResetDailyBonus();
  }
}

// Clears the claim and runs the check again, which waits its second once more, finds no claim time
// and offers entry 0. It is reached only with the gate at 1, so the second pass is not turned away
// there.
void DailyBonus::ResetDailyBonus() {
  Constants::SetDailyBonusNumber(0);
  SettingsStore::DeleteKey(Constants::DAILY_BONUS_LAST_TIME);
  StartCoroutine(StartTheProcess());
}

// Works on currentBonus, so the caller sets it before starting this coroutine.
Coroutine DailyBonus::DelayedDailyBonus() {
  co_await NextFrame{};
  // A stored index past the row (an edited store) offers nothing.
  if (currentBonus < 0 || currentBonus >= static_cast<int32_t>(dailyBonuses.size())) {
    Log::InfoF("daily bonus: entry ", currentBonus, " is not in the row of ", dailyBonuses.size());
    co_return;
  }
  // An unset showAfter does not hold the panel back.
  co_await WaitUntil{[this] { return !showAfter || !showAfter->activeSelf(); }};
  ArrangeCurrentBonus();
  Require(dailyBonusUIObject.get(), "DailyBonus has no panel")->SetActive(true);
}

void DailyBonus::SetupBonus(int32_t bonusNumber) {
  currentBonus = bonusNumber;
  StartCoroutine(DelayedDailyBonus());
}

void DailyBonus::ArrangeCurrentBonus() {
  for (int32_t i = 0; i < static_cast<int32_t>(dailyBonuses.size()); ++i) {
    Button* button = Require(dailyBonuses[static_cast<std::size_t>(i)].bonusButton.get(), "a bonus entry has no button");
    const bool current = i == currentBonus;
    button->interactable = current;
    SetColor(i, current ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.67f));
    if (current) {
      Transform* rect = button->transform();
      // Ends a pulse left by an earlier call, so that two tweens do not drive the same scale.
      Tweens::Kill(rect);
      Tweens::Scale(rect, kPulseScale, 1.0f).SetLoops(-1, LoopType::Yoyo);
    }
  }
}

void DailyBonus::SetColor(int32_t index, Color color) {
  Button* button = Require(dailyBonuses.at(static_cast<std::size_t>(index)).bonusButton.get(), "a bonus entry has no button");
  if (Image* own = button->GetComponent<Image>()) own->color = color;
  for (Image* image : button->GetComponentsInChildren<Image>(true)) image->color = color;
}

void DailyBonus::GiveBonus(int32_t bonusID) {
  // bonusID is the zero-based place in the row. Outside it, nothing is paid and no setting
  // changes.
  if (bonusID < 0 || bonusID >= static_cast<int32_t>(dailyBonuses.size())) {
    Log::ErrorF("daily bonus: no entry ", bonusID, " in the row of ", dailyBonuses.size());
    return;
  }
  const Bonus& entry = dailyBonuses[static_cast<std::size_t>(bonusID)];
  if (entry.bonusType == BonusType::Coins) {
    Preferences& progress = Preferences::Instance();
    // The sum saturates, so a very large total stays at the limit instead of wrapping round.
    progress.SetCoins(Mathf::SaturatingAdd(progress.Coins(), entry.integer));
    if (MainMenu* menu = MainMenu::mainMenu.get()) menu->ShowCoins();
  } else {
    // The key is built from the robot's number, so 3 sets Vehicle3 to 1.
    SettingsStore::SetInt("Vehicle" + std::to_string(entry.integer), 1);
  }
  // The reward is heard as it is paid.
  if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->dingSoundEffect();
  if (Button* button = entry.bonusButton.get()) button->interactable = false;
  Constants::SetDailyBonusDontShowAgain(0);
  Constants::SetDailyBonusLastTime(StoredTime::WriteNow());
  if (bonusID + 1 < static_cast<int32_t>(dailyBonuses.size()))
    Constants::SetDailyBonusNumber(bonusID + 1);
  else
    SettingsStore::DeleteKey(Constants::DAILY_BONUS_LAST_TIME);
  Require(dailyBonusUIObject.get(), "DailyBonus has no panel")->SetActive(false);
  // One save after all the changes, so that the gate and the claim data are written out together.
  SettingsStore::Save();
}

void DailyBonus::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("dailyBonusUIObject", dailyBonusUIObject);
  d.Field("dailyBonuses", dailyBonuses);
  d.Field("showAfter", showAfter);
  d.Field("currentBonus", currentBonus);
  d.Operation("GiveBonus", &DailyBonus::GiveBonus);
}

}  // namespace ironshift
