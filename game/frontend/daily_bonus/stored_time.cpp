/*
 * Converts clock readings to ticks, and ticks to and from the decimal text kept in the settings.
 * Write packs universal ticks into the low 62 bits and marks the kind; Read undoes this and adds
 * the offset for that instant, so its result can be subtracted directly from LocalNowTicks.
 */
#include "game/frontend/daily_bonus/stored_time.h"

#include <charconv>
#include <chrono>

namespace ironshift {
namespace {

constexpr uint64_t kKindLocal = uint64_t{1} << 63;
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr int64_t kTwo62 = int64_t{1} << 62;
// About 290 years either side of 1970 fit a clock reading in nanoseconds.
constexpr int64_t kClockSpan = INT64_MAX / 100 - 1;

std::chrono::minutes OffsetAtTicks(int64_t utcTicks) {
  const int64_t sinceEpoch = utcTicks - StoredTime::kUnixEpoch;
  // Beyond this span the multiplication by 100 below would overflow, so the offset is taken
  // without a date.
  if (sinceEpoch < -kClockSpan || sinceEpoch > kClockSpan) return LocalClock::UtcOffset();
  const auto at = LocalClock::TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::nanoseconds(sinceEpoch * 100)));
  return LocalClock::UtcOffsetAt(at);
}

}  // namespace

int64_t StoredTime::Ticks(LocalClock::TimePoint t) {
  // One second is 1,000,000,000 ns and gives 10,000,000 ticks.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return kUnixEpoch + ns / 100;
}

int64_t StoredTime::LocalNowTicks() { return Ticks(LocalClock::LocalNow()); }

std::string StoredTime::Write(int64_t utcTicks) {
  // Before the year 1 in universal time (a local midnight of 0001-01-01 east
  // of Greenwich) wraps into the top of the 62 bits, as readers expect.
  const int64_t kept = utcTicks < 0 ? kTwo62 + utcTicks : utcTicks;
  // Bit 63 is the sign bit, so the written text is a negative number.
  const uint64_t bits = (static_cast<uint64_t>(kept) & kTicksMask) | kKindLocal;
  return std::to_string(static_cast<int64_t>(bits));
}

std::string StoredTime::WriteNow() { return Write(Ticks(LocalClock::UtcNow())); }

std::optional<int64_t> StoredTime::Read(std::string_view text) {
  int64_t stored = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, stored);
  // The number must fill the whole text: trailing characters or a value too large for 64 bits give
  // nothing.
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  const uint64_t bits = static_cast<uint64_t>(stored);
  int64_t local = 0;
  if (bits & kKindLocal) {
    int64_t utc = static_cast<int64_t>(bits & kTicksMask);
    // Undoes the wrap made in Write: one tick before the year 1 is stored as 2^62 - 1 and becomes
    // -1 again.
    if (utc > kTwo62 - kTicksPerDay) utc -= kTwo62;
    local = utc + OffsetAtTicks(utc).count() * 60 * kTicksPerSecond;
  } else {
    // Without bit 63 the ticks are taken as local already, and no offset is added.
    local = static_cast<int64_t>(bits & kTicksMask);
  }
  if (local < 0 || local > kMaxTicks) return std::nullopt;
  return local;
}

}  // namespace ironshift
