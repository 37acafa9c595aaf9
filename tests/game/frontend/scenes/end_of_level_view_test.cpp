#include <gtest/gtest.h>

#include "content/build_list.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {
namespace {

// Level 1 won: while the end's camera goes round the player, the floating
// "WELL DONE!" turns with it, so it reads the right way round from every side
// (a text faces its reader when the camera looks along the text's forward).
TEST(EndOfLevelView, TheWinBannerFacesTheCameraGoingRoundThePlayer) {
  SettingsStore::DeleteAll();
  GameManager::Instance().mode = 1;
  Engine engine{EngineConfig{.waitForLoads = true}};
  UiSystem::Install(engine);
  SceneManager::ClearBuildList();
  RegisterBuildList();
  SceneManager::LoadScene("GamePlay");
  engine.RunFrames(3);
  ASSERT_TRUE(UiEvents::Click(GameObject::Find("Canvas/InstructionPanel/PlayButton")));
  engine.RunFrames(2);
  ASSERT_TRUE(EnemySpawnManager::instance);
  EnemySpawnManager::instance->RewardAtPlayer(500);
  engine.RunSeconds(1.5f);
  LevelManager* level = LevelManager::Instance();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->WinObject);
  Transform* endCameraAt = level->WinObject->transform()->parent()->Find("EndCamera");
  Transform* bannerAt = level->WinObject->transform()->Find("Banner");
  ASSERT_NE(endCameraAt, nullptr);
  ASSERT_NE(bannerAt, nullptr);
  GameObject* endCamera = endCameraAt->gameObject();
  GameObject* banner = bannerAt->gameObject();
  ASSERT_TRUE(endCamera->activeInHierarchy());
  ASSERT_TRUE(banner->activeInHierarchy());
  ASSERT_NE(Camera::main(), endCamera->GetComponent<Camera>());
  for (int moment = 0; moment < 4; ++moment) {
    engine.RunSeconds(0.5f);
    const Vector3 away = (banner->transform()->position() - endCamera->transform()->position()).normalized();
    EXPECT_GT(Vector3::Dot(banner->transform()->forward(), away), 0.98f) << "moment " << moment;
  }
}

}  // namespace
}  // namespace ironshift
