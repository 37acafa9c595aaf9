/*
 * Tests the settings store against real files: values go in through its static functions, are
 * saved or closed, and are read back by reopening or through a separate SQLite connection that
 * shows what was committed. The store is process-wide state, so the fixture empties it before and
 * after each test and gives the test a new temporary directory. Two tests fork a child that writes
 * on its own, one of them killed at random moments, to show that a save is on disk whole or not at
 * all. Others damage or hand-edit the file first and expect defaults, or the readable rows,
 * instead of a failure.
 */
#include "engine/storage/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace ironshift {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, because both iterators are then at the end
// at once. The damage test relies on this for a store without a -wal file.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the function returns.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// mt19937 gives the same sequence for the same seed everywhere, so a failure with these bytes can
// be repeated. The cast keeps the low 8 bits of each number.
std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Counts from the last ClearRecent, which is why tests clear the log just before the step they
// measure. rfind with position 0 matches the prefix at the start of the line only, so "error: "
// further along does not count.
int ErrorLines() {
  const auto lines = Log::Recent();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("error: ", 0) == 0;
  }));
}

// regex_match needs the whole name to fit. "settings.db.damaged-20240301-100000" and the same name
// with "-2" behind it are found, while a journal kept beside it, ending in "-wal", is not counted
// as another damaged store.
std::vector<fs::path> DamagedFiles(const fs::path& directory) {
  static const std::regex name(R"(settings\.db\.damaged-\d{8}-\d{6}(-\d+)?)");
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(directory))
    if (std::regex_match(entry.path().filename().string(), name)) found.push_back(entry.path());
  return found;
}

// Floats are compared by their bits, because == holds -0.0f and 0.0f equal and would hide a lost
// sign. The index check comes first, so std::get<float>(b) cannot meet another kind and throw.
bool SameValue(const SettingValue& a, const SettingValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

// Picks the setter from the kind the variant holds. The last branch takes whatever is left as a
// string, so a fourth kind added to SettingValue needs its own branch here, or std::get throws.
void Store(const std::string& key, const SettingValue& value) {
  if (const int32_t* i = std::get_if<int32_t>(&value))
    SettingsStore::SetInt(key, *i);
  else if (const float* f = std::get_if<float>(&value))
    SettingsStore::SetFloat(key, *f);
  else
    SettingsStore::SetString(key, std::get<std::string>(value));
}

// A second connection to a store file, to see what is really on disk.
class RawFile {
 public:
  // SQLITE_OPEN_CREATE lets a test build a database by hand where no file exists yet.
  explicit RawFile(const fs::path& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  // Tests mostly use a RawFile as a temporary, so this runs at the end of the statement and the
  // second connection is gone before the store touches the file again.
  ~RawFile() { sqlite3_close_v2(db_); }
  // A copy would close the same connection twice.
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      ADD_FAILURE() << sql << ": " << (message ? message : "?");
    // SQLite allocates the message, so it has to be freed with SQLite's own function, which
    // accepts null when there was no error.
    sqlite3_free(message);
  }

  // Reads the keys that are committed at this moment; changes still pending in the store do not
  // show up. A failed query is reported as a test failure and gives an empty set.
  std::set<std::string> Keys() {
    std::set<std::string> keys;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key FROM settings", -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_);
      return keys;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      // The length comes from SQLite and not from a terminating zero, so the key "nul\0inside"
      // keeps its 10 bytes instead of ending after "nul".
      keys.emplace(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return keys;
  }

 private:
  sqlite3* db_ = nullptr;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the directory is made, so that nothing left in memory by other code can end up
    // in this test's file.
    ResetStore();
    std::string pattern = (fs::temp_directory_path() / "settings-store-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Cleared last, so that messages from the setup do not count in ErrorLines.
    Log::ClearRecent();
  }
  void TearDown() override {
    ResetStore();
    // The overload with an error code does not throw, so a failed cleanup cannot turn into an
    // exception in teardown.
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  // Close has to come first. DeleteAll and Save then act on a store without a file: they empty the
  // memory and clear the pending state, and the file that was open keeps its contents.
  static void ResetStore() {
    SettingsStore::Close();
    SettingsStore::DeleteAll();
    SettingsStore::Save();
  }
  fs::path File() const { return dir_ / SettingsStore::kFileName; }

  fs::path dir_;
};

// Writes through Open, the setters and Close, looks at the keys in the file, then reopens and
// compares each value with its kind and exact bits.
TEST_F(SettingsStoreTest, EveryKindAndOddKeysSurviveReopenExactly) {
  struct Case {
    std::string key;
    SettingValue value;
  };
  // The cases sit at the edges of what a row can hold: both ends of int32, a signed zero, the
  // smallest float, empty strings, SQL quoting, UTF-8 and embedded zeros. Strings with a zero
  // inside are built with an explicit length, as a plain literal would be cut at the zero.
  const std::vector<Case> cases = {
      {"level", int32_t{7}},
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"Music", 0.1f},
      {"negative zero", -0.0f},
      {"denormal", std::numeric_limits<float>::denorm_min()},
      {"DAILY_BONUS_LAST_TIME_", std::string("2024-03-01T10:00:00")},
      {"empty string", std::string()},
      {"it's \"quoted\"", std::string("O'Neil said \"hi\"")},
      {"'); DROP TABLE settings; --", std::string("x'); DELETE FROM settings; --")},
      {"ключ 键 \xF0\x9F\x94\x91", std::string("значение")},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"", int32_t{1}},
      {"%_*?\\/\n\t", std::string(100000, 'z')},
  };

  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  for (const Case& c : cases) Store(c.key, c.value);
  SettingsStore::Close();
  // Closing a store that is already closed must do no harm.
  SettingsStore::Close();

  std::set<std::string> expectedKeys;
  for (const Case& c : cases) expectedKeys.insert(c.key);
  EXPECT_EQ(RawFile(File()).Keys(), expectedKeys);

  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  // The store has to list its keys in the order of std::set<std::string>, which is byte order, or
  // this comparison fails even with the right keys.
  EXPECT_EQ(SettingsStore::Keys(), std::vector<std::string>(expectedKeys.begin(), expectedKeys.end()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Peek hands back the value with its kind. A typed getter would answer a wrong kind with its
    // default and so hide which kind was stored.
    auto stored = SettingsStore::Peek(c.key);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(SameValue(*stored, c.value));
  }
  EXPECT_EQ(SettingsStore::GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_FLOAT_EQ(SettingsStore::GetFloat("Music"), 0.1f);
  EXPECT_EQ(SettingsStore::GetString(std::string("nul\0inside", 10)), std::string("a\0b", 3));
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(SettingsStoreTest, SaveFromAnotherProcessIsReadWithoutClose) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit in each branch. Returning would run the remaining tests a
  // second time, and a normal exit could run destructors or exit handlers that write the values in
  // place of Save.
  if (child == 0) {
    Log::SetEchoToStderr(false);
    if (!SettingsStore::Open(dir_.string())) _exit(2);
    SettingsStore::SetInt("coins", 10500);
    SettingsStore::SetFloat("Music", 0.25f);
    SettingsStore::SetString("DAILY_BONUS_LAST_TIME_", "2024-03-01");
    SettingsStore::Save();
    _exit(0);  // no Close: a finished Save alone must be on disk
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended by itself, so WIFEXITED is tested
  // first. A 2 here says that the child could not open the store.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  EXPECT_EQ(SettingsStore::GetInt("coins"), 10500);
  EXPECT_EQ(SettingsStore::GetFloat("Music"), 0.25f);
  EXPECT_EQ(SettingsStore::GetString("DAILY_BONUS_LAST_TIME_"), "2024-03-01");
}

TEST_F(SettingsStoreTest, KindMismatchYieldsDefaultAndMemoryOnlyStoreWorks) {
  ASSERT_FALSE(SettingsStore::IsOpen());
  EXPECT_EQ(SettingsStore::Path(), "");
  SettingsStore::SetInt("coins", 5);
  EXPECT_EQ(SettingsStore::GetInt("coins", 9), 5);
  EXPECT_EQ(SettingsStore::GetFloat("coins", 2.5f), 2.5f);
  EXPECT_EQ(SettingsStore::GetString("coins", "none"), "none");
  EXPECT_EQ(SettingsStore::GetInt("absent", 9), 9);
  // Setting a key with another kind replaces both the value and the kind, so the int getter now
  // falls back to its default.
  SettingsStore::SetString("coins", "many");
  EXPECT_EQ(SettingsStore::GetInt("coins", -1), -1);
  EXPECT_EQ(SettingsStore::GetString("coins"), "many");
  EXPECT_TRUE(SettingsStore::HasPendingChanges());
  // Without a file there is nothing to write, yet Save still has to clear the pending state.
  SettingsStore::Save();
  EXPECT_FALSE(SettingsStore::HasPendingChanges());

  // Opening a file replaces what was only in memory.
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  EXPECT_FALSE(SettingsStore::HasKey("coins"));
  SettingsStore::SetFloat("Music", 0.5f);
  SettingsStore::Close();
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  EXPECT_EQ(SettingsStore::GetInt("Music", 3), 3);
  EXPECT_EQ(SettingsStore::GetString("Music", "d"), "d");
  EXPECT_EQ(SettingsStore::GetFloat("Music"), 0.5f);
}

// Covers three ways for a row to leave the file: a single delete, a delete-all followed by a set,
// and a delete-all on its own. Each is checked through a second connection after Save or Close.
TEST_F(SettingsStoreTest, DeletesReachTheFile) {
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  SettingsStore::SetInt("Vehicle1", 1);
  SettingsStore::SetInt("Vehicle2", 1);
  SettingsStore::SetFloat("Sound", 0.75f);
  SettingsStore::Save();
  SettingsStore::DeleteKey("Vehicle2");
  // Deleting a key that does not exist is allowed and changes nothing.
  SettingsStore::DeleteKey("never set");
  EXPECT_FALSE(SettingsStore::HasKey("Vehicle2"));
  SettingsStore::Close();
  EXPECT_EQ(RawFile(File()).Keys(), (std::set<std::string>{"Sound", "Vehicle1"}));

  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  EXPECT_TRUE(SettingsStore::HasKey("Vehicle1"));
  EXPECT_FALSE(SettingsStore::HasKey("Vehicle2"));
  // A delete-all followed by a set in the same save keeps the set.
  SettingsStore::DeleteAll();
  SettingsStore::SetInt("level", 1);
  EXPECT_EQ(SettingsStore::Keys(), std::vector<std::string>{"level"});
  SettingsStore::Save();
  EXPECT_EQ(RawFile(File()).Keys(), std::set<std::string>{"level"});
  SettingsStore::DeleteAll();
  // Close without a Save must commit the pending delete-all as well.
  SettingsStore::Close();
  EXPECT_TRUE(RawFile(File()).Keys().empty());
}

// Collects six sets and one delete, then watches both the file and the commit counter to see that
// they arrive together.
TEST_F(SettingsStoreTest, SaveCommitsEveryPendingChangeInOneTransaction) {
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  SettingsStore::SetInt("doomed", 1);
  SettingsStore::Save();

  const char* keys[] = {"level", "level2", "coins", "rateUs", "israte", "score"};
  for (const char* key : keys) SettingsStore::SetInt(key, 3);
  SettingsStore::DeleteKey("doomed");
  EXPECT_TRUE(SettingsStore::HasPendingChanges());
  // The second connection still sees the old contents, since the setters and DeleteKey change
  // memory until Save.
  EXPECT_EQ(RawFile(File()).Keys(), std::set<std::string>{"doomed"});

  // The earlier Save may already have counted, so the test looks at the difference and not at the
  // total.
  const uint64_t before = SettingsStore::CommitCount();
  SettingsStore::Save();
  EXPECT_EQ(SettingsStore::CommitCount() - before, 1u);
  EXPECT_FALSE(SettingsStore::HasPendingChanges());
  EXPECT_EQ(RawFile(File()).Keys(), std::set<std::string>(std::begin(keys), std::end(keys)));

  // Nothing changed, nothing written: not even a value set to what it already is.
  SettingsStore::SetInt("coins", 3);
  EXPECT_FALSE(SettingsStore::HasPendingChanges());
  SettingsStore::Save();
  EXPECT_EQ(SettingsStore::CommitCount() - before, 1u);
}

// Opening a second directory without closing the first must first commit what is pending there,
// here coins = 42. The second directory does not exist yet, so Open has to create it, and the new
// store must not inherit the old keys.
TEST_F(SettingsStoreTest, OpeningAnotherDirectoryCommitsTheFirst) {
  const fs::path second = dir_ / "second";
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  SettingsStore::SetInt("coins", 42);
  ASSERT_TRUE(SettingsStore::Open(second.string()));
  EXPECT_EQ(SettingsStore::Path(), (second / SettingsStore::kFileName).string());
  EXPECT_FALSE(SettingsStore::HasKey("coins"));
  EXPECT_EQ(RawFile(File()).Keys(), std::set<std::string>{"coins"});
}

// Each round forks a writer, kills it after a random delay, and checks that the file holds one
// generation under all keys. The rounds share a directory, so each writer goes on from the
// generation the last one left and has to open a file left by a killed process.
TEST_F(SettingsStoreTest, KilledWriterLeavesOneWholeCommittedSave) {
  // One save writes the same generation under every key, of every kind.
  const std::vector<std::string> intKeys = {"level", "level2", "coins", "rateUs", "israte", "score"};
  auto writeGeneration = [&](int32_t generation) {
    for (const auto& key : intKeys) SettingsStore::SetInt(key, generation);
    SettingsStore::SetFloat("Music", static_cast<float>(generation));
    SettingsStore::SetString("DAILY_BONUS_LAST_TIME_", std::to_string(generation));
  };

  // The fixed seed repeats the delays, though the point in a save where a kill lands still depends
  // on the machine.
  std::mt19937 random(20240301);
  std::uniform_int_distribution<int> delayMicros(2000, 25000);
  int32_t previous = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      Log::SetEchoToStderr(false);
      SettingsStore::Open(dir_.string());
      // The loop has no end of its own; the child leaves it by the kill, or with code 3 if the
      // pipe fails, which WIFSIGNALED below then reports.
      for (int32_t generation = SettingsStore::GetInt("level") + 1;; ++generation) {
        writeGeneration(generation);
        SettingsStore::Save();
        // The number is sent only after Save has returned, so each one the parent reads stands for
        // a finished save. Sending it earlier would break the lower bound checked below.
        if (write(pipeEnds[1], &generation, sizeof generation) != sizeof generation) _exit(3);
      }
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the pipe after the child is gone.
    close(pipeEnds[1]);
    usleep(static_cast<useconds_t>(delayMicros(random)));
    // SIGKILL cannot be caught, so the child gets no chance to flush or close anything. waitpid
    // then makes sure it is gone before the file is opened here.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

    // Starts from the last round's generation, so a child killed before its first report still has
    // a lower bound. Example: with previous at 57 the child saves 58, 59 and 60 but dies before
    // sending 60. The loop ends with reported = 59 while the file holds 60, which is the one extra
    // save allowed.
    int32_t reported = previous, generation = 0;
    while (read(pipeEnds[0], &generation, sizeof generation) == sizeof generation) reported = generation;
    close(pipeEnds[0]);

    ASSERT_TRUE(SettingsStore::Open(dir_.string()));
    // Possible only while no round has committed anything, hence the check that reported is still
    // 0.
    if (!SettingsStore::HasKey("level")) {
      // Killed before its first save: nothing at all, not a part of one.
      EXPECT_TRUE(SettingsStore::Keys().empty());
      EXPECT_EQ(reported, 0);
      SettingsStore::Close();
      continue;
    }
    const int32_t stored = SettingsStore::GetInt("level");
    for (const auto& key : intKeys) EXPECT_EQ(SettingsStore::GetInt(key, -1), stored) << key;
    EXPECT_EQ(SettingsStore::GetFloat("Music", -1.0f), static_cast<float>(stored));
    EXPECT_EQ(SettingsStore::GetString("DAILY_BONUS_LAST_TIME_", "0"), std::to_string(stored));
    // Every save the writer finished is there; at most one more made it to disk.
    EXPECT_GE(stored, reported);
    EXPECT_LE(stored, reported + 1);
    previous = stored;
    SettingsStore::Close();
  }
  // Keeps the test from passing without having tested anything, if no writer got as far as saving.
  EXPECT_GT(previous, 10) << "the kills all landed before the writer got going";
  // Recovering from a kill is normal work: it must not be taken for damage or logged as an error.
  EXPECT_TRUE(DamagedFiles(dir_).empty());
  EXPECT_EQ(ErrorLines(), 0);
}

// Each case ruins a store file in its own way. Open must then move the file aside unchanged, log
// one line, start empty and stay usable.
TEST_F(SettingsStoreTest, DamagedFileIsSetAsideAndPlayGoesOnWithDefaults) {
  // An ASSERT returns from this lambda only, not from the test. The store is closed at the end, so
  // the damage is done to a file nobody holds open.
  auto makeStore = [](const fs::path& directory, int keys) {
    ASSERT_TRUE(SettingsStore::Open(directory.string()));
    for (int i = 0; i < keys; ++i)
      SettingsStore::SetString("key" + std::to_string(i), std::string(200, 'v'));
    SettingsStore::Close();
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& directory, const fs::path& file)> damage;
  };
  const Case cases[] = {
      {"garbage bytes with a stray journal",
       [](const fs::path&, const fs::path& file) {
         // The size is 12305 bytes, which is not a whole number of 4096-byte blocks, and the start
         // is no SQLite header either.
         WriteBytes(file, Garbage(3 * 4096 + 17, 1));
         WriteBytes(file.string() + "-wal", Garbage(500, 2));
       }},
      {"another program's database",
       [](const fs::path&, const fs::path& file) {
         // A perfectly valid SQLite file, but without a settings table.
         RawFile(file).Exec("CREATE TABLE scores (name TEXT, points INTEGER);"
                            "INSERT INTO scores VALUES ('a', 1);");
       }},
      {"settings table of another shape",
       [](const fs::path&, const fs::path& file) {
         // The table name and the version fit, but the kind column is absent, so checking these
         // two alone would accept the file.
         RawFile(file).Exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                            "PRAGMA user_version = 1;");
       }},
      {"unknown schema version",
       [&](const fs::path& directory, const fs::path& file) {
         makeStore(directory, 1);
         // The rows are those of a real store; just the version differs from the 1 that the
         // hand-made store further down uses.
         RawFile(file).Exec("PRAGMA user_version = 7;");
       }},
      {"torn page",
       [&](const fs::path& directory, const fs::path& file) {
         // 100 values of 200 bytes come to more than 20000 bytes, so the file is sure to reach
         // past the block overwritten next.
         makeStore(directory, 100);
         std::string bytes = ReadBytes(file);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 4096 to 8191 and leaves the first 4096 alone. The header still looks
         // right, so the damage shows only when the contents are examined.
         bytes.replace(4096, 4096, Garbage(4096, 3));
         WriteBytes(file, bytes);
       }},
      {"truncated",
       [&](const fs::path& directory, const fs::path& file) {
         makeStore(directory, 100);
         // Leaves 4196 bytes, which ends the file 100 bytes into its second block.
         fs::resize_file(file, 4096 + 100);
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the array is the index of the case, so each gets its own
    // directory, "0" to "5", and its damaged files are counted apart.
    const fs::path directory = dir_ / std::to_string(&c - cases);
    const fs::path file = directory / SettingsStore::kFileName;
    fs::create_directories(directory);
    c.damage(directory, file);
    SettingsStore::Close();
    // Taken after Close and before Open, so these are exactly the bytes that Open meets and must
    // preserve.
    const std::string original = ReadBytes(file);
    const std::string originalWal = ReadBytes(file.string() + "-wal");
    Log::ClearRecent();

    // Open reports success, because a new store replaces the one moved aside.
    ASSERT_TRUE(SettingsStore::Open(directory.string()));
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_TRUE(Log::RecentContains("damaged"));
    // The message must stay on a single line, whatever text it takes over from SQLite.
    EXPECT_FALSE(Log::RecentContains("\n"));
    EXPECT_TRUE(SettingsStore::Keys().empty());
    EXPECT_EQ(SettingsStore::GetInt("level", 1), 1);
    const auto damaged = DamagedFiles(directory);
    ASSERT_EQ(damaged.size(), 1u);
    // Setting aside means keeping the file byte for byte, and below its journal under the matching
    // name, so that the data can still be examined.
    EXPECT_EQ(ReadBytes(damaged[0]), original);
    if (!originalWal.empty()) {
      EXPECT_EQ(ReadBytes(damaged[0].string() + "-wal"), originalWal);
    }

    // The replacement has to be an ordinary store: it keeps a value over a reopen, logs no error
    // and adds no second damaged file.
    SettingsStore::SetInt("coins", 1000);
    SettingsStore::Save();
    SettingsStore::Close();
    Log::ClearRecent();
    ASSERT_TRUE(SettingsStore::Open(directory.string()));
    EXPECT_EQ(SettingsStore::GetInt("coins"), 1000);
    EXPECT_EQ(ErrorLines(), 0);
    EXPECT_EQ(DamagedFiles(directory).size(), 1u);
    SettingsStore::Close();
  }
}

// Builds a file of the right shape whose rows are partly unusable. The bad rows are left out one
// by one while the rest load, and the file is not set aside.
TEST_F(SettingsStoreTest, HandEditedRowsThatDoNotFitAreSkipped) {
  // Five of the seven rows must be refused: text under the int kind, 4294967296, which is past the
  // int32 maximum of 2147483647, the unknown kind 9, the NULL and 1e300. What remains is coins and
  // Sound2.
  RawFile(File()).Exec(
      "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
      "PRAGMA user_version = 1;"
      "INSERT INTO settings VALUES ('coins', 0, 250), ('text as int', 0, 'x'),"
      " ('too big', 0, 4294967296), ('unknown kind', 9, 1),"
      // A NaN is kept as NULL; 1e300 would load as infinity.
      " ('Music', 1, NULL), ('Sound', 1, 1e300), ('Sound2', 1, 0.5);");
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  // Capitals sort before small letters in byte order, so Sound2 comes before coins.
  EXPECT_EQ(SettingsStore::Keys(), (std::vector<std::string>{"Sound2", "coins"}));
  EXPECT_EQ(SettingsStore::GetInt("coins"), 250);
  EXPECT_EQ(SettingsStore::GetFloat("Music", 1.0f), 1.0f);
  EXPECT_TRUE(Log::RecentContains("ignored 5 unreadable entries"));
  EXPECT_TRUE(DamagedFiles(dir_).empty());
}

// Music already has a value and must keep 0.25, while Sound never had one and must stay absent
// instead of getting a default.
TEST_F(SettingsStoreTest, ANumberThatIsNotFiniteIsRefusedAndTheKeyKeepsItsValue) {
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  SettingsStore::SetFloat("Music", 0.25f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SettingsStore::SetFloat("Music", bad);
    SettingsStore::SetFloat("Sound", bad);
  }
  SettingsStore::Close();
  // Reopening makes the checks below read what reached the file, not just what memory held.
  ASSERT_TRUE(SettingsStore::Open(dir_.string()));
  EXPECT_EQ(SettingsStore::GetFloat("Music"), 0.25f);
  EXPECT_FALSE(SettingsStore::HasKey("Sound"));
  EXPECT_TRUE(Log::RecentContains("Music takes only finite numbers"));
}

// A plain file stands where a parent directory would be needed, so the directory cannot be made.
// Open returns false, logs one error, and the getters and setters go on working in memory.
TEST_F(SettingsStoreTest, UnusableDirectoryLeavesAWorkingMemoryStore) {
  WriteBytes(dir_ / "blocker", "not a directory");
  EXPECT_FALSE(SettingsStore::Open((dir_ / "blocker" / "ironshift").string()));
  EXPECT_FALSE(SettingsStore::IsOpen());
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_TRUE(Log::RecentContains("memory only"));

  SettingsStore::SetInt("coins", 7);
  EXPECT_EQ(SettingsStore::GetInt("coins"), 7);
  // Save has no file to write to but still settles the pending change.
  SettingsStore::Save();
  EXPECT_FALSE(SettingsStore::HasPendingChanges());
}

}  // namespace
}  // namespace ironshift
