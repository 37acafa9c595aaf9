/*
 * Drives a loaded gameplay scene through the level manager and checks score text, clock, dialogs,
 * sound and saved progress. Apart from the clock formatting check, the tests get a manager from
 * Load or Play, change its fields or report kills, advance time with Run or engine frames, and
 * read the results back. Reported points arrive after about one second and an end dialog about
 * three seconds after the level is decided, so the waits fall just before or after those moments.
 * Mode and level live in the GameManager singleton, so a test that needs others sets them before
 * it loads the scene.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

// Returns the label itself rather than a copy, so each call reads the text and colour as of the
// latest tick.
const Text& Clock(LevelManager& lm) { return *lm.Game_Elements.Timer_txt; }

TEST_F(LevelTest, FirstLevelStartsBehindTheInstructionPanelAndWinsAtFiveHundred) {
  LevelManager& lm = Load();
  EXPECT_EQ(lm.scoreText->text, "0 / 500");
  EXPECT_EQ(lm.Objectives, 5);
  EXPECT_TRUE(lm.Game_Elements.Instruction_Panel->activeSelf());
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_EQ(lm.canvases[0]->alpha, 0.0f);
  EXPECT_TRUE(lm.PlayerMain->activeInHierarchy());
  EXPECT_TRUE(Recorded("Mode_1_LevelStart_1"));
  EXPECT_EQ(SettingsStore::GetInt("LevelStart"), 1);

  // Load leaves the instruction panel up, so the test presses its button; until then sound is
  // paused and the first canvas is fully transparent.
  std::string why;
  EXPECT_TRUE(UiEvents::Click(Require(GameObject::Find("Canvas/InstructionPanel/PlayButton")), &why)) << why;
  EXPECT_FALSE(lm.Game_Elements.Instruction_Panel->activeSelf());
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_EQ(lm.canvases[0]->alpha, 1.0f);

  // One kill worth exactly the 500 target shows that reaching the score is enough. The points are
  // still missing after 0.9 s and are there after 1.1 s.
  EnemySpawnManager::instance->OnEnemyDeath(false, 500, {0, 0, 0});
  Run(0.9f);
  EXPECT_EQ(lm.Score, 0);
  Run(0.2f);
  EXPECT_EQ(lm.scoreText->text, "500 / 500");
  EXPECT_TRUE(lm.WinObject->activeSelf());
  EXPECT_FALSE(lm.AllPlayers->activeSelf());
  // Winning by score closes all five objectives at once, while the dialog still waits for its own
  // delay.
  EXPECT_EQ(lm.Objectives, 0);
  EXPECT_TRUE(LevelManager::isCompleteGame);
  EXPECT_FALSE(lm.Game_Elements.LevelComplete->activeSelf());
  Run(3.0f);
  EXPECT_TRUE(lm.Game_Elements.LevelComplete->activeSelf());
  EXPECT_FALSE(lm.Game_Elements.LevelFailed->activeSelf());
  EXPECT_FALSE(lm.RobotControls->activeSelf());
  EXPECT_EQ(lm.gunIcon->alpha, 0.0f);
  EXPECT_EQ(Preferences::Instance().Level(), 2);
  EXPECT_TRUE(Recorded("Mode_1_LevelCompleted_1"));
}

TEST_F(LevelTest, FreeModeShowsTheBareScoreAndIsNeverWonByScore) {
  GameManager::Instance().mode = 2;
  // The session keeps level 6, but the manager runs free mode as level 0, which is also the number
  // in the recorded event.
  GameManager::Instance().CurrentLevel = 6;
  LevelManager& lm = Play();
  EXPECT_EQ(lm.Current, 0);
  EXPECT_EQ(lm.Game_Elements.InstructionText->text, lm.openWorldObjective);
  EXPECT_TRUE(Recorded("FreeMod_LevelStart_0"));
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 6);
  EnemySpawnManager::instance->OnEnemyDeath(false, 5000, {0, 0, 0});
  Run(1.5f);
  EXPECT_EQ(lm.scoreText->text, "5000");
  EXPECT_EQ(lm.Objectives, 5);
  EXPECT_FALSE(lm.WinObject->activeSelf());
  EXPECT_FALSE(LevelManager::isCompleteGame);
}

TEST_F(LevelTest, TheClockTurnsRedAtFifteenAndLosesOnTheTickThatReachesZero) {
  LevelManager& lm = Play();
  // The clock ticks once a second: nothing has changed at 0.5 s, and the tick at 1 s takes 16 to
  // 15. At 15.05 s it reads 1 and at 16.05 s it reads 0, which is the losing tick.
  lm.LevelTime = 16;
  Run(0.5f);
  EXPECT_NE(Clock(lm).color, Color::red());
  Run(0.55f);
  EXPECT_EQ(Clock(lm).text, "00:15");
  EXPECT_EQ(Clock(lm).color, Color::red());
  EXPECT_TRUE(lm.SFX_Elements.CoundDownSFX->activeSelf());
  Run(14.0f);
  EXPECT_EQ(Clock(lm).text, "00:01");
  EXPECT_EQ(GameManager::Instance().GameStatus, "");
  Run(1.0f);
  EXPECT_EQ(Clock(lm).text, "00:00");
  EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
  EXPECT_FALSE(lm.SFX_Elements.CoundDownSFX->activeSelf());
  Run(3.1f);
  EXPECT_TRUE(lm.Game_Elements.LevelFailed->activeSelf());
  EXPECT_FALSE(lm.Game_Elements.LevelComplete->activeSelf());
  EXPECT_TRUE(Recorded("Mode_1_LevelFailed_1"));
  EXPECT_EQ(Preferences::Instance().Level(), 1);
  // The repeating timer has to be cancelled on a loss; three more ticks would otherwise carry
  // LevelTime below zero.
  Run(3.0f);
  EXPECT_EQ(lm.LevelTime, 0.0f);
  EXPECT_FALSE(lm.IsInvoking("GameTimer"));
}

TEST_F(LevelTest, ClosedObjectivesStopTheClockAndPauseHoldsIt) {
  LevelManager& lm = Play();
  lm.LevelTime = 100;
  // The extra 0.05 s keeps the wait clear of the tick at 2 s, so exactly two ticks are counted.
  Run(2.05f);
  EXPECT_EQ(lm.LevelTime, 98.0f);
  lm.PauseGame();
  EXPECT_FLOAT_EQ(Time::timeScale, 0.00001f);
  EXPECT_TRUE(AudioListener::pause());
  // The time scale is tiny rather than zero, so frames still run, but 600 of them add far less
  // than the 0.95 s of game time left before the next tick.
  engine.RunFrames(600);
  EXPECT_EQ(lm.LevelTime, 98.0f);
  lm.ResumeGame();
  EXPECT_FALSE(AudioListener::pause());
  Run(1.0f);
  EXPECT_EQ(lm.LevelTime, 97.0f);

  // Five seconds would be enough to run a clock of 2 down to a loss, so an unchanged value shows
  // that it stops once no objective is open.
  lm.Objectives = 0;
  lm.LevelTime = 2;
  Run(5.0f);
  EXPECT_EQ(lm.LevelTime, 2.0f);
  EXPECT_EQ(GameManager::Instance().GameStatus, "");
  EXPECT_FALSE(lm.Game_Elements.LevelFailed->activeSelf());
}

TEST_F(LevelTest, WinningRaisesTheSavedLevelOnlyWhenItIsTheHighestUnlocked) {
  struct Case {
    int mode, level, savedBefore, savedAfter;
    const char* dialog;
  } cases[] = {
      {1, 7, 7, 8, "LevelComplete"},   {1, 5, 8, 8, "LevelComplete"},  {3, 4, 4, 5, "LevelComplete"},
      {1, 100, 100, 100, "FinalComplete"}, {2, 3, 1, 1, "LevelComplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " level " << c.level);
    GameManager& s = GameManager::Instance();
    s.mode = c.mode;
    s.CurrentLevel = c.level;
    s.SessionStatus = 1;
    // The counter not under test goes back to 1, so progress from an earlier case cannot leak into
    // this one.
    Preferences::Instance().SetLevel(c.mode == 1 ? c.savedBefore : 1);
    Preferences::Instance().SetLevel2(c.mode == 3 ? c.savedBefore : 1);
    LevelManager& lm = Play();
    // Two wins in a row, as two kills landing together give: progress still moves once.
    lm.ShowCompleteEffect();
    lm.ShowCompleteEffect();
    Run(3.1f);
    EXPECT_EQ(c.mode == 3 ? Preferences::Instance().Level2() : Preferences::Instance().Level(),
              c.mode == 2 ? 1 : c.savedAfter);
    EXPECT_TRUE(Require(GameObject::Find(std::string("Canvas/") + c.dialog))->activeSelf());
  }
}

TEST_F(LevelTest, NextLevelGoesToTheMenuBeforeEveryThirdLevel) {
  struct Case {
    int level, nextLevel, scene;
  } cases[] = {{2, 3, 1}, {3, 4, 4}, {100, 100, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    GameManager::Instance().CurrentLevel = c.level;
    GameManager::Instance().SessionStatus = 1;
    LevelManager& lm = Play();
    lm.ShowCompleteEffect();
    Run(3.1f);
    Ref<GameObject> loading = lm.Game_Elements.LoadingScreen;
    // Level 100 ends in the FinalComplete dialog, so the button on LevelComplete is not on show
    // and the method is called directly.
    if (c.level == 100)
      lm.NextLevel();
    else
      EXPECT_TRUE(UiEvents::Click(Require(GameObject::Find("Canvas/LevelComplete/NextButton"))));
    EXPECT_EQ(GameManager::Instance().CurrentLevel, c.nextLevel);
    // Checked before the next frame, because that frame carries out the scene change and replaces
    // these objects.
    EXPECT_EQ(loading->activeSelf(), c.level != 100);
    engine.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), c.scene);
  }
}

TEST_F(LevelTest, RetryReplaysTheSameLevel) {
  GameManager::Instance().CurrentLevel = 9;
  GameManager::Instance().SessionStatus = 1;
  LevelManager& first = Play();
  // A Ref turns false when its object is destroyed, which proves that the scene was rebuilt and
  // not merely reset.
  Ref<LevelManager> old = &first;
  first.RetryLevel();
  engine.Frame();
  engine.Frame();
  EXPECT_FALSE(old);
  LevelManager& lm = *Require(FindObjectOfType<LevelManager>(true));
  EXPECT_EQ(lm.Current, 9);
  EXPECT_EQ(lm.scoreText->text, "0 / 2100");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 4);
}

TEST_F(LevelTest, ALossWithNoOpenObjectivesSoundsLikeAWinButShowsTheFailure) {
  LevelManager& lm = Play();
  // The sound follows the open objectives and the dialog follows GameStatus. Setting them against
  // each other shows that each is decided separately.
  lm.Objectives = 0;
  GameManager::Instance().GameStatus = "Loose";
  lm.OnLevelCheck();
  std::string heard;
  for (const VoiceInfo& v : AudioSystem::Get().mixer().Voices())
    if (v.owner == lm.SFX_Elements.FXAudioSource->handle() && v.oneShot) heard = v.clipName;
  EXPECT_EQ(heard, lm.SFX_Elements.LevelCompleteSFX->name());
  EXPECT_FALSE(lm.SFX_Elements.Background_SFX->activeSelf());
  // The source playing the closing sound must be the only one left enabled.
  for (const Ref<AudioSource>& s : lm.allAudioSource)
    EXPECT_EQ(s->enabled(), s == lm.SFX_Elements.FXAudioSource.get()) << s->gameObject()->name;
  Run(3.1f);
  EXPECT_TRUE(lm.Game_Elements.LevelFailed->activeSelf());
  EXPECT_FALSE(lm.Game_Elements.LevelComplete->activeSelf());
}

TEST_F(LevelTest, TheClockReadsMinutesAndSeconds) {
  EXPECT_EQ(FormatClock(75), "01:15");
  EXPECT_EQ(FormatClock(0), "00:00");
  EXPECT_EQ(FormatClock(600), "10:00");
  // Negative time is not clamped: the minutes stay at zero and the sign goes before the padded
  // seconds.
  EXPECT_EQ(FormatClock(-1), "00:-01");
}

}  // namespace
}  // namespace ironshift::testing
