#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/local_clock.h"
#include "game/frontend/daily_bonus/stored_time.h"

namespace ironshift {
namespace {

using namespace std::chrono;

class StoredTimeTest : public ::testing::Test {
 protected:
  ~StoredTimeTest() override { LocalClock::Clear(); }
};

// 2024-01-01 00:00:00 in ticks, and its stored form (bit 63 set over the ticks).
constexpr int64_t kNewYear2024 = 638'396'640'000'000'000;
constexpr const char* kNewYear2024Stored = "-8584975396854775808";

TEST_F(StoredTimeTest, WritesTheLocalKindAndReadsBackTheWallClock) {
  const auto utc = sys_days(year(2024) / 1 / 1);
  EXPECT_EQ(StoredTime::Ticks(utc), kNewYear2024);
  EXPECT_EQ(StoredTime::Write(kNewYear2024), kNewYear2024Stored);

  // Read in a zone two hours east: the universal midnight is 02:00 there.
  LocalClock::Set(utc, minutes(120));
  EXPECT_EQ(StoredTime::Read(kNewYear2024Stored), kNewYear2024 + 2 * 3600 * StoredTime::kTicksPerSecond);
  LocalClock::Set(utc, minutes(0));
  EXPECT_EQ(StoredTime::Read(StoredTime::WriteNow()), kNewYear2024);

  // A local midnight of the year 1 east of Greenwich is before the year 1 in
  // universal time: it wraps into the top of the 62 bits and reads back.
  LocalClock::Set(utc, minutes(60));
  const int64_t hour = 3600 * StoredTime::kTicksPerSecond;
  EXPECT_EQ(StoredTime::Read(StoredTime::Write(-hour)), 0);
}

TEST_F(StoredTimeTest, AValueWithBit63ClearIsAPlainTickCount) {
  LocalClock::Set(sys_days(year(2024) / 1 / 1), minutes(120));
  EXPECT_EQ(StoredTime::Read("638396640000000000"), kNewYear2024);
  // The universal kind (bit 62) reads as the same plain count.
  EXPECT_EQ(StoredTime::Read(std::to_string(kNewYear2024 | (int64_t{1} << 62))), kNewYear2024);
}

TEST_F(StoredTimeTest, TextsThatNameNoTimeReadAsNothing) {
  for (const char* bad : {"", "abc", " 638396640000000000", "638396640000000000 ", "+638396640000000000",
                          "99999999999999999999", "-99999999999999999999", "12.5", "0x10",
                          // Past the year 9999, of either kind.
                          "3155378976000000000", "-6067993060854775808"})
    EXPECT_EQ(StoredTime::Read(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ironshift
