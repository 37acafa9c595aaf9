// Hostile input through the real executable: damaged stores and data
// directories, option values, script text and values set by name. Each case
// must end with one clear line and exit 2, or be accepted and handled
// soundly; none may crash, hang, or lose or damage the saved progress.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Keys = std::map<std::string, std::string>;

// The progress every case starts with, as the game saves it.
const Keys kSaved = {{"coins", "1234"}, {"level", "3"}, {"level2", "2"}, {"Vehicle2", "1"}};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every key of a store file with its value as text, read without writing
// (also while the game runs: what it has committed to its WAL counts).
std::optional<Keys> StoredKeys(const fs::path& file) {
  sqlite3* db = nullptr;
  if (!fs::is_regular_file(file) || sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return std::nullopt;
  }
  Keys keys;
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &statement, nullptr) == SQLITE_OK;
  while (ok && sqlite3_step(statement) == SQLITE_ROW)
    keys[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
  if (!ok) return std::nullopt;
  return keys;
}

// The progress keys of a store file (the game adds keys of its own, such
// as "LevelStart", which are not progress).
std::optional<Keys> SavedProgress(const fs::path& file) {
  std::optional<Keys> all = StoredKeys(file);
  if (!all) return all;
  Keys progress;
  for (const auto& [key, value] : *all)
    if (kSaved.contains(key)) progress[key] = value;
  return progress;
}

struct Outcome {
  int code = -1;  // the exit code, 128 + the signal for a signal
  bool hung = false;
  std::string out, err;
  // Lines of standard error that are not the log's own echo.
  std::vector<std::string> messages;
};

struct Invocation {
  Invocation(std::vector<std::string> a, std::string s = {}) : args(std::move(a)), script(std::move(s)) {}
  std::vector<std::string> args;
  std::string script;  // written to a file and passed as --script
  bool asNobody = false;
  // Sent once signalWhen holds (polled while the run plays).
  int signal = 0;
  std::function<bool()> signalWhen;
  int timeoutSeconds = 60;
};

struct ScriptCase {
  ScriptCase(std::string n, std::string s, std::string f, std::string o = {}, Keys k = kSaved)
      : name(std::move(n)), script(std::move(s)), fragment(std::move(f)), output(std::move(o)), saved(std::move(k)) {}
  std::string name;
  std::string script;
  std::string fragment;  // empty: accepted
  std::string output;    // a line the run prints, when accepted
  Keys saved = kSaved;
};

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bad-input-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Others may need to reach into it (the read-only case runs as nobody).
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    data_ = root_ / "data";
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& entry : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // A data directory holding kSaved, written by the game itself.
  void Seed() {
    std::string script;
    for (const auto& [key, value] : kSaved) script += "prefs set " + key + " " + value + "\n";
    const Outcome o = Play({{"--data-dir", data_.string()}, script});
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(SavedProgress(data_ / "settings.db"), kSaved);
  }

  Outcome Play(const Invocation& run) {
    // The empty scene to start in unless the case names one (or its script
    // loads one): a front-end screen would cost seconds a run under the
    // sanitizers, and the options, the script lines and the stores are
    // checked before any scene has a say.
    std::vector<std::string> args = {IRONSHIFT_EXE, "--headless", "--scene", "none"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    if (!run.script.empty()) {
      const fs::path script = root_ / "script.scn";
      WriteFile(script, run.script);
      fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
      args.push_back("--script");
      args.push_back(script.string());
    }
    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // A read-only directory is read-only to root only on a read-only file
      // system; as nobody its permissions hold.
      if (run.asNobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(125);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(126);
    }
    Outcome o;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      const auto elapsed = std::chrono::steady_clock::now() - start;
      if (run.signal && !signalled && run.signalWhen && run.signalWhen()) {
        kill(pid, run.signal);
        signalled = true;
      }
      if (elapsed > std::chrono::seconds(run.timeoutSeconds)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        o.hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = ReadFile(out);
    o.err = ReadFile(err);
    std::istringstream lines(o.err);
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with("info: ") && !line.starts_with("error: ")) o.messages.push_back(line);
    return o;
  }

  // Exit 2 with one short printable line that says what was wrong.
  static void ExpectRefused(const Outcome& o, const std::string& fragment) {
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.code, 2) << o.err.substr(0, 2000);
    ASSERT_EQ(o.messages.size(), 1u) << o.err.substr(0, 2000);
    const std::string& line = o.messages[0];
    EXPECT_NE(line.find(fragment), std::string::npos) << line;
    EXPECT_LE(line.size(), 400u);
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << line;
  }

  static void ExpectAccepted(const Outcome& o) {
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.code, 0) << o.err.substr(0, 2000);
  }

  void RunScriptCases(const std::vector<ScriptCase>& cases);

  void ExpectSavedUnchanged() { EXPECT_EQ(SavedProgress(data_ / "settings.db"), kSaved); }

  fs::path root_;
  fs::path data_;
};

struct OptionCase {
  std::vector<std::string> args;
  std::string fragment;
};

TEST_F(BadInputTest, OptionValuesAreRefusedInOneLine) {
  Seed();
  const std::vector<OptionCase> cases = {
      {{"--dt", "0"}, "--dt takes seconds"},
      {{"--dt", "-1"}, "--dt takes seconds"},
      {{"--dt", "1e9"}, "--dt takes seconds"},
      {{"--dt", "nan"}, "--dt takes seconds"},
      {{"--dt", "inf"}, "--dt takes seconds"},
      {{"--size", "0x0"}, "--size takes"},
      {{"--size", "100000x100000"}, "--size takes"},
      {{"--size", "16384x16384"}, "--size takes"},
      {{"--size", "-5x10"}, "--size takes"},
      {{"--size", "1280x"}, "--size takes"},
      {{"--seed", "-1"}, "--seed takes"},
      {{"--seed", "18446744073709551616"}, "--seed takes"},
      {{"--scene", "99"}, "no scene '99'"},
      {{"--scene", "-1"}, "no scene '-1'"},
      {{"--scene", ""}, "--scene needs"},
      {{"--scene", "Nowhere"}, "no scene 'Nowhere'"},
      {{"--data-dir", ""}, "--data-dir needs"},
      {{"--script", "/nonexistent/script.scn"}, "cannot read the script"},
      {{"--script", "/tmp"}, "cannot read the script"},
      {{"--bogus"}, "unknown option"},
      {{"--replay", "session.rec"}, "--replay plays what the recording holds; it takes no --scene"},
      {{"--record", "/nonexistent/dir/session.rec"}, "cannot write the recording"},
      {{"--dump", ""}, "--dump needs"},
      {{"--write-icon", "/nonexistent/dir/icon.png"}, "cannot write"},
  };
  for (const OptionCase& c : cases) {
    std::vector<std::string> args = {"--data-dir", data_.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Play({args});
    SCOPED_TRACE(c.args.back());
    ExpectRefused(o, c.fragment);
    ExpectSavedUnchanged();
  }
}


// Runs each case in the seeded data directory; after each, the progress is
// what the case leaves (kSaved unless it spends on purpose).
void BadInputTest::RunScriptCases(const std::vector<ScriptCase>& cases) {
  Seed();
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Play({{"--data-dir", data_.string()}, c.script});
    if (c.fragment.empty()) {
      ExpectAccepted(o);
      if (!c.output.empty()) {
        EXPECT_NE(o.out.find(c.output + "\n"), std::string::npos) << o.out.substr(0, 500);
      }
    } else {
      ExpectRefused(o, c.fragment);
    }
    EXPECT_EQ(SavedProgress(data_ / "settings.db"), c.saved);
    if (c.saved != kSaved) Seed();
  }
}

const std::string kGameplay = "load 4\ncall @LevelManager LevelManager.HideInstruction\n";

TEST_F(BadInputTest, ScriptTextThatIsNoScript) {
  std::string junk(4096, '\0');
  std::mt19937 bytes(7);
  for (char& c : junk) c = static_cast<char>(bytes());
  std::string deep = "get @LevelManager LevelManager";
  for (int i = 0; i < 5000; ++i) deep += ".PlayerMain";
  RunScriptCases({
      {"a 10 MB line", "set Preferences.Coins " + std::string(10 << 20, 'x') + "\n", "bytes in all"},
      {"binary junk", junk, "script.scn:"},
      {"bytes that are not UTF-8", "get Scene.\xff\xfe\xc3\n", "\\xff\\xfe\\xc3"},
      {"a deep field path", kGameplay + deep + "\n", "bytes in all"},
      {"frames -1", "frames -1\n", "frames takes a count"},
      {"frames beyond 32 bits", "frames 99999999999\n", "frames takes a count"},
      {"extra words after press", "press Jump now\n", "takes one button name"},
      {"extra words after axis", "axis Horizontal 0.5 more\n", "axis takes a name and a number"},
      {"extra words after key", "key Space down now\n", "key takes a key name"},
      {"load 99", "load 99\n", "no scene 99"},
      {"an unknown command", "explode\n", "unknown command 'explode'"},
      {"autoplay sideways", "autoplay sideways\n", "autoplay takes on, off or endless"},
  });
}

TEST_F(BadInputTest, ValuesOutOfTheirRange) {
  Keys spent = kSaved;
  spent["coins"] = "-5";
  RunScriptCases({
      {"time scale 1e10", "set Time.timeScale 1e10\nframes 5\n", "time scale runs from 0 to 100"},
      {"time scale 1e308", "set Time.timeScale 1e308\nframes 5\n", "out of range"},
      {"time scale -1", "set Time.timeScale -1\n", "time scale runs from 0 to 100"},
      {"time scale NaN", "set Time.timeScale NaN\n", "cannot read value NaN"},
      {"time scale 100 plays on", kGameplay + "set Time.timeScale 100\nframes 30\nget Time.timeScale\n", "", "100"},
      {"LevelTime 1e308", kGameplay + "set @LevelManager LevelManager.LevelTime 1e308\n", "out of range"},
      {"LevelTime Infinity", kGameplay + "set @LevelManager LevelManager.LevelTime Infinity\n", "cannot read value"},
      {"LevelTime 1e30 saturates the clock",
       kGameplay + "set @LevelManager LevelManager.LevelTime 1e30\nwait 1.5\n"
                   "get @LevelManager LevelManager.Game_Elements.Timer_txt.text\n",
       "", "\"35791394:07\""},
      {"LevelTime -1e30 shows no time below nothing",
       kGameplay + "set @LevelManager LevelManager.LevelTime -1e30\nwait 1.5\n"
                   "get @LevelManager LevelManager.Game_Elements.Timer_txt.text\n",
       "", "\"00:00\""},
      {"coins 1e30", "set Preferences.Coins 1e30\n", "expected an integer"},
      {"coins beyond 64 bits", "set Preferences.Coins 99999999999999999999999\n", "expected an integer"},
      {"coins 2^31", "set Preferences.Coins 2147483648\n", "out of range"},
      {"coins text", "set Preferences.Coins \"lots\"\n", "expected an integer"},
      {"coins negative are stored as asked", "set Preferences.Coins -5\n", "", "", spent},
      {"prefs set beyond 32 bits", "prefs set coins 4294967296\n", "32-bit range"},
      {"clock +10000000", "clock +10000000\n", "out of the years it can count"},
      {"clock +2562047", "clock +2562047\n", "out of the years it can count"},
      {"clock +1e300", "clock +1e300\n", "out of the years it can count"},
      {"clock +nan", "clock +nan\n", "clock +HOURS takes a number"},
      {"axis 1e39", "axis Horizontal 1e39\n", "axis takes a name and a number"},
      {"axis far out of range plays on", kGameplay + "axis Horizontal 1e30\naxis \"Mouse X\" -1e30\nframes 30\n", ""},
  });
}

TEST_F(BadInputTest, DamagedStoresAreSetAsideWithTheirBytesAndPlayGoesOn) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& file)> damage;
  };
  const std::vector<Case> cases = {
      {"random bytes",
       [](const fs::path& file) {
         std::string junk(8192, '\0');
         std::mt19937 bytes(11);
         for (char& c : junk) c = static_cast<char>(bytes());
         WriteFile(file, junk);
       }},
      {"truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2 + 100); }},
      {"its header torn", [](const fs::path& file) {
         std::string bytes = ReadFile(file);
         for (std::size_t i = 16; i < 100 && i < bytes.size(); ++i) bytes[i] = '\xff';
         WriteFile(file, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    Seed();
    const fs::path file = data_ / "settings.db";
    c.damage(file);
    const std::string damaged = ReadFile(file);
    const Outcome o = Play({{"--data-dir", data_.string()}, "get Preferences.Coins\nset Preferences.Coins 40\n"});
    ExpectAccepted(o);
    EXPECT_NE(o.err.find("is damaged"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("0\n"), std::string::npos) << o.out;
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data_))
      if (const std::string name = entry.path().filename().string();
          name.starts_with("settings.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), damaged);
    EXPECT_EQ(StoredKeys(file).value_or(Keys{})["coins"], "40");
  }
}

TEST_F(BadInputTest, DataDirectoriesThatCannotServe) {
  // The store's place is taken by a directory: play goes on in memory, and
  // the directory is left alone.
  fs::create_directories(data_ / "settings.db" / "inside");
  Outcome o = Play({{"--data-dir", data_.string()}, "set Preferences.Coins 9\nget Preferences.Coins\n"});
  ExpectAccepted(o);
  EXPECT_NE(o.err.find("kept in memory only"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "9\n");
  EXPECT_TRUE(fs::is_directory(data_ / "settings.db" / "inside"));

  // A data directory that is a file, or lies under one, is bad input.
  WriteFile(root_ / "file", "mine");
  for (const fs::path& dir : {root_ / "file", root_ / "file" / "below"}) {
    ExpectRefused(Play({{"--data-dir", dir.string()}}), "cannot use the data directory");
    EXPECT_EQ(ReadFile(root_ / "file"), "mine");
  }

  // One that does not exist yet is made, with its parents.
  o = Play({{"--data-dir", (root_ / "new" / "deeper").string()}, "set Preferences.Coins 3\n"});
  ExpectAccepted(o);
  EXPECT_EQ(StoredKeys(root_ / "new" / "deeper" / "settings.db").value_or(Keys{})["coins"], "3");
}

TEST_F(BadInputTest, AReadOnlyDataDirectoryPlaysWithTheSavedProgressAndKeepsItIntact) {
  Seed();
  fs::permissions(data_ / "settings.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  Invocation run{{"--data-dir", data_.string()},
          "get Preferences.Coins\nget Preferences.Level\nset Preferences.Coins 5\nget Preferences.Coins\n"};
  run.asNobody = true;
  const Outcome o = Play(run);
  ExpectAccepted(o);
  EXPECT_EQ(o.out, "1234\n3\n5\n");
  EXPECT_NE(o.err.find("changes will not be kept"), std::string::npos) << o.err;
  ExpectSavedUnchanged();
}

TEST_F(BadInputTest, ASignalStopsAScriptedRunBetweenFramesWithItsSavesWritten) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Seed();
    Invocation run{{"--data-dir", data_.string()}, "set Preferences.Coins 77\nframes 100000000\n"};
    run.signal = signal;
    // Once the script's first line has run, the rest is a long frames line.
    run.signalWhen = [this] { return SavedProgress(data_ / "settings.db").value_or(Keys{})["coins"] == "77"; };
    const Outcome o = Play(run);
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.code, 128 + signal) << o.err;
    EXPECT_NE(o.err.find("stopped by signal"), std::string::npos) << o.err;
    EXPECT_EQ(StoredKeys(data_ / "settings.db").value_or(Keys{})["coins"], "77");
  }
}

}  // namespace
