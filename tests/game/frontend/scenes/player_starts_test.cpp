#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/build_list.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {
namespace {

bool OfThePlayer(const Collider* c, const GameObject* player) {
  for (const Transform* t = c->transform(); t; t = t->parent())
    if (t->gameObject() == player) return true;
  return false;
}

// What stands in the camera's way to the robot's chest, or the camera's place.
std::string InTheWay(const Camera& view, const GameObject* player) {
  const Vector3 eye = view.transform()->position();
  const Vector3 chest = player->transform()->position() + Vector3(0, 1.5f, 0);
  for (Collider* c : Physics::OverlapSphere(eye, 0.3f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
    if (!OfThePlayer(c, player)) return "the camera stands in " + c->gameObject()->name;
  const Vector3 way = chest - eye;
  for (const RaycastHit& hit : Physics::RaycastAll(eye, way.normalized(), way.magnitude(),
                                                   Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
    if (!OfThePlayer(hit.collider.get(), player)) return hit.collider->gameObject()->name + " hides the robot";
  return "";
}

// Wherever a level starts the robot, the first view of it is clear, under the
// instruction panel and after it, through the opening flight's first second:
// the camera stands in the open and nothing is between it and the robot (a
// start by a park tree put the camera in the leaves, on the robot's back).
// The level draws its start at random: runs with several seeds meet them all.
TEST(PlayerStarts, EveryStartGivesAClearFirstViewOfTheRobot) {
  std::set<std::string> met;
  std::size_t starts = 0;
  for (uint64_t seed = 0; seed < 12 && (starts == 0 || met.size() < starts); ++seed) {
    SettingsStore::DeleteAll();
    GameManager::Instance().mode = 1;
    Engine engine{EngineConfig{.seed = seed, .waitForLoads = true}};
    UiSystem::Install(engine);
    SceneManager::ClearBuildList();
    RegisterBuildList();
    SceneManager::LoadScene("GamePlay");
    engine.RunFrames(3);
    LevelManager* level = LevelManager::Instance();
    ASSERT_NE(level, nullptr);
    GameObject* robot = level->PlayerMain.get();
    std::string start;
    for (Transform* point : level->playerSpawnPoints->children())
      if (Vector3::Distance(point->position(), robot->transform()->position()) < 1.0f) start = point->name();
    starts = static_cast<std::size_t>(level->playerSpawnPoints->childCount());
    if (start.empty() || !met.insert(start).second) continue;
    for (int moment = 0; moment < 4; ++moment) {
      if (moment == 1) {
        ASSERT_TRUE(UiEvents::Click(GameObject::Find("Canvas/InstructionPanel/PlayButton")));
      }
      engine.RunFrames(moment == 0 ? 1 : 20);
      Camera* view = Camera::main();
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(InTheWay(*view, robot), "") << start << ", moment " << moment;
    }
  }
  EXPECT_GE(starts, 3u);
  EXPECT_EQ(met.size(), starts);
}

}  // namespace
}  // namespace ironshift
