/*
 * Checks the timeline of the loading screen: texts shown in turn, a bar and a slider that fill
 * along with them, and then the menu. The sequence starts by itself if a yes is stored and
 * otherwise waits for StartDisclaimer. Counted from that start, the first text comes after one
 * second, the others follow two seconds apart, and with N texts the menu opens at 3 + 2N seconds.
 * The tests look just before and just after these moments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/loading/assets_loading_script.h"

namespace ironshift {
namespace {

class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() { SettingsStore::DeleteAll(); }
  ~LoadingTest() override {
    SceneManager::ClearBuildList();
    SettingsStore::DeleteAll();
  }
  // A stored answer has to be written before this call. The texts are captured by value because
  // the builder runs later, inside LoadScene.
  void Open(std::vector<std::string> texts) {
    SceneManager::ClearBuildList();
    SceneManager::Register(0, "Loading", [this, texts](Scene&) {
      script = GameObject::Create("LoadingScreen")->AddComponent<AssetsLoadingScript>();
      script->Instructions = texts;
      script->ShowText = GameObject::Create("ShowText")->AddComponent<Text>();
      Image* bar = GameObject::Create("FillBar")->AddComponent<Image>();
      bar->type = ImageType::Filled;
      // A fill that the script itself would not start from: it drops to 0 once the sequence runs,
      // and still reads 0.3 while the screen waits.
      bar->SetFillAmount(0.3f);
      script->FillBar = bar;
      script->car = GameObject::Create("car")->AddComponent<Slider>();
    });
    SceneManager::Register(1, "MainMenu", [](Scene&) {});
    SceneManager::LoadScene(0);
    engine.Frame();  // the load itself
  }
  // Runs to that many seconds after the scene opened.
  void RunTo(float seconds) {
    while (elapsed + 1e-4f < seconds) {
      engine.Frame();
      elapsed += 1.0f / 60.0f;
    }
  }
  std::string Shown() const { return script->ShowText->text; }
  std::string SceneName() const { return SceneManager::GetActiveScene().name(); }

  Engine engine{EngineConfig{}};
  AssetsLoadingScript* script = nullptr;
  float elapsed = 0.0f;
};

TEST_F(LoadingTest, AfterAYesTheTextsStartAtOneSecondAndTheMenuFollowsAt3Plus2N) {
  SettingsStore::SetInt("ConsentAccepted", 1);
  Open({"one", "two", "three", "four"});
  RunTo(0.95f);
  EXPECT_EQ(Shown(), "");
  RunTo(1.05f);
  EXPECT_EQ(Shown(), "one");
  // Twenty ticks for each text make 80 for four, so one tick adds 1/80.
  EXPECT_FLOAT_EQ(script->incrementvalue, 1.0f / 80.0f);
  EXPECT_FLOAT_EQ(script->FillBar->fillAmount(), 0.0f);
  RunTo(3.05f);
  EXPECT_EQ(Shown(), "two");
  RunTo(7.05f);
  EXPECT_EQ(Shown(), "four");
  // Full once the last text has shown for two seconds (80 ticks of 1/80), and it stays full.
  RunTo(9.1f);
  EXPECT_NEAR(script->FillBar->fillAmount(), 1.0f, 1e-5f);
  EXPECT_NEAR(script->car->value(), 1.0f, 1e-5f);
  // The bar filled at about 9 s, but the menu comes at 3 + 2 * 4 = 11 s. In between, the value
  // must not go past 1.
  RunTo(10.9f);
  EXPECT_FLOAT_EQ(script->FillBar->fillAmount(), 1.0f);
  EXPECT_FLOAT_EQ(script->car->value(), 1.0f);
  RunTo(10.95f);
  EXPECT_EQ(SceneName(), "Loading");
  RunTo(11.05f);
  EXPECT_EQ(SceneName(), "MainMenu");
}

TEST_F(LoadingTest, OneTextFillsInTwentyTicksAndOpensTheMenuAtFiveSeconds) {
  SettingsStore::SetInt("ConsentAccepted", 1);
  Open({"only"});
  RunTo(1.05f);
  EXPECT_FLOAT_EQ(script->incrementvalue, 0.05f);
  RunTo(2.02f);
  // About ten of the twenty ticks are done, and the tolerance allows for one tick of 0.05 either
  // way.
  EXPECT_NEAR(script->FillBar->fillAmount(), 0.5f, 0.051f);
  RunTo(4.95f);
  EXPECT_EQ(SceneName(), "Loading");
  RunTo(5.05f);
  EXPECT_EQ(SceneName(), "MainMenu");
}

TEST_F(LoadingTest, WithoutAYesNothingMovesUntilTheQuestionIsAnswered) {
  // -1 stands for no key at all and 0 for a stored no; both have to wait.
  for (int stored : {-1, 0}) {
    SettingsStore::DeleteAll();
    if (stored >= 0) SettingsStore::SetInt("ConsentAccepted", stored);
    // The engine is reused for the second round, so the clock is set back to count from the newly
    // opened scene.
    elapsed = 0.0f;
    Open({"one"});
    RunTo(4.0f);
    EXPECT_EQ(Shown(), "");
    EXPECT_FLOAT_EQ(script->FillBar->fillAmount(), 0.3f);
    // The sequence counts from this call at 4 s, so the text is due at 5 s and the menu at 4 + 5 =
    // 9 s.
    script->StartDisclaimer();
    RunTo(4.95f);
    EXPECT_EQ(Shown(), "");
    RunTo(5.05f);
    EXPECT_EQ(Shown(), "one");
    RunTo(9.05f);
    EXPECT_EQ(SceneName(), "MainMenu");
  }
}

}  // namespace
}  // namespace ironshift
