#include <gtest/gtest.h>

#include "content/build_list.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/level_selection/grid_scroll.h"
#include "game/frontend/level_selection/level_select.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

// The level grid under a finger: a drag scrolls it and plays nothing; a tap
// plays the level under it.
TEST(LevelGrid, AFingerDragScrollsTheGridAndATapPlaysALevel) {
  SettingsStore::DeleteAll();
  Preferences::ForgetForTests();
  GameManager::Instance().CurrentLevel = 1;
  Screen::SetResolution(1280, 720, false);
  Engine engine{EngineConfig{.waitForLoads = true}};
  UiSystem::Install(engine);
  SceneManager::ClearBuildList();
  RegisterBuildList();
  SceneManager::LoadScene("LevelSelection");
  engine.RunFrames(2);
  auto* select = FindObjectOfType<LevelSelect>();
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(UiEvents::Click(GameObject::Find("Canvas/ModePanel/LevelTrackCard")));
  engine.RunFrames(2);
  auto* scroll = FindObjectOfType<GridScroll>();
  ASSERT_NE(scroll, nullptr);
  const Vector2 first = ComponentCast<RectTransform>(select->LevelButtons[0]->transform())->CanvasCenter();

  // Up the screen the grid follows the finger; back down to where it began,
  // the finger lets go over level 1 again, and that is a drag, not a press.
  UiEvents::PointerDown(3, first);
  engine.RunFrames(1);
  for (int i = 1; i <= 10; ++i) {
    UiEvents::PointerMove(3, first + Vector2(0, 24.0f * static_cast<float>(i)));
    engine.RunFrames(1);
  }
  EXPECT_TRUE(scroll->dragging);
  EXPECT_GT(scroll->offset, 150.0f);
  for (int i = 9; i >= 0; --i) {
    UiEvents::PointerMove(3, first + Vector2(0, 24.0f * static_cast<float>(i)));
    engine.RunFrames(1);
  }
  EXPECT_LT(scroll->offset, 1.0f);
  UiEvents::PointerUp(3, first);
  engine.RunFrames(2);
  EXPECT_FALSE(scroll->dragging);
  EXPECT_FALSE(select->Load_Screen->activeSelf());

  // A tap on level 1 plays it.
  engine.RunFrames(30);
  const Vector2 again = ComponentCast<RectTransform>(select->LevelButtons[0]->transform())->CanvasCenter();
  UiEvents::PointerDown(4, again);
  engine.RunFrames(1);
  UiEvents::PointerUp(4, again);
  engine.RunFrames(1);
  EXPECT_TRUE(select->Load_Screen->activeSelf());
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 1);
  SceneManager::ClearBuildList();
  SettingsStore::DeleteAll();
}

}  // namespace
}  // namespace ironshift
