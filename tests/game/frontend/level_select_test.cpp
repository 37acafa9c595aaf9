/*
 * Builds the level selection scene in code and checks the grid it fills, the locks that go with a
 * mode and the ways out to the scenes before and after it. Loading scene 2 runs the fixture's
 * builder, after which the tests drive the component it created. Progress comes from the
 * preferences, while mode, level and status live in a session object that outlasts a test. Going
 * on waits half a second behind an overlay; going back does not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/texture.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/frontend/level_selection/level_select.h"
#include "game/frontend/scene_loading.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

// The name goes to the sprite as well, because the grid test tells the faces apart by it.
std::shared_ptr<Sprite> Face(const std::string& name) {
  return Sprite::Create(name, Texture2D::Create(name, 150, 118), Rect(0, 0, 150, 118));
}

class LevelSelectTest : public ::testing::Test {
 protected:
  LevelSelectTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    session.mode = 1;
    session.CurrentLevel = 1;
    session.SessionStatus = 0;
    SceneManager::ClearBuildList();
    SceneManager::Register(1, "MainMenu", [](Scene&) {});
    SceneManager::Register(2, "LevelSelection", [this](Scene&) { Build(); });
    // The indices matter as well as the names: this scene is 2, the way back leads to 1 and the
    // way on to 3.
    SceneManager::Register(3, "BusSelection", [](Scene&) {});
  }
  ~LevelSelectTest() override {
    SceneManager::ClearBuildList();
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
    // The session object is shared by the whole process, so values left by one test would reach
    // the next.
    session.mode = 1;
    session.CurrentLevel = 1;
    session.SessionStatus = 0;
  }

  // Runs during the scene load, so levels and sprites have to be changed before Open to have an
  // effect.
  void Build() {
    GameObject* go = GameObject::Create("LevelSelect");
    select = go->AddComponent<LevelSelect>();
    select->maxLevels = levels;
    select->levelSprite = sprites;
    GameObject* holder = GameObject::CreateWith<RectTransform>("Templates");
    // The template stays under an inactive parent and is not shown itself. Copies placed under the
    // grid are active there.
    holder->SetActive(false);
    GameObject* cell = GameObject::CreateWith<RectTransform>("LevelButton", holder->transform());
    cell->AddComponent<Image>();
    cell->AddComponent<Button>();
    cell->AddComponent<LevelNo>()->LevelText = GameObject::CreateWith<RectTransform>("Text", cell->transform())->AddComponent<Text>();
    select->levelButton = cell;
    select->levelsParant = GameObject::CreateWith<RectTransform>("Grid")->transform();
    select->Load_Screen = GameObject::Create("Load_Screen");
    select->Load_Screen->SetActive(false);
    select->coins = GameObject::CreateWith<RectTransform>("Coins")->AddComponent<Text>();
    select->FillBar = GameObject::CreateWith<RectTransform>("FillBar")->AddComponent<Slider>();
  }
  void Open() {
    SceneManager::LoadScene(2);
    engine.RunFrames(2);
  }
  // Tells which buttons can be pressed, in grid order, so index 0 stands for level 1.
  std::vector<bool> Open_() const {
    std::vector<bool> open;
    for (const Ref<Button>& b : select->LevelButtons) open.push_back(b->interactable);
    return open;
  }
  std::string SceneName() const { return SceneManager::GetActiveScene().name(); }

  Engine engine{EngineConfig{.waitForLoads = true}};
  // Members are built in the order of declaration, and Install needs the engine to exist already.
  InputSystem& input = Input::Install(engine);
  GameManager& session = GameManager::Instance();
  LevelSelect* select = nullptr;
  int levels = 7;
  std::vector<std::shared_ptr<Sprite>> sprites{Face("a"), Face("b"), Face("c")};
};

TEST_F(LevelSelectTest, TheGridTakesTheFacesInTurnAndNumbersEveryButton) {
  Preferences::Instance().SetCoins(1234);
  Open();
  ASSERT_EQ(select->LevelButtons.size(), 7u);
  // Button i takes face i % 3, so with three faces the seventh button is back at the first.
  const char* faces[] = {"a", "b", "c", "a", "b", "c", "a"};
  for (std::size_t i = 0; i < 7; ++i) {
    GameObject* b = select->LevelButtons[i]->gameObject();
    EXPECT_EQ(b->transform()->parent(), select->levelsParant.get());
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(b->GetComponent<Image>()->sprite->name, faces[i]) << i;
    EXPECT_EQ(b->GetComponent<LevelNo>()->levelNo, static_cast<int>(i) + 1);
    EXPECT_EQ(b->GetComponent<LevelNo>()->LevelText->text, "Level " + std::to_string(i + 1));
  }
  EXPECT_EQ(select->coins->text, "1234");
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

TEST_F(LevelSelectTest, WithoutFacesTheGridIsStillBuiltAndTheFaultIsSaidOnce) {
  sprites.clear();
  // Clears lines logged earlier, which would otherwise spoil the count below.
  Log::ClearRecent();
  Open();
  EXPECT_EQ(select->LevelButtons.size(), 7u);
  int said = 0;
  for (const std::string& line : Log::Recent()) said += line.find("no level button faces") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(LevelSelectTest, EachTrackOpensItsOwnLevelsAndLockedFalseOpensAll) {
  // The progress stored as Level2 belongs to mode 3, not mode 2, so five of the seven levels open
  // there.
  Preferences::Instance().SetLevel2(5);
  Open();
  // Fresh progress on track 1: the first level alone.
  select->SelectMode(1);
  EXPECT_EQ(Open_(), (std::vector<bool>{true, false, false, false, false, false, false}));
  select->SelectMode(3);
  EXPECT_EQ(session.mode, 3);
  EXPECT_EQ(Open_(), (std::vector<bool>{true, true, true, true, true, false, false}));
  // Going back to track 1 must lock again the buttons that track 3 had opened.
  select->SelectMode(1);
  EXPECT_EQ(Open_(), (std::vector<bool>{true, false, false, false, false, false, false}));
  select->Locked = false;
  select->LevelStatus();
  EXPECT_EQ(Open_(), std::vector<bool>(7, true));
  // A mode the game does not have changes nothing but still re-applies the locks.
  select->Locked = true;
  select->SelectMode(7);
  // The mode is still the 1 chosen before; 7 was not taken over.
  EXPECT_EQ(session.mode, 1);
  EXPECT_FALSE(select->Load_Screen->activeSelf());
}

TEST_F(LevelSelectTest, TheFreeWorldGoesOnHalfASecondLaterAndLeavesTheLevelAsItWas) {
  session.CurrentLevel = 9;
  Open();
  select->SelectMode(2);
  EXPECT_EQ(session.mode, 2);
  EXPECT_TRUE(select->Load_Screen->activeSelf());
  // The samples at 0.45 s and 0.55 s lie either side of the half second. The two frames after them
  // let the load finish.
  engine.RunSeconds(0.45f);
  EXPECT_EQ(SceneName(), "LevelSelection");
  engine.RunSeconds(0.1f);
  engine.RunFrames(2);
  EXPECT_EQ(SceneName(), "BusSelection");
  // Mode 2 has no level to choose, so the 9 set before opening must survive and the status must
  // stay 0.
  EXPECT_EQ(session.CurrentLevel, 9);
  EXPECT_EQ(session.SessionStatus, 0);
}

TEST_F(LevelSelectTest, ALevelButtonSetsTheLevelBeforeTheLoad) {
  Open();
  select->SelectMode(1);
  // Index 3 in the grid is level 4, as the numbering starts at 1.
  LevelNo* fourth = select->LevelButtons[3]->GetComponent<LevelNo>();
  fourth->PlayLevel();
  EXPECT_EQ(session.CurrentLevel, 4);
  EXPECT_EQ(session.SessionStatus, 1);
  EXPECT_TRUE(select->Load_Screen->activeSelf());
  // Level, status and overlay change within the call, while the scene itself changes after the
  // delay.
  EXPECT_EQ(SceneName(), "LevelSelection");
  engine.RunSeconds(0.6f);
  engine.RunFrames(2);
  EXPECT_EQ(SceneName(), "BusSelection");
}

TEST_F(LevelSelectTest, TheBackKeyReturnsToTheMenuEvenOverTheLoadingOverlay) {
  Open();
  select->SelectMode(1);
  select->LevelButtons[0]->GetComponent<LevelNo>()->PlayLevel();
  // The key goes down while the load of the next scene is still waiting out its half second, and
  // the menu must win.
  Input::Script().Key(KeyCode::Escape, true);
  engine.RunFrames(2);
  Input::Script().Key(KeyCode::Escape, false);
  EXPECT_EQ(SceneName(), "MainMenu");
}

TEST_F(LevelSelectTest, BackLoadsTheSceneBelow) {
  Open();
  select->BackBtn();
  engine.RunFrames(1);
  EXPECT_EQ(SceneName(), "MainMenu");
}

TEST(LoadingBar, ReadsFullFromNineTenths) {
  // Values below 0.9 pass through unchanged and 0.9 jumps to full. The 0.899 case rules out
  // dividing by 0.9, which would give about 0.999.
  const float cases[][2] = {{0.0f, 0.0f}, {0.45f, 0.45f}, {0.899f, 0.899f}, {0.9f, 1.0f}, {1.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(LoadingBarValue(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace ironshift
