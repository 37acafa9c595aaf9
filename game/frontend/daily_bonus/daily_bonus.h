#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/ui/selectable.h"

namespace ironshift {

IRONSHIFT_ENUM(BonusType, Coins, Robot);

// The main menu's daily bonus: a row of entries, one due at a time. Coming
// back one whole day after a claim makes the next entry due; two days or
// more start the row again.
class DailyBonus : public Behaviour {
 public:
  struct Bonus {
    BonusType bonusType = BonusType::Coins;
    int32_t integer = 0;  // coins, or the robot's number
    Ref<Button> bonusButton;
    void Describe(Describer& d);
  };

  static constexpr float kPulseScale = 1.1f;

  Ref<GameObject> dailyBonusUIObject;
  std::vector<Bonus> dailyBonuses;
  // The panel shows once this one (the welcome panel) is closed, never over it.
  Ref<GameObject> showAfter;

  void Start() override;
  void GiveBonus(int32_t bonusID);
  void Describe(Describer& d) override;

 private:
  void ResetDailyBonus();
  void ArrangeCurrentBonus();
  void SetColor(int32_t index, Color color);
  void SetupBonus(int32_t bonusNumber);
  Coroutine StartTheProcess();
  Coroutine DelayedDailyBonus();

  int32_t currentBonus = 0;
};

}  // namespace ironshift
