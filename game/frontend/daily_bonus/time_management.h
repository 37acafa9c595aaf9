#pragma once

#include <cstdint>

#include "engine/core/game_object.h"

namespace ironshift {

// A length of time in 100-nanosecond ticks.
struct TimeSpan {
  int64_t Ticks = 0;

  // Whole days, truncated toward zero (negative when the clock went back).
  int32_t Days() const;
  double TotalHours() const;
  void Describe(Describer& d);
};

// Measures how long ago the last daily bonus was claimed. The first one of a
// run is kept across scene loads and its measurement is the one the bonus
// reads; later copies measure and go.
class TimeManagement : public Behaviour {
 public:
  static inline Ref<TimeManagement> instance;

  TimeSpan bonusTimeDifference;

  void Awake() override;
  void GetTheTimeDifference();
  void Describe(Describer& d) override;

 private:
  int64_t currentDate = 0;  // local wall-clock ticks of the measurement
};

}  // namespace ironshift
