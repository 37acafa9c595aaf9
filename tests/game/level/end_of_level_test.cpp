#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/hud/hud_behaviours.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

class EndOfLevelTest : public LevelTest {};

// The player knows at once why the level ended: the banner is up on the very
// frame the end sequence starts, a camera goes round the player until the
// dialog, and the dialog tells the score against the target, the time left
// and the coins.
TEST_F(EndOfLevelTest, TheBannerSaysWhyOnTheFrameTheEndStartsAndTheDialogGivesTheFigures) {
  struct End {
    const char* banner;
    std::function<void(LevelManager&)> cause;
    const char* dialog;
    const char* figures;
  };
  const End ends[] = {
      {"Time Up", [](LevelManager& lm) { lm.LevelTime = 2.0f; }, "LevelFailed",
       "Score  0 / 500\nTime left  00:00\nCoins  0"},
      // As the health's failure sequence ends a level.
      {"Destroyed",
       [](LevelManager& lm) {
         GameManager::Instance().GameStatus = "Loose";
         lm.OnLevelCheck();
       },
       "LevelFailed", "Score  0 / 500\nTime left  02:59\nCoins  0"},
      // As the spawner does when a kill reaches the target.
      {"Level Complete",
       [](LevelManager& lm) {
         lm.Score = lm.ScoreToWin;
         lm.ShowCompleteEffect();
       },
       "LevelComplete", "Score  500 / 500\nTime left  02:59\nCoins  0"},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.banner);
    GameManager::Instance().GameStatus.clear();
    LevelManager::isCompleteGame = false;
    LevelManager& lm = Play();
    Run(1.2f);
    Transform* canvas = Require(GameObject::Find("Canvas"))->transform();
    GameObject* banner = Require(canvas->Find("EndBanner"))->gameObject();
    EXPECT_FALSE(banner->activeSelf());
    end.cause(lm);
    int frames = 0;
    while (!LevelManager::isCompleteGame && frames < 400) {
      EXPECT_FALSE(banner->activeSelf());
      engine.Frame();
      ++frames;
    }
    // OnLevelCheck between frames starts the sequence before the next one.
    ASSERT_TRUE(LevelManager::isCompleteGame);
    if (frames == 0) engine.Frame();
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(Require(banner->GetComponentInChildren<Text>())->text, end.banner);
    Camera* view = ViewCamera();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gameObject()->name, "EndCamera");

    Run(3.2f);
    GameObject* dialog = Require(canvas->Find(end.dialog))->gameObject();
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(Require(dialog->transform()->Find("Body"))->gameObject()->GetComponent<Text>()->text, end.figures);
    EXPECT_FALSE(banner->activeSelf());
  }
}

}  // namespace
}  // namespace ironshift::testing
