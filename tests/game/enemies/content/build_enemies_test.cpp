#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "content/build_list.h"
#include "content/city/city.h"
#include "content/effects/effects.h"
#include "content/enemies/enemies.h"
#include "content/enemies/street_people.h"
#include "engine/animation/animator.h"
#include "engine/physics/rigidbody.h"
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
TEST_F(CityEnemiesTest, TrafficDrivesTheLengthOfEveryStreet) {
  Load();
  // Which stretches of each street some lane runs along: the street lines
  // by the axis they run along, in six-unit stretches between the walls.
  constexpr int kStretches = static_cast<int>(2 * CityPlan::kHalf / 6.0f);
  std::map<std::pair<int, int>, std::set<int>> driven;  // (axis, line) -> stretches
  for (SplinePath* path : FindObjectsOfType<SplinePath>())
    for (float d = 0.0f; d < path->length(); d += 1.0f) {
      const Vector3 p = path->PointAtDistance(d), dir = path->DirectionAtDistance(d);
      for (int k = 0; k <= CityPlan::kBlocks; ++k) {
        const float line = CityPlan::StreetLine(k);
        if (std::fabs(dir.x) < 0.1f && std::fabs(p.x - line) < CityPlan::kStreet / 2.0f)
          driven[{0, k}].insert(static_cast<int>((p.z + CityPlan::kHalf) / 6.0f));
        if (std::fabs(dir.z) < 0.1f && std::fabs(p.z - line) < CityPlan::kStreet / 2.0f)
          driven[{1, k}].insert(static_cast<int>((p.x + CityPlan::kHalf) / 6.0f));
      }
    }
  for (int axis = 0; axis < 2; ++axis)
    for (int k = 0; k <= CityPlan::kBlocks; ++k) {
      if (axis == 1 && CityPlan::IsCanalLine(k)) continue;
      SCOPED_TRACE((axis == 0 ? "north-south street " : "east-west street ") + std::to_string(k));
      // All of it but the crossings' corners at its ends.
      const std::size_t stretches = driven[{axis, k}].size();
      EXPECT_GE(stretches, static_cast<std::size_t>(kStretches * 0.85f));
    }
  // Parked cars stand clear of every lane.
  for (Transform* parked : GameObject::Find("ParkedCars")->transform()->children())
    for (SplinePath* path : FindObjectsOfType<SplinePath>())
      for (float d = 0.0f; d < path->length(); d += 1.0f)
        ASSERT_GT(Vector3::Distance(path->PointAtDistance(d), parked->position()), 2.0f) << parked->gameObject()->name;
}

// Two cars each in the other's way, as at a crossing: both stand, then the one
// that stood first goes on and the other follows once the way is clear.
TEST_F(BuildEnemiesTest, CarsThatStandForEachOtherDoNotStandForGood) {
  auto car = [](const char* name, Vector3 at, Vector3 heading) {
    GameObject* go = GameObject::Create(name);
    go->SetTag("Traffic");
    GameObject* pathObject = GameObject::Create(std::string(name) + "Path");
    SplinePath* path = pathObject->AddComponent<SplinePath>();
    path->points = {at, at + heading * 100.0f};
    go->transform()->SetPosition(at);
    BoxCollider* body = go->AddComponent<BoxCollider>();
    body->SetSize({2, 1.4f, 4});
    body->SetCenter({0, 0.7f, 0});
    BoxCollider* ahead = go->AddComponent<BoxCollider>();
    ahead->SetIsTrigger(true);
    ahead->SetCenter({0, 1.2f, 3.9f});
    ahead->SetSize({1.6f, 1.6f, 3.5f});
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    SplineFollower* follower = go->AddComponent<SplineFollower>();
    follower->path = path;
    follower->speed = 4.0f;
    follower->endMode = SplineEnd::Stop;
    go->AddComponent<TrafficAI>();
    return go->AddComponent<TrafficUnjam>();
  };
  // B crosses in front of A, A's nose in B's lane.
  TrafficUnjam* a = car("CarA", {3, 0, -4.5f}, {0, 0, 1});
  TrafficUnjam* b = car("CarB", {1.2f, 0, -3}, {1, 0, 0});
  Run(1.0f);
  SplineFollower* fa = a->GetComponent<SplineFollower>();
  SplineFollower* fb = b->GetComponent<SplineFollower>();
  ASSERT_TRUE(fa->paused());
  ASSERT_TRUE(fb->paused());
  Run(a->patience + 2.0f);
  EXPECT_FALSE(fa->paused() && fb->paused()) << "both still stand";
  Run(6.0f);
  EXPECT_GT(fa->distance, 10.0f);
  EXPECT_GT(fb->distance, 10.0f);
}

TEST_F(BuildEnemiesTest, PeopleStepAsideForThePlayerAndRunFromShots) {
  LevelManager& lm = Play();
  const auto people = FindObjectsOfType<Pedestrian>();
  ASSERT_GE(people.size(), 6u);
  Pedestrian* p = people.front();
  Run(0.5f);
  EXPECT_EQ(p->mood(), PedestrianMood::Strolling);
  // The player comes right up to it: it moves off its line toward the buildings.
  const Vector3 line = Vector3::Lerp(p->from, p->to, 0.5f);
  GameObject* player = lm.PlayerMain.get();
  ASSERT_NE(player, nullptr);
  player->transform()->SetPosition(p->transform()->position());
  Run(0.6f);
  const Vector3 off = p->transform()->position() - p->from;
  const Vector3 along = (p->to - p->from).normalized();
  EXPECT_GT(Vector3::Dot(off - along * Vector3::Dot(off, along), p->aside), 0.5f) << line;
  player->transform()->SetPosition({0, 0, -140});
  // A shot close by: it runs for the far end of its stretch, then cowers there.
  StreetAlarm::Raise(Vector3::Lerp(p->from, p->to, 0.3f));
  Run(0.3f);
  EXPECT_EQ(p->mood(), PedestrianMood::Fleeing);
  EXPECT_EQ(p->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Run") ||
                p->GetComponent<Animator>()->GetNextAnimatorStateInfo(0).IsName("Run"),
            true);
  Run(6.0f);
  EXPECT_LT(Vector3::Distance(p->transform()->position(), p->to), 1.5f);
  // Quiet again, it walks on.
  Run(4.0f);
  EXPECT_NE(p->mood(), PedestrianMood::Fleeing);
  EXPECT_NE(p->mood(), PedestrianMood::Cowering);
}

}  // namespace
}  // namespace ironshift::testing
