/*
 * Opens the main menu and checks what it restores on entry, how the welcome bonus is paid out and
 * what its links and exit button ask of the platform. The registered scene builder creates the
 * menu with the screens it switches between, and opening it again gives a new menu over the same
 * stored preferences. Coins are compared both in the preferences and in the label. Links go to a
 * recording launcher, so nothing is really opened.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/packages/analytics.h"
#include "engine/packages/application.h"
#include "engine/packages/camera_effects.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/graphic.h"
#include "game/frontend/main_menu/main_menu.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    Analytics::ClearRecorded();
    SceneManager::ClearBuildList();
    SceneManager::Register(1, "MainMenu", [this](Scene&) {
      GameObject* go = GameObject::Create("Menu");
      menu = go->AddComponent<MainMenu>();
      menu->coins = GameObject::Create("Coins")->AddComponent<Text>();
      menu->welcomeBonus = GameObject::Create("WelcomeBonus");
      menu->menuScreen = GameObject::Create("MenuScreen");
      menu->ExitDialog = GameObject::Create("ExitDialog");
      menu->ExitDialog->SetActive(false);
      // Set not to play by itself, so a burst that is playing later must have been started by the
      // claim.
      GameObject::Create("Stars", menu->welcomeBonus->transform())->AddComponent<StarBurstEffect>()->playOnEnable = false;
    });
  }
  ~MainMenuTest() override {
    SceneManager::ClearBuildList();
    // Time scale, audio pause, cursor, launcher and quit request are global and would otherwise
    // carry over into the next test.
    Time::timeScale = 1.0f;
    AudioListener::SetPause(false);
    Cursor::lockState = CursorLockMode::None;
    Cursor::visible = true;
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
    Application::SetLauncher({});
    Application::ClearQuitRequest();
  }
  void Open() {
    SceneManager::LoadScene(1);
    engine.RunFrames(2);
  }

  Engine engine{EngineConfig{}};
  MainMenu* menu = nullptr;
};

TEST_F(MainMenuTest, ALevelLeftPausedRunsAgainInTheMenu) {
  // Leaves the global state as a paused level would, before the menu loads and has to undo it.
  Time::timeScale = 0.00001f;
  AudioListener::SetPause(true);
  Cursor::lockState = CursorLockMode::Locked;
  Cursor::visible = false;
  Open();
  EXPECT_EQ(MainMenu::mainMenu.get(), menu);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible);
  // Calling back() on an empty list is undefined, so the test stops here if nothing was recorded.
  ASSERT_FALSE(Analytics::RecordedLines().empty());
  EXPECT_NE(Analytics::RecordedLines().back().find("\"MainMenu_Screen\""), std::string::npos);
}

TEST_F(MainMenuTest, TheWelcomeClaimPaysAfterThreeSecondsOfRealTimeAndGreetsOnlyOnce) {
  Open();
  EXPECT_TRUE(menu->welcomeBonus->activeSelf());
  EXPECT_FALSE(menu->menuScreen->activeSelf());
  EXPECT_EQ(menu->coins->text, "0");
  // Even with time stopped, the claim completes on the real clock.
  Time::timeScale = 0.0f;
  menu->WelcomeBonusOff();
  EXPECT_TRUE(StarBurstEffect::instance->isPlaying());
  // 178 frames at 1/60 s are 2.97 s, just short of the payout. The three frames further down bring
  // it to 3.02 s.
  engine.RunFrames(178);
  EXPECT_EQ(Preferences::Instance().Coins(), 0);
  EXPECT_TRUE(menu->welcomeBonus->activeSelf());
  engine.RunFrames(3);
  EXPECT_EQ(Preferences::Instance().Coins(), 1000);
  EXPECT_EQ(menu->coins->text, "1000");
  EXPECT_FALSE(menu->welcomeBonus->activeSelf());
  EXPECT_TRUE(menu->menuScreen->activeSelf());

  Time::timeScale = 1.0f;
  // Loads a second menu over the same store, which has to remember the claim and go straight to
  // the menu screen.
  Open();
  EXPECT_FALSE(menu->welcomeBonus->activeSelf());
  EXPECT_TRUE(menu->menuScreen->activeSelf());
}

TEST_F(MainMenuTest, TwoClaimsBeforeTheFirstPaysPayTwiceAndTheTopSaturates) {
  Open();
  menu->WelcomeBonusOff();
  // Half a second later the first claim is still waiting, so two are pending at once. Each pays
  // 1000, and the 200 frames after the second, about 3.3 s, cover both.
  engine.RunFrames(30);
  menu->WelcomeBonusOff();
  engine.RunFrames(200);
  EXPECT_EQ(Preferences::Instance().Coins(), 2000);
  EXPECT_EQ(menu->coins->text, "2000");

  // Ten below the top, so another 1000 would overflow a plain 32-bit addition.
  Preferences::Instance().SetCoins(std::numeric_limits<int32_t>::max() - 10);
  menu->WelcomeBonusOff();
  engine.RunFrames(200);
  EXPECT_EQ(Preferences::Instance().Coins(), std::numeric_limits<int32_t>::max());
}

TEST_F(MainMenuTest, TheLinksHandTheirAddressToTheOpenerAndYesQuits) {
  std::vector<std::vector<std::string>> launched;
  // Holds the local list by reference, so it must not be called after the test body; the fixture's
  // destructor replaces it.
  Application::SetLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  Open();
  menu->storePage = "https://ironshift.example/store";
  menu->developerPage = "https://ironshift.example/games";
  menu->RateUsLink();
  menu->MoreFunBtn();
  menu->OpenStaticCP("https://ironshift.example/news");
  menu->OpenStaticCP("file:///etc/passwd; rm -rf ~");
  // Four links are tried but three launches are expected: the one that is not a web address must
  // be dropped before it reaches the launcher.
  ASSERT_EQ(launched.size(), 3u);
  EXPECT_EQ(launched[0].back(), "https://ironshift.example/store");
  EXPECT_EQ(launched[1].back(), "https://ironshift.example/games");
  EXPECT_EQ(launched[2].back(), "https://ironshift.example/news");
  EXPECT_FALSE(Application::quitRequested());
  menu->YesExit();
  EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
}  // namespace ironshift
