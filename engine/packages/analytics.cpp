/*
 * Turns each design event into one JSON line, keeps the newest lines in memory and appends the
 * line to a file when a directory is set. Both DesignEvent overloads end in Record, which shares
 * one State with the setters and takes no lock. A failed write is logged, and callers get no error
 * back.
 */
#include "engine/packages/analytics.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <optional>

#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/value.h"

namespace ironshift {
namespace {

constexpr std::size_t kKeptLines = 256;

struct State {
  std::string directory;
  std::deque<std::string> recorded;
  bool reportedFailure = false;
  bool enabled = true;
};

State& S() {
  static State state;
  return state;
}

void Record(std::string_view name, std::optional<float> value) {
  if (!S().enabled) return;
  std::string line = "{\"type\":\"design\",\"event\":";
  AppendJsonString(line, name);
  // JSON has no NaN or infinity; such a value is left out rather than breaking the line.
  if (value && std::isfinite(*value)) line += ",\"value\":" + FormatFloat(*value);
  line += ",\"time\":";
  AppendJsonString(line, LocalClock::FormatIso8601(LocalClock::UtcNow(), std::chrono::minutes(0)));
  line += ",\"frame\":" + std::to_string(Time::frameCount) + "}";

  State& s = S();
  // Kept before the file is tried, so a failed write does not lose it here. A 257th line pushes
  // out the oldest.
  s.recorded.push_back(line);
  if (s.recorded.size() > kKeptLines) s.recorded.pop_front();
  if (s.directory.empty()) return;
  // Append mode keeps the lines of earlier runs; the directory itself must already exist.
  std::ofstream out(s.directory + "/" + Analytics::kFileName, std::ios::app | std::ios::binary);
  out << line << '\n';
  // The stream buffers, so a full disk may show in the test below only after a flush.
  out.flush();
  if (!out) {
    // Once per directory: a full disk must not fill the log as well.
    if (!s.reportedFailure) Log::ErrorF("analytics: cannot write to ", s.directory, "/", Analytics::kFileName);
    s.reportedFailure = true;
  }
}

}  // namespace

// Drops trailing slashes, so "/data//" becomes "/data"; a lone "/" stays, since an empty string
// would mean memory only.
void Analytics::SetDirectory(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  S().directory = std::move(directory);
  S().reportedFailure = false;
}

const std::string& Analytics::directory() { return S().directory; }

void Analytics::SetEnabled(bool enabled) { S().enabled = enabled; }

bool Analytics::enabled() { return S().enabled; }

void Analytics::DesignEvent(std::string_view name) { Record(name, std::nullopt); }

void Analytics::DesignEvent(std::string_view name, float value) { Record(name, value); }

std::vector<std::string> Analytics::RecordedLines() { return {S().recorded.begin(), S().recorded.end()}; }

void Analytics::ClearRecorded() { S().recorded.clear(); }

}  // namespace ironshift
