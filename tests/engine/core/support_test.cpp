/*
 * Checks three separate helpers: the seeded random generator, the local clock that can be set by
 * hand, and the rotating log file. All three are used through static functions, so their state
 * carries over from test to test. The tests therefore seed the generator themselves, clear the
 * clock and turn the echo to stderr back on when done.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace ironshift {
namespace {

TEST(RandomTest, RangesKeepTheirEnds) {
  Random::InitState(42);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    // The integer range leaves out its upper end, so only 3, 4 and 5 can come up, and 2000 draws
    // without a 3 are practically impossible.
    sawMin |= v == 3;
    float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  // The width of this range is 2^32 - 1, too large for a signed 32-bit int.
  int wide = Random::Range(INT32_MIN, INT32_MAX);
  EXPECT_LT(wide, INT32_MAX);
  Random::InitState(7);
  int a = Random::Range(0, 1000);
  Random::InitState(7);
  EXPECT_EQ(Random::Range(0, 1000), a);
}

TEST(LocalClockTest, SetAdvanceAndIso8601) {
  LocalClock::TimePoint utc;
  std::chrono::minutes offset;
  ASSERT_TRUE(LocalClock::ParseIso8601("2026-12-24T08:30:00+01:00", utc, offset));
  EXPECT_EQ(offset.count(), 60);
  EXPECT_EQ(LocalClock::FormatIso8601(utc, offset), "2026-12-24T08:30:00+01:00");
  // 08:30 at an offset of +01:00 is 07:30 UTC, and an offset of zero is written as Z.
  EXPECT_EQ(LocalClock::FormatIso8601(utc, std::chrono::minutes(0)), "2026-12-24T07:30:00Z");
  LocalClock::Set(utc, offset);
  LocalClock::Advance(std::chrono::hours(20));
  EXPECT_EQ(LocalClock::FormatIso8601(LocalClock::UtcNow(), LocalClock::UtcOffset()), "2026-12-25T04:30:00+01:00");
  LocalClock::Clear();
  EXPECT_FALSE(LocalClock::IsSet());
  // These fail for a month of 13, no date at all, an offset without minutes and text after the
  // end.
  for (const char* bad : {"2026-13-01T00:00:00Z", "yesterday", "2026-12-24T08:30:00+01", "2026-12-24T08:30:00Zjunk"})
    EXPECT_FALSE(LocalClock::ParseIso8601(bad, utc, offset)) << bad;
}

// The clock counts nanoseconds in 64 bits; a move past that range once
// overflowed (in the multiplication or in the addition).
TEST(LocalClockTest, AMoveOutOfTheClocksRangeIsRefusedAndLeavesItWhereItWas) {
  LocalClock::TimePoint utc;
  std::chrono::minutes offset;
  ASSERT_TRUE(LocalClock::ParseIso8601("2026-12-24T08:30:00Z", utc, offset));
  LocalClock::Set(utc, offset);
  // 64 bits of nanoseconds hold about 2,562,047 hours, or 292 years, either way from 1970. Ten
  // million hours do not fit at all, 2,562,047 fit alone but not on top of 2026, and -5,000,000
  // fall below the lower end.
  for (int64_t hours : {int64_t{10000000}, int64_t{2562047}, int64_t{-5000000}}) {
    EXPECT_FALSE(LocalClock::Advance(std::chrono::hours(hours))) << hours;
    EXPECT_EQ(LocalClock::UtcNow(), utc) << hours;
  }
  // 200 years of 365 days skip the leap days, so the clock lands some weeks before 24 December but
  // still in 2226.
  EXPECT_TRUE(LocalClock::Advance(std::chrono::hours(24 * 365 * 200)));
  EXPECT_EQ(LocalClock::FormatIso8601(LocalClock::UtcNow(), offset).substr(0, 4), "2226");
  LocalClock::Clear();
}

// Past a megabyte the log moves aside to ironshift.log.1 and starts again,
// so a long session cannot fill the disk.
TEST(LogTest, TheLogFileIsRotatedPastAMegabyte) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X characters in place, so it needs a writable string, and dir is taken
  // from it only afterwards.
  std::string pattern = (fs::temp_directory_path() / "log-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  Log::SetEchoToStderr(false);
  ASSERT_TRUE(Log::OpenFile(dir.string()));
  const std::string line(1000, 'x');
  // 2.5 million characters pass the limit of 1,048,576 bytes twice. The 2000 bytes allowed on top
  // below leave room for the line that crosses it.
  for (int i = 0; i < 2500; ++i) Log::Info(line);
  Log::CloseFile();
  Log::SetEchoToStderr(true);
  EXPECT_TRUE(fs::exists(dir / "ironshift.log.1"));
  EXPECT_LE(fs::file_size(dir / "ironshift.log.1"), (1u << 20) + 2000);
  EXPECT_LE(fs::file_size(dir / "ironshift.log"), (1u << 20) + 2000);
  EXPECT_GT(fs::file_size(dir / "ironshift.log"), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ironshift
