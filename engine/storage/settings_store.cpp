#include "engine/storage/settings_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <type_traits>
#include <utility>

#include "engine/core/log.h"
#include "engine/storage/data_directory.h"

namespace ironshift {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the table changes shape; a file of another version is not
// one this build can read.
constexpr int kSchemaVersion = 1;

// The kind written to the file is the value's index in SettingValue.
enum Kind : int { kIntKind = 0, kFloatKind = 1, kStringKind = 2 };
static_assert(std::is_same_v<std::variant_alternative_t<kIntKind, SettingValue>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<kFloatKind, SettingValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kStringKind, SettingValue>, std::string>);

// The kind sits next to the value so the file reads plainly in the sqlite3
// shell, and the CHECK keeps the two in agreement. SQLite stores a NaN as NULL,
// so a NULL float is NaN.
std::string CreateSchemaSql() {
  return "BEGIN IMMEDIATE;"
         "CREATE TABLE IF NOT EXISTS settings ("
         "key TEXT PRIMARY KEY NOT NULL, "
         "kind INTEGER NOT NULL, "
         "value, "
         "CHECK ((kind = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) "
         "OR (kind = 1 AND typeof(value) IN ('real', 'null')) "
         "OR (kind = 2 AND typeof(value) = 'text'))"
         ") WITHOUT ROWID;"
         "PRAGMA user_version = " +
         std::to_string(kSchemaVersion) + "; COMMIT;";
}

struct ColumnShape {
  const char* name;
  const char* type;
  int notNull;
  int primaryKey;
};
constexpr ColumnShape kColumns[] = {
    {"key", "TEXT", 1, 1},
    {"kind", "INTEGER", 1, 0},
    {"value", "", 0, 0},
};

// Another instance of the game may hold the write lock for the length of one
// save; waiting a little beats dropping a frame's changes to a retry.
constexpr int kBusyTimeoutMs = 250;

const char* kDamagedSuffix = ".damaged-";
const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

enum class OpenOutcome { Opened, Damaged, Failed };

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenOutcome Classify(int rc) { return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed; }

bool Identical(const SettingValue& a, const SettingValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Renames the file and its journal companions to <path>.damaged-<local time>,
// so a player or a maintainer can still look at it. A companion left behind
// would be replayed into the new file, so all of them move or none is used.
std::string MoveAside(const std::string& path, std::string& problem) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

  const std::string base = path + kDamagedSuffix + stamp;
  std::string aside = base;
  auto taken = [](const std::string& name) {
    if (Exists(name)) return true;
    for (const char* suffix : kCompanionSuffixes)
      if (Exists(name + suffix)) return true;
    return false;
  };
  for (int n = 2; taken(aside); ++n) aside = base + "-" + std::to_string(n);

  std::error_code error;
  fs::rename(path, aside, error);
  if (error) {
    problem = error.message();
    return {};
  }
  for (const char* suffix : kCompanionSuffixes) {
    if (!Exists(path + suffix)) continue;
    fs::rename(path + suffix, aside + suffix, error);
    if (error) {
      problem = "cannot move " + path + suffix + ": " + error.message();
      return {};
    }
  }
  return aside;
}

class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // At exit the log may already be gone, so this close reports nothing.
  ~Store() { CloseFile(false); }

  bool Open(const std::string& directory);
  void CloseFile(bool report);
  void Save(bool report);

  void Set(const std::string& key, SettingValue value) {
    auto it = values.find(key);
    if (it == values.end()) {
      values.emplace(key, std::move(value));
    } else {
      if (Identical(it->second, value)) return;
      it->second = std::move(value);
    }
    dirty.insert(key);
  }

  void Delete(const std::string& key) {
    if (values.erase(key) > 0) dirty.insert(key);
  }

  void DeleteAll() {
    values.clear();
    dirty.clear();
    clearFile = true;
  }

  const SettingValue* Find(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  }

  bool HasPending() const { return clearFile || !dirty.empty(); }
  bool readOnly = false;
  bool IsOpen() const { return db_ != nullptr; }

  std::map<std::string, SettingValue, std::less<>> values;
  // Keys changed since the last save; whether each is set or deleted is read
  // from values. clearFile orders a DeleteAll before them.
  std::set<std::string> dirty;
  bool clearFile = false;
  std::string path;
  uint64_t commits = 0;

 private:
  OpenOutcome OpenDatabase(const std::string& file, std::string& problem);
  // Reads the saved values of a store that cannot be written, and closes it.
  OpenOutcome LoadReadOnly(const std::string& file, std::string& problem);
  OpenOutcome CheckAndLoad(const std::string& file, std::string& problem, bool readOnly = false);
  bool SchemaMatches();
  void ConfigureJournal();
  int Prepare(Statement& statement, const char* sql);
  int Run(sqlite3_stmt* statement);
  int WriteKey(const std::string& key);
  void CloseDatabase();
  std::string ErrorText() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

  static int CountCommit(void* store) {
    ++static_cast<Store*>(store)->commits;
    return 0;
  }

  sqlite3* db_ = nullptr;
  Statement begin_, commit_, rollback_, upsert_, erase_, eraseAll_;
  bool saveFailing_ = false;
};

Store& Instance() {
  static Store store;
  return store;
}

int Store::Prepare(Statement& statement, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  statement.reset(raw);
  return rc;
}

int Store::Run(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc;
}

bool Store::SchemaMatches() {
  Statement info;
  if (Prepare(info, "PRAGMA table_info(settings)") != SQLITE_OK) return false;
  std::size_t seen = 0;
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    if (seen == std::size(kColumns)) return false;
    const ColumnShape& want = kColumns[seen++];
    if (ColumnString(info.get(), 1) != want.name || ColumnString(info.get(), 2) != want.type ||
        sqlite3_column_int(info.get(), 3) != want.notNull ||
        sqlite3_column_int(info.get(), 5) != want.primaryKey)
      return false;
  }
  return seen == std::size(kColumns);
}

// WAL with synchronous=NORMAL. A save appends to settings.db-wal and needs no
// fsync, so committing at the end of every frame that changed something stays
// cheap on phones and slow disks. A killed process loses no committed save:
// the WAL is in the OS cache and the next open replays it, while a commit cut
// short fails its frame checksums and is ignored, so the store shows one whole
// save or the one before. A power cut may roll back the last few saves but
// never tears one. Where WAL is unavailable (no shared memory on the file
// system) the rollback journal needs synchronous=FULL for the same promise.
void Store::ConfigureJournal() {
  std::string mode;
  Statement journal;
  if (Prepare(journal, "PRAGMA journal_mode = WAL") == SQLITE_OK &&
      sqlite3_step(journal.get()) == SQLITE_ROW)
    mode = ColumnString(journal.get(), 0);
  journal.reset();
  sqlite3_exec(db_, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL",
               nullptr, nullptr, nullptr);
}

OpenOutcome Store::OpenDatabase(const std::string& file, std::string& problem) {
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    problem = ErrorText();
    CloseDatabase();
    return Classify(rc);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Until the file has passed its checks, closing must not checkpoint a WAL
  // into it or delete that WAL: a damaged store is set aside as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_commit_hook(db_, &Store::CountCommit, this);
  OpenOutcome outcome = CheckAndLoad(file, problem);
  if (outcome != OpenOutcome::Opened) {
    CloseDatabase();
    values.clear();
    return outcome;
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return outcome;
}

OpenOutcome Store::LoadReadOnly(const std::string& file, std::string& problem) {
  // A store in WAL mode needs its shared-memory file beside it, which a
  // read-only directory may not have; immutable reads the file as it is.
  std::string uri = "file:";
  for (unsigned char c : file) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  uri += "?immutable=1";
  OpenOutcome outcome = OpenOutcome::Failed;
  for (const auto& [name, flags] : {std::pair{file, SQLITE_OPEN_READONLY},
                                     std::pair{uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}}) {
    if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) == SQLITE_OK) {
      sqlite3_extended_result_codes(db_, 1);
      outcome = CheckAndLoad(file, problem, true);
    } else {
      problem = ErrorText();
    }
    CloseDatabase();
    if (outcome == OpenOutcome::Opened) return outcome;
    values.clear();
  }
  return outcome;
}

OpenOutcome Store::CheckAndLoad(const std::string& file, std::string& problem, bool readOnly) {
  auto failed = [&](int rc) {
    problem = ErrorText();
    return Classify(rc);
  };

  Statement check;
  int rc = Prepare(check, "PRAGMA quick_check(1)");
  if (rc != SQLITE_OK) return failed(rc);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return failed(rc);
  if (std::string verdict = ColumnString(check.get(), 0); verdict != "ok") {
    // The verdict spans lines; the log gets one.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    problem = "integrity check: " + verdict;
    return OpenOutcome::Damaged;
  }
  check.reset();

  Statement query;
  if ((rc = Prepare(query, "PRAGMA user_version")) != SQLITE_OK) return failed(rc);
  if ((rc = sqlite3_step(query.get())) != SQLITE_ROW) return failed(rc);
  const int version = sqlite3_column_int(query.get(), 0);
  if ((rc = Prepare(query, "SELECT count(*) FROM sqlite_master")) != SQLITE_OK) return failed(rc);
  if ((rc = sqlite3_step(query.get())) != SQLITE_ROW) return failed(rc);
  const bool fresh = version == 0 && sqlite3_column_int(query.get(), 0) == 0;
  query.reset();

  if (!fresh) {
    if (version != kSchemaVersion) {
      problem = "schema version " + std::to_string(version) + ", expected " +
                std::to_string(kSchemaVersion);
      return OpenOutcome::Damaged;
    }
    if (!SchemaMatches()) {
      problem = "unexpected schema";
      return OpenOutcome::Damaged;
    }
  }

  if (!readOnly) ConfigureJournal();
  if (fresh && !readOnly) {
    rc = sqlite3_exec(db_, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      OpenOutcome outcome = failed(rc);
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return outcome;
    }
  }

  const std::pair<Statement*, const char*> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_,
       "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&erase_, "DELETE FROM settings WHERE key = ?1"},
      {&eraseAll_, "DELETE FROM settings"},
  };
  if (!readOnly)
    for (const auto& [statement, sql] : statements)
      if ((rc = Prepare(*statement, sql)) != SQLITE_OK) return failed(rc);
  if (fresh) {
    values.clear();
    return OpenOutcome::Opened;
  }

  Statement load;
  if ((rc = Prepare(load, "SELECT key, kind, value FROM settings")) != SQLITE_OK) return failed(rc);
  values.clear();
  int skipped = 0;
  while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = load.get();
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
      ++skipped;
      continue;
    }
    std::string key = ColumnString(row, 0);
    const int kind = sqlite3_column_int(row, 1);
    const int type = sqlite3_column_type(row, 2);
    if (kind == kIntKind && type == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(row, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        ++skipped;
        continue;
      }
      values.emplace(std::move(key), static_cast<int32_t>(v));
    } else if (kind == kFloatKind && type == SQLITE_FLOAT &&
               std::isfinite(static_cast<float>(sqlite3_column_double(row, 2)))) {
      // Nothing that is not a number enters the game from the file (SQLite
      // keeps a NaN as NULL, and a double beyond the float range would load
      // as infinity).
      values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(row, 2)));
    } else if (kind == kStringKind && type == SQLITE_TEXT) {
      values.emplace(std::move(key), ColumnString(row, 2));
    } else {
      ++skipped;
    }
  }
  if (rc != SQLITE_DONE) return failed(rc);
  // Only a hand-edited file gets here; the rest of it is still good.
  if (skipped > 0) Log::ErrorF("settings store: ignored ", skipped, " unreadable entries in ", file);
  return OpenOutcome::Opened;
}

void Store::CloseDatabase() {
  for (Statement* statement : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_})
    statement->reset();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Store::Open(const std::string& directory) {
  CloseFile(true);
  values.clear();
  dirty.clear();
  clearFile = false;

  if (!EnsureDirectory(directory)) {
    Log::ErrorF("settings store: cannot use the data directory \"", directory,
                "\"; settings are kept in memory only this run");
    return false;
  }
  // Absolute, so that a directory named like "file:..." is never read as a URI.
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(directory) / SettingsStore::kFileName, error);
  if (error) {
    Log::ErrorF("settings store: cannot resolve \"", directory, "\": ", error.message(),
                "; settings are kept in memory only this run");
    return false;
  }
  const std::string file = absolute.lexically_normal().string();

  // A directory (or file) that cannot be written: play with what is saved,
  // and say once that nothing will be kept. (As root, access() says yes
  // except on a read-only file system, which is the case that matters then.)
  const std::string dir = absolute.parent_path().string();
  const bool exists = fs::exists(absolute, error);
  if (access(dir.c_str(), W_OK) != 0 || (exists && access(file.c_str(), W_OK) != 0)) {
    std::string problem;
    if (exists && LoadReadOnly(file, problem) != OpenOutcome::Opened) {
      Log::ErrorF("settings store: ", file, " cannot be read (", problem, ") and its directory is read-only; ",
                  "the file is left as it is and play goes on with defaults, kept in memory only this run");
    } else {
      Log::ErrorF("settings store: ", dir, " is read-only: playing with the ", values.size(),
                  " saved settings; changes will not be kept this run");
    }
    readOnly = true;
    path = file;
    return exists;
  }

  std::string problem;
  OpenOutcome outcome = OpenDatabase(file, problem);
  if (outcome == OpenOutcome::Damaged) {
    std::string moveProblem;
    const std::string aside = MoveAside(file, moveProblem);
    if (aside.empty()) {
      Log::ErrorF("settings store: ", file, " is damaged (", problem, ") and cannot be set aside (",
                  moveProblem, "); settings are kept in memory only this run");
      return false;
    }
    std::string again;
    if (OpenDatabase(file, again) != OpenOutcome::Opened) {
      Log::ErrorF("settings store: ", file, " is damaged (", problem, "); set aside as ", aside,
                  ", but a new store cannot be made (", again,
                  "); settings are kept in memory only this run");
      return false;
    }
    Log::ErrorF("settings store: ", file, " is damaged (", problem, "); set aside as ", aside,
                ", starting with defaults");
  } else if (outcome == OpenOutcome::Failed) {
    Log::ErrorF("settings store: cannot open ", file, " (", problem,
                "); settings are kept in memory only this run");
    return false;
  }
  path = file;
  Log::InfoF("settings store: opened ", path, " with ", values.size(), " keys");
  return true;
}

int Store::WriteKey(const std::string& key) {
  auto it = values.find(key);
  sqlite3_stmt* statement = it == values.end() ? erase_.get() : upsert_.get();
  sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (it != values.end()) {
    const SettingValue& value = it->second;
    sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(statement, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_double(statement, 3, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text64(statement, 3, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  return Run(statement);
}

void Store::Save(bool report) {
  if (!HasPending()) return;
  // Said once at the opening: a read-only store keeps its changes in memory.
  if (readOnly) {
    dirty.clear();
    clearFile = false;
    return;
  }
  if (!db_) {
    dirty.clear();
    clearFile = false;
    return;
  }
  int rc = Run(begin_.get());
  if (rc == SQLITE_DONE && clearFile) rc = Run(eraseAll_.get());
  for (auto it = dirty.begin(); rc == SQLITE_DONE && it != dirty.end(); ++it) rc = WriteKey(*it);
  if (rc == SQLITE_DONE) rc = Run(commit_.get());
  if (rc == SQLITE_DONE) {
    if (saveFailing_ && report) Log::InfoF("settings store: saving to ", path, " works again");
    saveFailing_ = false;
    dirty.clear();
    clearFile = false;
    return;
  }
  const std::string why = ErrorText();
  if (!sqlite3_get_autocommit(db_)) Run(rollback_.get());
  // Logged once per run of failures; the engine retries every frame.
  if (!saveFailing_ && report)
    Log::ErrorF("settings store: cannot save to ", path, " (", why, "); ", dirty.size(),
                " changes are kept for the next try");
  saveFailing_ = true;
}

void Store::CloseFile(bool report) {
  if (readOnly) {
    readOnly = false;
    path.clear();
    dirty.clear();
    clearFile = false;
  }
  if (!db_) return;
  Save(report);
  if (HasPending() && report)
    Log::ErrorF("settings store: closing ", path, " with ", dirty.size(), " changes unsaved");
  CloseDatabase();
  path.clear();
  dirty.clear();
  clearFile = false;
  saveFailing_ = false;
}

}  // namespace

bool SettingsStore::Open(const std::string& directory) { return Instance().Open(directory); }
void SettingsStore::Close() { Instance().CloseFile(true); }
bool SettingsStore::IsOpen() { return Instance().IsOpen(); }
bool SettingsStore::IsReadOnly() { return Instance().readOnly; }
std::string SettingsStore::Path() { return Instance().path; }

int32_t SettingsStore::GetInt(const std::string& key, int32_t defaultValue) {
  const SettingValue* value = Instance().Find(key);
  const int32_t* i = value ? std::get_if<int32_t>(value) : nullptr;
  return i ? *i : defaultValue;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) {
  const SettingValue* value = Instance().Find(key);
  const float* f = value ? std::get_if<float>(value) : nullptr;
  return f ? *f : defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, std::string defaultValue) {
  const SettingValue* value = Instance().Find(key);
  const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
  return s ? *s : defaultValue;
}

std::optional<SettingValue> SettingsStore::Peek(const std::string& key) {
  const SettingValue* value = Instance().Find(key);
  if (!value) return std::nullopt;
  return *value;
}

void SettingsStore::SetInt(const std::string& key, int32_t value) { Instance().Set(key, value); }
void SettingsStore::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    Log::ErrorF("settings store: ", key, " takes only finite numbers, not ", value, "; it keeps its value");
    return;
  }
  Instance().Set(key, value);
}
void SettingsStore::SetString(const std::string& key, std::string value) {
  Instance().Set(key, std::move(value));
}

bool SettingsStore::HasKey(const std::string& key) { return Instance().Find(key) != nullptr; }
void SettingsStore::DeleteKey(const std::string& key) { Instance().Delete(key); }
void SettingsStore::DeleteAll() { Instance().DeleteAll(); }

std::vector<std::string> SettingsStore::Keys() {
  std::vector<std::string> keys;
  keys.reserve(Instance().values.size());
  for (const auto& [key, value] : Instance().values) keys.push_back(key);
  return keys;
}

void SettingsStore::Save() { Instance().Save(true); }
bool SettingsStore::HasPendingChanges() { return Instance().HasPending(); }
uint64_t SettingsStore::CommitCount() { return Instance().commits; }

}  // namespace ironshift
