#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/build_list.h"
#include "content/frontend/skins/robot_roster.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "game/frontend/skins/robot_skins.h"
#include "game/hero/pick_ups.h"
#include "game/hero/simple_controllers.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {
namespace {

template <class T>
std::vector<T*> All() {
  std::vector<T*> out;
  for (GameObject* root : SceneManager::GetActiveScene().rootGameObjects())
    for (T* t : root->GetComponentsInChildren<T>(true)) out.push_back(t);
  return out;
}

// The free world as the gameplay scene builds it, with a stored robot number
// that an old or edited store may hold: no such robot, so robot 1 is worn.
TEST(GamePlayDress, TheFreeWorldIsDressedAndAnUnknownRobotWearsRobotOne) {
  SettingsStore::DeleteAll();
  SettingsStore::SetInt("selectedRat", 9);
  GameManager::Instance().mode = 2;
  Engine engine{EngineConfig{.waitForLoads = true}};
  UiSystem::Install(engine);
  SceneManager::ClearBuildList();
  RegisterBuildList();
  Log::ClearRecent();
  SceneManager::LoadScene("GamePlay");
  engine.RunFrames(3);
  LevelManager* level = LevelManager::Instance();
  ASSERT_NE(level, nullptr);

  // The robot's trim, and the transformation plates, in robot 1's colours.
  GameObject* robot = level->Players[1].get();
  auto* trim = robot->GetComponent<RatTexturesHandler>();
  ASSERT_NE(trim, nullptr);
  ASSERT_GE(trim->Smr.size(), 5u);
  for (const Ref<Renderer>& r : trim->Smr) EXPECT_EQ(r->sharedMaterial()->name, "RobotTrimTitan");
  EXPECT_TRUE(Log::RecentContains("robot 1 is used"));
  auto* shards = level->transformer->GetComponent<TransFormationTextures>();
  ASSERT_NE(shards, nullptr);
  EXPECT_EQ(shards->explosion.size(), 6u);
  EXPECT_EQ(RenderersWearing(robot, "RobotSkin").size() > 5, true);

  // The ground the feet know, and the feet themselves.
  std::set<std::string> ground;
  for (Collider* c : All<Collider>()) ground.insert(c->gameObject()->tag());
  for (const char* tag : {"Road", "Street", "Grass", "Tarren"}) EXPECT_TRUE(ground.count(tag)) << tag;
  EXPECT_EQ(robot->GetComponentsInChildren<MyFootsteps>(true).size(), 2u);

  // Every soldier carries the switch's hint; the switch can pulse.
  EnemySpawnManager* spawner = EnemySpawnManager::instance.get();
  ASSERT_NE(spawner, nullptr);
  ASSERT_FALSE(spawner->enemies.empty());
  for (const Ref<GameObject>& soldier : spawner->enemies)
    EXPECT_NE(soldier->GetComponentInChildren<AnimateButton>(true), nullptr) << soldier->name;
  Animator* pulse = level->torobotBtn->GetComponent<Animator>();
  ASSERT_NE(pulse, nullptr);
  EXPECT_FALSE(pulse->enabled());

  // The bridge takes the switch away; the free world has its cores and crates.
  EXPECT_GE(All<detector>().size(), 1u);
  int cores = 0;
  for (GameObject* go : GameObject::FindGameObjectsWithTag("Pick Up")) cores += go->name.rfind("EnergyCore", 0) == 0;
  EXPECT_EQ(cores, 12);
  EXPECT_EQ(All<PlayerController>().size(), 1u);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("PickUp").size(), level->playerSpawnPoints->childCount());
  EXPECT_NE(robot->GetComponent<ActivatePickUpButton>(), nullptr);
  SceneManager::ClearBuildList();
  SettingsStore::DeleteAll();
  GameManager::Instance().mode = 1;
}

}  // namespace
}  // namespace ironshift
