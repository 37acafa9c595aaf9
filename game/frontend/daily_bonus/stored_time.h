#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/local_clock.h"

namespace ironshift {

// Instants as the daily bonus keeps them: 100-nanosecond ticks since
// 0001-01-01 00:00:00, in a signed 64-bit number whose top two bits say the
// kind. The game writes the local kind (bit 63 set): the ticks are the
// universal time, and a reading adds the UTC offset of that instant back, so
// what comes out is a local wall-clock time.
struct StoredTime {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 864'000'000'000;
  static constexpr int64_t kUnixEpoch = 621'355'968'000'000'000;  // 1970-01-01 in ticks
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // the last tick of 9999

  // Ticks of a clock reading (universal or wall-clock alike).
  static int64_t Ticks(LocalClock::TimePoint t);
  // The local wall clock now, in ticks.
  static int64_t LocalNowTicks();

  // The decimal text for the instant given by its universal time.
  static std::string Write(int64_t utcTicks);
  static std::string WriteNow();
  // The local wall-clock ticks of a stored text; nothing when it is not a
  // signed 64-bit decimal or names no time between the years 1 and 9999.
  static std::optional<int64_t> Read(std::string_view text);
};

}  // namespace ironshift
