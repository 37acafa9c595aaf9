#pragma once

#include <cstdint>
#include <string>

namespace ironshift {

// The daily bonus's stored keys and their plain reads and writes.
class Constants {
 public:
  static inline const std::string DAILY_BONUS_DONT_SHOW_AGAIN = "DAILY_BONUS_DONT_SHOW_AGAIN";
  static inline const std::string DAILY_BONUS_NUMBER = "DAILY_BONUS_NUMBER_";
  static inline const std::string DAILY_BONUS_LAST_TIME = "DAILY_BONUS_LAST_TIME_";

  // The due gate: 1 a bonus may be offered, 0 the last one was claimed and the next is not due.
  static void SetDailyBonusDontShowAgain(int32_t value);
  static int32_t GetDailyBonusDontShowAgain();
  // The zero-based index of the next entry of the row.
  static void SetDailyBonusNumber(int32_t value);
  static int32_t GetDailyBonusNumber();
  // The last claim, in the stored-time form; empty when absent.
  static void SetDailyBonusLastTime(const std::string& value);
  static std::string GetDailyBonusLastTime();
};

}  // namespace ironshift
