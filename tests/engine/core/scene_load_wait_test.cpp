#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace ironshift {
namespace {

// A scripted run waits for the worker of an asynchronous load: the load
// finishes at the end of the frame after it starts, however slow the worker.
TEST(SceneLoadWait, AnAwaitedLoadFinishesInTheFrameAfterItStarts) {
  Engine engine{EngineConfig{.waitForLoads = true}};
  SceneManager::ClearBuildList();
  std::atomic<bool> slow{true};
  SceneManager::Register(4, "GamePlay", [&](Scene& scene) {
    GameObject::Create("City");
    scene.AddLoadJob([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      slow = false;
    });
  });
  auto op = SceneManager::LoadSceneAsync("GamePlay");
  engine.Frame();
  EXPECT_FALSE(op->isDone());
  engine.Frame();
  EXPECT_FALSE(slow);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(GameObject::Find("City"), nullptr);
  SceneManager::ClearBuildList();
}

}  // namespace
}  // namespace ironshift
