#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"

namespace ironshift {

// A place where a soldier can be spawned.
class NPCSpawner : public Behaviour {
 public:
  // The soldier spawned here; empty when none, or once it is destroyed.
  Ref<GameObject> NPCInstance;
  float distanceFromPlayer = 0.0f;

  // Distance from here to the level manager's PlayerMain.
  void CheckDistance();
  void Describe(Describer& d) override;
};

// A floating text (a score label, the win banner): keeps facing the camera
// the player is looking through, whichever camera that is at the moment.
class MovingScore : public Behaviour {
 public:
  void Update() override;
};

// Keeps maxEnemies spawned soldiers alive around the player, and rewards every
// kill and every fire put out.
class EnemySpawnManager : public Behaviour {
 public:
  static inline Ref<EnemySpawnManager> instance;

  std::vector<Ref<NPCSpawner>> enemyspawnpoints;
  int32_t maxEnemies = 0;
  std::vector<Ref<GameObject>> enemies;
  int32_t currentenemies = 0;
  // The label template: a 3D text on it or below it, and a MovingScore.
  Ref<GameObject> MovingScore;

  // Points strictly between these distances from the player can be used.
  static constexpr float kMinSpawnDistance = 50.0f;
  static constexpr float kMaxSpawnDistance = 180.0f;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void StartEnemySpawn();
  // isRobot: a soldier whose death frees a slot.
  void OnEnemyDeath(bool isRobot, int32_t score, Vector3 pos);
  // A reward for score points shown in front of the player (scripted kills).
  void RewardAtPlayer(int32_t score);

  void Describe(Describer& d) override;

 private:
  Coroutine SpawnEnemy(float time);
  Coroutine AddScore(Ref<GameObject> label, int32_t score);
};

}  // namespace ironshift
