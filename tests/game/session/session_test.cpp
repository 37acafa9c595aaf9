/*
 * Checks the state that outlives a scene: preferences kept on disk, the session record kept in
 * memory, and singletons created on demand. Each test works in its own store directory, and
 * Restart reopens that directory after dropping the loaded Preferences, so later reads come from
 * disk. The fixture does not reset GameManager or the scene build list, so tests that change them
 * restore them at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/storage/settings_store.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"
#include "game/session/singleton_pattern.h"

namespace ironshift {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running side by side out of each other's
    // store.
    dir = std::filesystem::temp_directory_path() /
          ("ironshift-session-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(SettingsStore::Open(dir.string()));
    // Preferences holds loaded values in memory, so it must be forgotten whenever the store
    // underneath changes.
    Preferences::ForgetForTests();
  }
  void TearDown() override {
    SettingsStore::Close();
    Preferences::ForgetForTests();
    std::filesystem::remove_all(dir);
  }
  // A new process as far as the store and Preferences can tell.
  void Restart() {
    SettingsStore::Close();
    Preferences::ForgetForTests();
    ASSERT_TRUE(SettingsStore::Open(dir.string()));
  }
  std::filesystem::path dir;
};

TEST_F(SessionTest, FirstLaunchDefaults) {
  Preferences& p = Preferences::Instance();
  EXPECT_EQ(p.Level(), 1);
  EXPECT_EQ(p.Level2(), 1);
  EXPECT_EQ(p.Coins(), 0);
  EXPECT_EQ(p.RateUs(), 1);
  EXPECT_EQ(p.isRate(), 0);
  EXPECT_EQ(p.Score(), 0);
  EXPECT_FALSE(SettingsStore::HasKey("level"));  // reading saves nothing
}

TEST_F(SessionTest, SettingOnePropertyWritesAllSixKeysAndSurvivesARestart) {
  Preferences::Instance().SetCoins(500);
  // The welcome bonus is not among the six saved keys, so it reads 0 after the restart although
  // the coins survive.
  Preferences::Instance().SetWelcomeBonus(1000);
  for (const char* key : {"level", "level2", "coins", "rateUs", "israte", "score"})
    EXPECT_TRUE(SettingsStore::HasKey(key)) << key;
  EXPECT_EQ(SettingsStore::GetInt("level"), 1);
  EXPECT_EQ(SettingsStore::GetInt("rateUs"), 1);
  EXPECT_FALSE(SettingsStore::HasPendingChanges());  // flushed at once
  Restart();
  EXPECT_EQ(Preferences::Instance().Coins(), 500);
  EXPECT_EQ(Preferences::Instance().WelcomeBonus(), 0);
}

TEST_F(SessionTest, ResetDeletesEveryKeyAndReloadsDefaults) {
  Preferences::Instance().SetLevel(7);
  // These keys are written straight to the store, not through Preferences, and Reset must remove
  // them too.
  SettingsStore::SetInt("Vehicle2", 1);
  SettingsStore::SetString("DAILY_BONUS_LAST_TIME_", "2026-12-23");
  SettingsStore::SetFloat("Music", 0.5f);
  Preferences::Instance().Reset();
  EXPECT_TRUE(SettingsStore::Keys().empty());
  EXPECT_EQ(Preferences::Instance().Level(), 1);
  Restart();
  EXPECT_FALSE(SettingsStore::HasKey("Vehicle2"));
}

TEST_F(SessionTest, SessionRecordCrossesSceneLoads) {
  Engine engine;
  SceneManager::ClearBuildList();
  SceneManager::Register(1, "Menu", [](Scene&) {});
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(&gm, GameManager::instance);
  gm.mode = 3;
  gm.CurrentLevel = 9;
  gm.SessionStatus = 1;
  SceneManager::LoadScene(1);
  engine.Frame();
  EXPECT_EQ(GameManager::Instance().mode, 3);
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 9);
  // The singleton lasts as long as the process, so mode 3 and level 9 would otherwise carry over
  // into later tests.
  gm.mode = 1;
  gm.CurrentLevel = 1;
  gm.SessionStatus = 0;
  SceneManager::ClearBuildList();
}

class Hub : public SingletonPattern<Hub> {
 public:
  // Zero marks an instance made on demand; the one placed by the scene builder gets 4.
  int value = 0;
};

TEST_F(SessionTest, SingletonMakesExactlyOneAndRefreshesAfterALoad) {
  Engine engine;
  SceneManager::ClearBuildList();
  SceneManager::Register(4, "GamePlay", [](Scene&) { GameObject::Create("Hub")->AddComponent<Hub>()->value = 4; });
  std::size_t before = engine.activeScene().objectCount();
  Hub* made = Hub::Instance();
  EXPECT_EQ(engine.activeScene().objectCount(), before + 1);
  EXPECT_EQ(Hub::Instance(), made);
  EXPECT_EQ(engine.activeScene().objectCount(), before + 1);
  // The load destroys the first Hub with its scene. Instance must then find the Hub the new scene
  // brought, not return a stale pointer or make another one, whose value would be 0.
  SceneManager::LoadScene(4);
  engine.Frame();
  EXPECT_EQ(Hub::Instance()->value, 4);  // the new scene's own
  SceneManager::ClearBuildList();
}

}  // namespace
}  // namespace ironshift
