/*
 * Puts a level prefix on each line and sends it to stderr, the log file and a bounded list of
 * recent lines, all under the mutex of one shared state. A listener, if set, gets the line without
 * the prefix after the mutex is released. Opening, closing and rotating the file happen under the
 * same mutex, so no line is written to a file that is being swapped.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace ironshift {
namespace {

constexpr std::size_t kRecentLines = 256;
// The log file is rotated past this size: it becomes ironshift.log.1 (the one
// before is dropped), so a long session keeps at most twice this on disk.
constexpr long kMaxFileBytes = 1 << 20;

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  long fileBytes = 0;
  bool echo = true;
  std::deque<std::string> recent;
  Log::Listener listener;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  std::string text = (level == LogLevel::Error ? "error: " : "info: ");
  text.append(line);
  Log::Listener listener;
  {
    std::lock_guard lock(s.mutex);
    if (s.echo) std::fprintf(stderr, "%s\n", text.c_str());
    if (s.file) {
      std::fprintf(s.file, "%s\n", text.c_str());
      // Flushed line by line, so the last lines before a crash have already left the process's
      // buffer.
      std::fflush(s.file);
      s.fileBytes += static_cast<long>(text.size()) + 1;
      // Checked after the write, so the line that crosses the limit stays in the old file.
      if (s.fileBytes > kMaxFileBytes) {
        std::fclose(s.file);
        std::rename(s.path.c_str(), (s.path + ".1").c_str());
        // If this fails, file is null and later lines skip the file but still reach the other
        // outputs.
        s.file = std::fopen(s.path.c_str(), "a");
        s.fileBytes = 0;
      }
    }
    s.recent.push_back(text);
    if (s.recent.size() > kRecentLines) s.recent.pop_front();
    listener = s.listener;
  }
  // Outside the lock, so the listener may log in turn.
  if (listener) listener(level, line);
}

void Log::SetListener(Listener listener) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.listener = std::move(listener);
}

bool Log::OpenFile(const std::string& directory) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.path = directory + "/ironshift.log";
  s.file = std::fopen(s.path.c_str(), "a");
  // Append mode keeps earlier sessions' lines, so their size must count towards rotation; the seek
  // makes ftell report it.
  s.fileBytes = s.file && std::fseek(s.file, 0, SEEK_END) == 0 ? std::ftell(s.file) : 0;
  return s.file != nullptr;
}

void Log::CloseFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  // Null tells Write to skip the file and keeps a second close from touching it.
  s.file = nullptr;
}

void Log::SetEchoToStderr(bool echo) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

std::vector<std::string> Log::Recent() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return {s.recent.begin(), s.recent.end()};
}

void Log::ClearRecent() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.recent.clear();
}

// Stored lines include their prefix, so "error: " finds any recent error.
bool Log::RecentContains(std::string_view fragment) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& line : s.recent)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace ironshift
