#include <gtest/gtest.h>

#include "content/enemies/enemies.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/enemies/traffic_turrets.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

class BuildEnemiesTest : public LevelTest {
 protected:
  BuildEnemiesTest() {
    SceneManager::Register(4, "GamePlay", [](Scene& scene) {
      BuildLevelFlow(scene);
      BuildEnemies(scene);
    });
  }
};

TEST_F(BuildEnemiesTest, AnEmptySceneGetsFiveTurretsTrafficAndSoldierTemplates) {
  LevelManager& lm = Play();
  EXPECT_EQ(FindObjectsOfType<TurretController>().size(), 5u);
  EXPECT_EQ(FindObjectsOfType<EnemyCarHealth>().size(), 4u);
  EXPECT_NE(GameObject::Find("DeathSound"), nullptr);
  EXPECT_EQ(EnemySpawnManager::instance->enemies.size(), 4u);
  Run(3.0f);
  for (TurretController* t : FindObjectsOfType<TurretController>()) t->_Health->ApplyDamage(100);
  EXPECT_EQ(lm.Objectives, 0);
}

TEST_F(BuildEnemiesTest, TurretsKeepAimingAtTheFormInPlayAfterASwitch) {
  LevelManager& lm = Play();
  GameObject* other = GameObject::Create("OtherForm");
  other->transform()->SetPosition({12, 3, -7});
  lm.PlayerMain->SetActive(false);
  lm.PlayerMain = other;
  Run(0.1f);
  for (TurretController* t : FindObjectsOfType<TurretController>()) {
    Vector3 aim = t->_Shooting->target->position();
    EXPECT_NEAR(aim.x, 12, 1e-4);
    EXPECT_NEAR(aim.z, -7, 1e-4);
  }
}

}  // namespace
}  // namespace ironshift::testing
