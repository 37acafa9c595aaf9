/*
 * Checks that a robot bought in the selection scene survives a sudden end of the process. A forked
 * child opens the store directory, sets the coins, clicks through the real scene and kills itself.
 * The parent waits for that death, then opens the same directory and reads what reached the disk.
 * The directory name is the link between the two processes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/build_list.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/bus_selection.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

// The robot selection as a player meets it, on a real store file: the buttons
// are pressed through the UI and the process is killed straight after.
class RobotShopTest : public ::testing::Test {
 protected:
  // Test name and process id make the directory unique, so parallel runs do not share a store.
  RobotShopTest() : dir(::testing::TempDir() + "robot_shop_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(getpid())) {
    std::filesystem::remove_all(dir);
  }
  ~RobotShopTest() override { std::filesystem::remove_all(dir); }

  // In a child process: the shop with this many coins, the presses, then a kill.
  void PressThenKill(int32_t coins, std::initializer_list<const char*> presses) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log::SetEchoToStderr(false);
      // The child leaves through _exit, which skips destructors and exit handlers. Code 2 means
      // the store did not open, 3 a refused press, 4 a kill that returned.
      if (!SettingsStore::Open(dir)) _exit(2);
      Preferences::ForgetForTests();
      Preferences::Instance().SetCoins(coins);
      Engine engine{EngineConfig{.waitForLoads = true}};
      UiSystem::Install(engine);
      SceneManager::ClearBuildList();
      RegisterBuildList();
      SceneManager::LoadScene("BusSelection");
      engine.RunFrames(3);
      for (const char* path : presses) {
        std::string why;
        if (!UiEvents::Click(GameObject::Find(path), &why)) _exit(3);
      }
      // SIGKILL cannot be caught, so no destructor gets a chance to save late.
      kill(getpid(), SIGKILL);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
  }

  std::string dir;
};

TEST_F(RobotShopTest, AKillRightAfterAPurchaseKeepsTheCoinsAndTheRobotTogether) {
  PressThenKill(1000, {"Canvas/Screen/RightButton", "Canvas/Screen/Info/BuyButton"});
  ASSERT_TRUE(SettingsStore::Open(dir));
  EXPECT_EQ(SettingsStore::GetInt("coins"), 500);
  EXPECT_EQ(SettingsStore::GetInt("Vehicle2"), 1);
  SettingsStore::DeleteAll();
  SettingsStore::Close();
}

// The first test pays 1000 - 500, so 499 is one coin short.
TEST_F(RobotShopTest, AKillAfterAPurchaseWithTooFewCoinsFindsNothingBought) {
  PressThenKill(499, {"Canvas/Screen/RightButton", "Canvas/Screen/Info/BuyButton"});
  ASSERT_TRUE(SettingsStore::Open(dir));
  EXPECT_EQ(SettingsStore::GetInt("coins"), 499);
  EXPECT_FALSE(SettingsStore::HasKey("Vehicle2"));
  SettingsStore::DeleteAll();
  SettingsStore::Close();
}

}  // namespace
}  // namespace ironshift
