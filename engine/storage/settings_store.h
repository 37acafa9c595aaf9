#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ironshift {

// A stored setting holds exactly one of these; the index says which kind.
using SettingValue = std::variant<int32_t, float, std::string>;

// The process-wide settings store: ints, floats and strings by key. Reads and
// writes go to memory; Save() commits every pending change to
// <directory>/settings.db in one transaction. Without Open() the store lives in
// memory only, which is what tests of game code use.
//
// A damaged file is moved aside as settings.db.damaged-YYYYMMDD-HHMMSS, one
// error goes to the log, and the game goes on with defaults in a new file.
// Nothing here throws. Main thread only, like all game code.
class SettingsStore {
 public:
  SettingsStore() = delete;

  static constexpr const char* kFileName = "settings.db";

  // Commits and closes any store already open, then opens or creates
  // <directory>/settings.db (making the directory if needed) and replaces the
  // memory with its keys. False only when no file can be had at all; the store
  // then starts empty in memory and the reason is logged.
  static bool Open(const std::string& directory);
  // Commits pending changes and closes the file; the values stay readable in
  // memory. Safe to call when nothing is open.
  static void Close();
  static bool IsOpen();
  // Opened from a directory that cannot be written: the saved values are read,
  // changes stay in memory and are not kept.
  static bool IsReadOnly();
  // The absolute path of the open file; empty when in memory only.
  static std::string Path();

  // A missing key, or one stored with another kind, yields the default.
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, std::string defaultValue = "");
  // The value in whatever kind it was stored, for the scenario runner and tools.
  static std::optional<SettingValue> Peek(const std::string& key);

  static void SetInt(const std::string& key, int32_t value);
  // A value that is not finite is refused with a log line.
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, std::string value);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Every key, sorted.
  static std::vector<std::string> Keys();

  // Commits every pending set and delete in one transaction. When the commit
  // fails (disk full, file locked) the changes stay pending for the next call.
  static void Save();
  static bool HasPendingChanges();

  // Transactions committed to store files by this process, as SQLite reports
  // them; lets tests and the debug overlay see that one save is one commit.
  static uint64_t CommitCount();
};

}  // namespace ironshift
