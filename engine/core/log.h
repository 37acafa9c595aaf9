#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ironshift {

enum class LogLevel { Info, Error };

// The engine's log: every line goes to stderr and, once a data directory is
// known, to ironshift.log there. The last lines are kept in memory so tests
// and the debug overlay can read them.
class Log {
 public:
  static void Info(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // Concatenates its arguments with operator<< and logs the result.
  template <class... Args>
  static void InfoF(const Args&... args) { Info(Concat(args...)); }
  template <class... Args>
  static void ErrorF(const Args&... args) { Error(Concat(args...)); }

  // Opens (appends to) the log file in the directory; the directory must exist.
  // Past a megabyte the file is rotated to ironshift.log.1.
  static bool OpenFile(const std::string& directory);
  static void CloseFile();
  static void SetEchoToStderr(bool echo);

  // Hears every line as it is written, after it is written (a tool that
  // watches the log, such as the monkey). One listener; empty removes it.
  using Listener = std::function<void(LogLevel level, std::string_view line)>;
  static void SetListener(Listener listener);

  // Recent lines, oldest first, each as "info: ..." or "error: ...".
  static std::vector<std::string> Recent();
  static void ClearRecent();
  static bool RecentContains(std::string_view fragment);

  template <class... Args>
  static std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
  }
};

}  // namespace ironshift
