/*
 * Works out the time since the stored claim and opens the bonus gate after a whole day. Awake
 * settles which copy is kept and then measures in either case. The span stays in
 * bonusTimeDifference, where DailyBonus reads it through instance, while the gate goes to the
 * settings.
 */
#include "game/frontend/daily_bonus/time_management.h"

#include "engine/core/log.h"
#include "engine/storage/settings_store.h"
#include "game/frontend/daily_bonus/constants.h"
#include "game/frontend/daily_bonus/stored_time.h"

namespace ironshift {

int32_t TimeSpan::Days() const {
  // The part day is dropped: 47 hours give 1, and minus 30 hours give -1.
  const int64_t days = Ticks / StoredTime::kTicksPerDay;
  return static_cast<int32_t>(days > INT32_MAX ? INT32_MAX : days < INT32_MIN ? INT32_MIN : days);
}

double TimeSpan::TotalHours() const {
  return static_cast<double>(Ticks) / static_cast<double>(StoredTime::kTicksPerSecond * 3600);
}

void TimeSpan::Describe(Describer& d) {
  d.Field("Ticks", Ticks);
  d.Property("Days", &TimeSpan::Days);
  d.Property("TotalHours", &TimeSpan::TotalHours);
}

void TimeManagement::Awake() {
  if (!instance) {
    instance = this;
    DontDestroyOnLoad(gameObject());
  } else if (instance.get() != this) {
    Destroy(gameObject());
  }
  // A surplus copy measures into its own field, but the settings it changes are shared with the
  // kept one.
  GetTheTimeDifference();
}

void TimeManagement::GetTheTimeDifference() {
  currentDate = StoredTime::LocalNowTicks();
  // Starting from now makes the difference zero when there is no readable claim.
  int64_t last = currentDate;
  if (SettingsStore::HasKey(Constants::DAILY_BONUS_LAST_TIME)) {
    const std::string text = Constants::GetDailyBonusLastTime();
    if (std::optional<int64_t> read = StoredTime::Read(text)) {
      last = *read;
    } else {
      // A claim time nobody could have written: the row starts again, as if
      // no bonus had ever been claimed.
      Log::InfoF("daily bonus: unreadable claim time '", text, "'; the row starts again");
      // These three writes restore the state that DailyBonus treats as a first visit, so entry 0
      // is offered.
      SettingsStore::DeleteKey(Constants::DAILY_BONUS_LAST_TIME);
      Constants::SetDailyBonusNumber(0);
      Constants::SetDailyBonusDontShowAgain(1);
    }
  }
  // Both readings lie within the years 1 to 9999, so the difference fits.
  bonusTimeDifference.Ticks = currentDate - last;
  // Only ever opens the gate. A clock set back gives zero or negative days and leaves it as it
  // was.
  if (bonusTimeDifference.Days() > 0) Constants::SetDailyBonusDontShowAgain(1);
}

void TimeManagement::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("currentDate", currentDate);
  d.Field("bonusTimeDifference", bonusTimeDifference);
  d.Field("instance", instance);
  d.Operation("GetTheTimeDifference", &TimeManagement::GetTheTimeDifference);
}

}  // namespace ironshift
