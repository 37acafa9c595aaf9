/*
 * Checks that the robot's parts follow the stored selectedRat number, which counts from 1 while
 * the arrays it picks from count from 0. Two of the components put a material on their renderers,
 * which the tests read after one frame. The third shows one of several child objects, and does so
 * at the moment its own object is activated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/storage/settings_store.h"
#include "game/frontend/skins/robot_skins.h"

namespace ironshift {
namespace {

// Numbers the names from 1, so element 0 with prefix wing is wing1 and the name gives the robot
// directly.
std::vector<std::shared_ptr<Material>> Materials(const std::string& prefix, int count) {
  std::vector<std::shared_ptr<Material>> out;
  for (int i = 1; i <= count; ++i) out.push_back(Material::Create(prefix + std::to_string(i)));
  return out;
}

class RobotSkinsTest : public ::testing::Test {
 protected:
  RobotSkinsTest() { SettingsStore::DeleteAll(); }
  ~RobotSkinsTest() override { SettingsStore::DeleteAll(); }

  MeshRenderer* Part(GameObject* parent, const char* name) {
    auto* r = GameObject::Create(name, parent->transform())->AddComponent<MeshRenderer>();
    // A known starting material, so a part that was left untouched can be told from one that was
    // dressed.
    r->SetSharedMaterial(Material::Create("Plain"));
    return r;
  }

  Engine engine{EngineConfig{}};
};

TEST_F(RobotSkinsTest, TheFormsWearTheStoredRobotAndRobotOneWhenTheStoreIsOutOfRange) {
  struct Case {
    int stored;  // 0: no key at all
    int worn;
  };
  // With four materials, 4 is the highest number that counts. 5, -2 and a missing key all fall
  // back to robot 1.
  for (const Case c : {Case{0, 1}, Case{3, 3}, Case{4, 4}, Case{5, 1}, Case{-2, 1}}) {
    // The key may still be there from the round before, so the case without one has to delete it.
    if (c.stored != 0)
      SettingsStore::SetInt("selectedRat", c.stored);
    else
      SettingsStore::DeleteKey("selectedRat");
    GameObject* dragon = GameObject::Create("Dragon");
    auto* wings = dragon->AddComponent<RobotSkins>();
    wings->SparrowMaterials = Materials("wing", 4);
    wings->Smr = {Part(dragon, "LeftWing"), Part(dragon, "RightWing")};
    GameObject* robot = GameObject::Create("Robot");
    auto* trim = robot->AddComponent<RatTexturesHandler>();
    trim->robotMaterials = Materials("trim", 4);
    trim->Smr = {Part(robot, "Crest")};
    engine.RunFrames(1);
    for (const Ref<Renderer>& r : wings->Smr)
      EXPECT_EQ(r->sharedMaterial()->name, "wing" + std::to_string(c.worn)) << c.stored;
    EXPECT_EQ(trim->Smr[0]->sharedMaterial()->name, "trim" + std::to_string(c.worn)) << c.stored;
    Destroy(dragon);
    Destroy(robot);
    // Gives the destruction a frame to take effect before the next round builds new objects with
    // the same names.
    engine.RunFrames(1);
  }
}

TEST_F(RobotSkinsTest, EmptyArraysLeaveTheFormsAsTheyAreAndSaySo) {
  Log::ClearRecent();
  GameObject* robot = GameObject::Create("Robot");
  auto* trim = robot->AddComponent<RatTexturesHandler>();
  // robotMaterials stays empty while there is a part to dress, so there is nothing to pick from.
  trim->Smr = {Part(robot, "Crest")};
  engine.RunFrames(1);
  EXPECT_EQ(trim->Smr[0]->sharedMaterial()->name, "Plain");
  EXPECT_TRUE(Log::RecentContains("RatTexturesHandler"));
}

TEST_F(RobotSkinsTest, TheTransformationEffectShowsTheChosenRobotsPartEachTime) {
  SettingsStore::SetInt("selectedRat", 2);
  GameObject* effect = GameObject::Create("Transformer");
  // Inactive during the wiring, because the stored choice is read on activation and the parts must
  // be listed by then.
  effect->SetActive(false);
  auto* textures = effect->AddComponent<TransFormationTextures>();
  for (int i = 1; i <= 3; ++i) {
    GameObject* part = GameObject::Create("Skin" + std::to_string(i), effect->transform());
    // The parts start hidden, so one that is active later was shown by the component.
    part->SetActive(false);
    textures->explosion.emplace_back(part);
  }
  effect->SetActive(true);
  EXPECT_FALSE(textures->explosion[0]->activeSelf());
  // The stored 2 picks index 1.
  EXPECT_TRUE(textures->explosion[1]->activeSelf());
  EXPECT_FALSE(textures->explosion[2]->activeSelf());
  // The next showing follows a new choice; what was shown is left as it is.
  effect->SetActive(false);
  SettingsStore::SetInt("selectedRat", 3);
  effect->SetActive(true);
  // Showing robot 3 does not hide robot 2's part, so both are active now.
  EXPECT_TRUE(textures->explosion[1]->activeSelf());
  EXPECT_TRUE(textures->explosion[2]->activeSelf());
}

}  // namespace
}  // namespace ironshift
