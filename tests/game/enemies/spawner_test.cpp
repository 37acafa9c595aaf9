/*
 * Drives the enemy spawner through a running level and checks its count, its choice of points and
 * the score paid for kills. A test first calls PointsAt, which only stores the builder of the
 * spawn points, then Spawner, which starts the level and sets the limit and template before the
 * first spawn about a second in. Simulated time then moves the spawner on, and Busy reads which
 * points hold a soldier.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

// Spawn points along x at these distances from the player's start at the origin.
class SpawnerTest : public LevelTest {
 protected:
  void PointsAt(std::vector<float> distances) {
    city = [distances](Scene&) {
      GameObject* points = GameObject::Create("SpawnPoints");
      // Ten times the distance goes into the name so that close values stay apart: 50 gives At500
      // and 50.1 gives At501.
      for (float d : distances)
        GameObject::Create("At" + std::to_string(static_cast<int>(d * 10)), points->transform())
            ->transform()
            ->SetPosition({d, 0, 0});
    };
  }
  EnemySpawnManager& Spawner(int maxEnemies, bool withSoldier = true) {
    Play();
    EnemySpawnManager& s = *EnemySpawnManager::instance;
    s.maxEnemies = maxEnemies;
    if (withSoldier) {
      GameObject* soldier = GameObject::CreateTemplate("Soldier");
      soldier->SetTag("PatrolAi");
      s.enemies = {soldier};
    }
    return s;
  }
  static std::vector<std::string> Busy(const EnemySpawnManager& s) {
    std::vector<std::string> out;
    for (const Ref<NPCSpawner>& p : s.enemyspawnpoints)
      if (p->NPCInstance) out.push_back(p->gameObject()->name);
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(SpawnerTest, UsesTheFirstPointsStrictlyBetweenFiftyAndOneEightyInOrder) {
  // 50 and 180 are the excluded bounds. 90 is in range too, but it comes fourth, and 120, 179.9
  // and 50.1 use up the limit of 3.
  PointsAt({50, 120, 180, 179.9f, 50.1f, 90});
  EnemySpawnManager& s = Spawner(3);
  Run(0.9f);
  EXPECT_EQ(s.currentenemies, 0);
  Run(0.2f);
  EXPECT_EQ(Busy(s), (Names{"At1200", "At1799", "At501"}));
  EXPECT_EQ(s.currentenemies, 3);
  // Index 1 is the point at 120, because the rejected point at 50 keeps its place in the list.
  EXPECT_EQ(s.enemyspawnpoints[1]->NPCInstance->transform()->position(), Vector3(120, 0, 0));
  EXPECT_EQ(s.enemyspawnpoints[1]->distanceFromPlayer, 120.0f);
}

TEST_F(SpawnerTest, ABusyPointWaitsUntilItsSoldierIsGone) {
  struct Case {
    const char* name;
    bool soldierGoes;
    int afterRefill;
  } cases[] = {{"soldier destroyed a second after death", true, 1}, {"soldier left standing", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointsAt({100});
    EnemySpawnManager& s = Spawner(1);
    Run(1.1f);
    ASSERT_EQ(s.currentenemies, 1);
    Ref<GameObject> first = s.enemyspawnpoints[0]->NPCInstance;
    s.OnEnemyDeath(true, 300, first->transform()->position());
    EXPECT_EQ(s.currentenemies, 0);
    // The soldier goes after 1 s, so its point is free when the refill comes within the 5.1 s
    // below. If it stays, the point is still busy and the count remains 0.
    if (c.soldierGoes) Destroy(first.get(), 1.0f);
    Run(5.1f);
    EXPECT_EQ(s.currentenemies, c.afterRefill);
    EXPECT_EQ(static_cast<bool>(s.enemyspawnpoints[0]->NPCInstance), true);
    EXPECT_EQ(s.enemyspawnpoints[0]->NPCInstance == first, !c.soldierGoes);
  }
}

TEST_F(SpawnerTest, EveryRewardFloatsALabelAndAddsItsPointsASecondLater) {
  PointsAt({100});
  EnemySpawnManager& s = Spawner(0);
  LevelManager& lm = *LevelManager::Instance();
  s.OnEnemyDeath(false, 150, {5, 1, 5});
  Run(0.5f);
  s.OnEnemyDeath(false, 150, {6, 1, 5});
  std::vector<TextMesh*> labels;
  for (TextMesh* t : FindObjectsOfType<TextMesh>())
    if (t->gameObject()->transform()->parent() && t->gameObject()->transform()->parent()->gameObject()->name == "ScoreLabel")
      labels.push_back(t);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text, "+150");
  // The label turns to face the main camera.
  Transform* label = labels[0]->transform()->parent();
  Vector3 fromCamera = (label->position() - Camera::main()->transform()->position()).normalized();
  EXPECT_NEAR(Vector3::Dot(label->forward(), fromCamera), 1.0f, 1e-3f);
  // The first reward is now 1.05 s old and paid, the second only 0.55 s old, so the score is 150.
  // Half a second later both are in.
  Run(0.55f);
  EXPECT_EQ(lm.Score, 150);
  Run(0.5f);
  EXPECT_EQ(lm.Score, 300);
  EXPECT_EQ(lm.scoreText->text, "300 / 500");
  EXPECT_EQ(s.currentenemies, 0);
  Run(2.0f);
  EXPECT_EQ(GameObject::Find("ScoreLabel"), nullptr);
}

TEST_F(SpawnerTest, ADesignerPlacedSoldierTakesTheCountBelowZeroAndTheRefillMakesUpForIt) {
  PointsAt({60, 70, 80, 90});
  EnemySpawnManager& s = Spawner(2);
  // No soldier has spawned yet, so the count goes from 0 to -1. Four points are in range, so the
  // limit decides how many fill, not the number of points.
  s.OnEnemyDeath(true, 300, {0, 0, 0});
  EXPECT_EQ(s.currentenemies, -1);
  Run(1.1f);
  // The start-up spawn sequence fills maxEnemies - currentenemies = 3 points.
  EXPECT_EQ(s.currentenemies, 2);
  EXPECT_EQ(Busy(s).size(), 3u);
}

TEST_F(SpawnerTest, WithoutSoldierTemplatesNothingSpawns) {
  PointsAt({100});
  EnemySpawnManager& s = Spawner(3, false);
  Run(1.1f);
  EXPECT_EQ(s.currentenemies, 0);
  EXPECT_TRUE(Busy(s).empty());
}

}  // namespace
}  // namespace ironshift::testing
