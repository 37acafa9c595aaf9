/*
 * Tells the time from the system clock, or from a fixed reading kept in one shared, mutex-guarded
 * state. While that state is marked as set, its instant and offset answer the time and offset
 * queries; Set and Advance turn this on and Clear turns it off. The ISO 8601 functions convert
 * between text and a UTC instant with an offset in minutes, and parsing asks the clock for the
 * offset when the text names no zone.
 */
#include "engine/core/local_clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace ironshift {
namespace {
// utc and offset count only while set is true; Clear leaves their old values behind.
struct ClockState {
  std::mutex mutex;
  bool set = false;
  LocalClock::TimePoint utc;
  std::chrono::minutes offset{0};
};
ClockState& State() {
  static ClockState state;
  return state;
}

// tm_gmtoff is in seconds east of UTC, so zones east of it give a positive result. The cast drops
// any part of a minute.
std::chrono::minutes SystemOffset(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::seconds(local.tm_gmtoff));
}

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last.
  // 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years too.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

LocalClock::TimePoint LocalClock::UtcNow() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  return s.set ? s.utc : std::chrono::system_clock::now();
}

std::chrono::minutes LocalClock::UtcOffset() {
  ClockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (s.set) return s.offset;
  }
  return SystemOffset(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

std::chrono::minutes LocalClock::UtcOffsetAt(TimePoint utc) {
  ClockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (s.set) return s.offset;
  }
  return SystemOffset(std::chrono::system_clock::to_time_t(utc));
}

// Takes no lock itself: both calls lock the mutex, and std::mutex is not recursive.
LocalClock::TimePoint LocalClock::LocalNow() { return UtcNow() + UtcOffset(); }

void LocalClock::Set(TimePoint utc, std::chrono::minutes offset) {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  s.set = true;
  s.utc = utc;
  s.offset = offset;
}

bool LocalClock::Advance(std::chrono::seconds by) {
  using Ticks = TimePoint::duration;
  constexpr auto kTicksPerSecond = std::chrono::duration_cast<Ticks>(std::chrono::seconds(1)).count();
  Ticks::rep step = 0;
  // Both overflow checks come before any write to the state, so a false return leaves the clock as
  // it was, set or not.
  if (__builtin_mul_overflow(by.count(), kTicksPerSecond, &step)) return false;
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  const TimePoint from = s.set ? s.utc : std::chrono::system_clock::now();
  Ticks::rep to = 0;
  if (__builtin_add_overflow(from.time_since_epoch().count(), step, &to)) return false;
  // The offset is taken only when the clock first becomes fixed; later moves keep it, even across
  // a summer time change.
  if (!s.set) {
    s.offset = SystemOffset(std::chrono::system_clock::to_time_t(from));
    s.set = true;
  }
  s.utc = TimePoint(Ticks(to));
  return true;
}

void LocalClock::Clear() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  s.set = false;
}

bool LocalClock::IsSet() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  return s.set;
}

std::string LocalClock::FormatIso8601(TimePoint utc, std::chrono::minutes offset) {
  using namespace std::chrono;
  // floor rounds towards the past, so half a second before 1970 shows as 23:59:59 and not as
  // midnight.
  auto local = floor<seconds>(utc + offset);
  auto days = floor<std::chrono::days>(local);
  year_month_day ymd{days};
  hh_mm_ss hms{local - days};
  int off = static_cast<int>(offset.count());
  char buf[64];
  if (off == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
  } else {
    // The sign is printed apart from the digits, as both / and % would carry it: -90 gives a = 90
    // and "-01:30".
    int a = off < 0 ? -off : off;
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), off < 0 ? '-' : '+', a / 60, a % 60);
  }
  return buf;
}

bool LocalClock::ParseIso8601(std::string_view text, TimePoint& utc, std::chrono::minutes& offset) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::string str(text);
  int consumed = 0;
  // %n stores the length read but is not counted in the result, hence five.
  if (std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &consumed) != 5) return false;
  std::size_t pos = static_cast<std::size_t>(consumed);
  if (pos < str.size() && str[pos] == ':') {
    int n = 0;
    if (std::sscanf(str.c_str() + pos, ":%2d%n", &s, &n) != 1) return false;
    pos += static_cast<std::size_t>(n);
  }
  int offMinutes = 0;
  if (pos < str.size() && str[pos] == 'Z') {
    ++pos;
  } else if (pos < str.size() && (str[pos] == '+' || str[pos] == '-')) {
    int oh = 0, om = 0, n = 0;
    if (std::sscanf(str.c_str() + pos + 1, "%2d:%2d%n", &oh, &om, &n) != 2) return false;
    // "-05:30" gives (5 * 60 + 30) * -1 = -330.
    offMinutes = (oh * 60 + om) * (str[pos] == '-' ? -1 : 1);
    pos += 1 + static_cast<std::size_t>(n);
  } else if (pos == str.size()) {
    // No zone: the time is local in the present zone.
    offMinutes = static_cast<int>(UtcOffset().count());
  }
  // Leftover text, such as a fraction of a second, refuses the whole string.
  if (pos != str.size()) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // The fields are local time, so the offset is subtracted: 08:30 at +01:00 is 30600 - 3600 =
  // 27000 seconds, 07:30 UTC. The outputs are written only after this, so a refused text leaves
  // them untouched.
  int64_t secs = days * 86400 + h * 3600 + mi * 60 + s - offMinutes * 60;
  utc = TimePoint(std::chrono::seconds(secs));
  offset = std::chrono::minutes(offMinutes);
  return true;
}

}  // namespace ironshift
