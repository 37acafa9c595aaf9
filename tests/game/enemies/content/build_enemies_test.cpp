#include <gtest/gtest.h>

#include <cmath>

#include "content/build_list.h"
#include "content/city/city.h"
#include "content/enemies/enemies.h"
#include "engine/packages/spline.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "game/layers.h"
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
      BuildTestLevel(scene);
      BuildEnemies(scene);
    });
  }
};

TEST_F(BuildEnemiesTest, AnEmptySceneGetsFiveTurretsTrafficAndSoldierTemplates) {
  LevelManager& lm = Play();
  EXPECT_EQ(FindObjectsOfType<TurretController>().size(), 5u);
  EXPECT_GE(FindObjectsOfType<EnemyCarHealth>().size(), 12u);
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


// The whole gameplay scene, city included, as the game builds it.
class CityEnemiesTest : public LevelTest {
 protected:
  CityEnemiesTest() { RegisterBuildList(); }

  // Solid city geometry (layer 0, not triggers) within radius of a point,
  // other than the object itself.
  static std::vector<Collider*> SolidsNear(Vector3 p, float radius, const GameObject* except = nullptr) {
    std::vector<Collider*> found;
    for (Collider* c : Physics::OverlapSphere(p, radius, GameLayers::Bit(GameLayers::kDefault),
                                              QueryTriggerInteraction::Ignore))
      if (c->gameObject() != except) found.push_back(c);
    return found;
  }
  static float ToNearestStreet(float v) {
    float best = 1e9f;
    for (int k = 0; k <= CityPlan::kBlocks; ++k) best = std::min(best, std::fabs(v - CityPlan::StreetLine(k)));
    return best;
  }
};

TEST_F(CityEnemiesTest, TrafficKeepsToTheStreetsInsideTheCity) {
  Load();
  const auto paths = FindObjectsOfType<SplinePath>();
  ASSERT_EQ(paths.size(), 6u);
  for (SplinePath* path : paths) {
    SCOPED_TRACE(path->gameObject()->name);
    int samples = 0;
    for (float d = 0.0f; d < path->length(); d += 2.0f, ++samples) {
      const Vector3 p = path->PointAtDistance(d);
      ASSERT_LT(std::fabs(p.x), CityPlan::kHalf - 2.0f) << d;
      ASSERT_LT(std::fabs(p.z), CityPlan::kHalf - 2.0f) << d;
      // On a lane: near one street's centre line, whichever way it runs.
      ASSERT_LT(std::min(ToNearestStreet(p.x), ToNearestStreet(p.z)), 4.5f) << d;
      // A car's body at that point meets no building, kerb, parapet or wall.
      const auto solids = SolidsNear(p + Vector3(0, 1.2f, 0), 1.0f);
      ASSERT_TRUE(solids.empty()) << d << " meets " << solids.front()->gameObject()->name;
    }
    EXPECT_GT(samples, 150);
  }
}

TEST_F(CityEnemiesTest, FiresBurnInTheOpenAndSentriesWalkInSightOfTheStarts) {
  LevelManager& lm = Load();
  const auto fires = GameObject::FindGameObjectsWithTag("Fire");
  ASSERT_EQ(fires.size(), 5u);
  for (GameObject* fire : fires) {
    const Vector3 p = fire->transform()->position();
    SCOPED_TRACE(p);
    // Nothing solid within two units of its flames but the fire itself.
    EXPECT_TRUE(SolidsNear(p + Vector3(0, 2.5f, 0), 2.0f, fire).empty());
    // Open sky above it, for the dragon and for the smoke a block away.
    EXPECT_FALSE(Physics::Raycast(p + Vector3(0, 3.5f, 0), Vector3::up(), 200.0f));
    EXPECT_NE(fire->transform()->Find("Smoke"), nullptr);
  }
  Transform* starts = lm.playerSpawnPoints.get();
  for (int i = 0; i < starts->childCount(); ++i) {
    const Vector3 start = starts->GetChild(i)->position();
    SCOPED_TRACE(start);
    Transform* sentry = GameObject::Find("Sentry" + std::to_string(i + 1))->transform();
    Patrol* patrol = sentry->gameObject()->GetComponentInChildren<Patrol>();
    ASSERT_EQ(patrol->points.size(), 2u);
    for (const Ref<Transform>& point : patrol->points) {
      const float d = Vector3::Distance(point->position(), start);
      // Beyond the distance at which it would come at once, not far beyond.
      EXPECT_GT(d, patrol->StartChaseDistance);
      EXPECT_LT(d, patrol->StartChaseDistance + 35.0f);
    }
  }
}
}  // namespace
}  // namespace ironshift::testing
