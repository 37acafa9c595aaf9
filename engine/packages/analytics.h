#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ironshift {

// Design events: one JSON line each, appended to analytics.jsonl in the data
// directory the app gives, and kept in memory (the last few hundred) for
// tests and the debug overlay. Main thread only.
class Analytics {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  // Empty: memory only.
  static void SetDirectory(std::string directory);
  static const std::string& directory();

  // Off: events are dropped, neither written nor kept (the player said no
  // to recording). On by default.
  static void SetEnabled(bool enabled);
  static bool enabled();

  static void DesignEvent(std::string_view name);
  static void DesignEvent(std::string_view name, float value);

  // The lines written, oldest first.
  static std::vector<std::string> RecordedLines();
  static void ClearRecorded();
};

}  // namespace ironshift
