#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ironshift {

// The local wall clock with its offset from UTC. Tests and scripts set or move
// it; otherwise it reads the system clock and time zone.
class LocalClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint UtcNow();
  // The local time zone's offset from UTC at this moment.
  static std::chrono::minutes UtcOffset();
  // The offset in force at that instant (summer time and all); the fixed
  // offset while the clock is set.
  static std::chrono::minutes UtcOffsetAt(TimePoint utc);
  // UtcNow() + UtcOffset(): the wall-clock reading.
  static TimePoint LocalNow();

  // Fixes the clock at utc with the given offset until moved or cleared.
  static void Set(TimePoint utc, std::chrono::minutes offset);
  // Moves the clock (fixing it at the present reading first if not yet fixed).
  // False, with the clock unmoved, when the result would leave the range the
  // clock can count.
  static bool Advance(std::chrono::seconds by);
  static void Clear();
  static bool IsSet();

  // "2026-12-24T08:30:00+01:00" and back; Z or an offset, seconds optional.
  static std::string FormatIso8601(TimePoint utc, std::chrono::minutes offset);
  static bool ParseIso8601(std::string_view text, TimePoint& utc, std::chrono::minutes& offset);
};

}  // namespace ironshift
