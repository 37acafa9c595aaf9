/*
 * Checks how the data directory is chosen from an override, XDG_DATA_HOME and HOME, and how it is
 * created on disk; the fixture saves both variables before a test and puts them back afterwards,
 * since the environment is shared by the whole process.
 */
#include "engine/storage/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ironshift {
namespace {

namespace fs = std::filesystem;

class DataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedXdg_ = Get("XDG_DATA_HOME");
    savedHome_ = Get("HOME");
  }
  void TearDown() override {
    Put("XDG_DATA_HOME", savedXdg_);
    Put("HOME", savedHome_);
  }
  // An unset variable comes back as nullopt and one that is set but empty as "", so TearDown can
  // restore either state exactly.
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(DataDirectoryTest, ResolvesOverrideThenXdgThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg, home;
    std::string overrideDir, expected;
  };
  // An empty or relative XDG_DATA_HOME counts as unset. The override may be relative and is
  // returned as given, without the ironshift suffix.
  const Case cases[] = {
      {"override wins", "/xdg", "/home/p", "relative/custom", "relative/custom"},
      {"xdg data home", "/xdg", "/home/p", "", "/xdg/ironshift"},
      {"empty xdg falls back to home", "", "/home/p", "", "/home/p/.local/share/ironshift"},
      {"relative xdg is ignored", "rel/data", "/home/p", "", "/home/p/.local/share/ironshift"},
      {"unset xdg", std::nullopt, "/home/p", "", "/home/p/.local/share/ironshift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("XDG_DATA_HOME", c.xdg);
    Put("HOME", c.home);
    EXPECT_EQ(ResolveDataDirectory(c.overrideDir), c.expected);
  }
}

TEST_F(DataDirectoryTest, EnsureDirectoryMakesParentsAndRefusesFiles) {
  // mkdtemp overwrites the X's in place, so root must be a mutable string and holds the real name
  // only after the call.
  std::string root = (fs::temp_directory_path() / "datadir-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  const fs::path nested = fs::path(root) / "a" / "b" / "ironshift";

  EXPECT_TRUE(EnsureDirectory(nested.string()));
  EXPECT_TRUE(fs::is_directory(nested));
  // Asking again for a directory that exists must succeed too.
  EXPECT_TRUE(EnsureDirectory(nested.string()));

  const fs::path file = fs::path(root) / "plain-file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(EnsureDirectory(file.string()));
  EXPECT_FALSE(EnsureDirectory((file / "below").string()));
  EXPECT_FALSE(EnsureDirectory(""));

  fs::remove_all(root);
}

}  // namespace
}  // namespace ironshift
