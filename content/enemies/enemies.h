#pragma once

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "game/level/level_manager.h"
#include "engine/math/vector3.h"

namespace ironshift {

// Where the enemies of the level go; the defaults suit the city's streets and
// an empty test scene alike.
struct EnemyLayout {
  Vector3 turretOrigin{40.0f, 0.0f, 40.0f};
  float turretSpacing = 45.0f;
  Vector3 trafficOrigin{-60.0f, 0.0f, -60.0f};
  float trafficLoopSize = 120.0f;
  Vector3 airportOrigin{300.0f, 0.0f, 0.0f};
  Vector3 spotPosition{0.0f, 0.0f, 150.0f};
};

// Keeps its object on the player form in play (the level manager's PlayerMain).
class FollowPlayerForm : public Behaviour {
 public:
  Ref<LevelManager> level;
  void Update() override;
  void Describe(Describer& d) override;
};

// Soldiers, traffic, turrets, the airport, the mech robot, the gun vehicle and
// the radar of the gameplay scene. Called after the city, the level flow, the
// player forms and the weapons; hands the spawner its soldier templates.
void BuildEnemies(Scene& scene);
void BuildEnemies(Scene& scene, const EnemyLayout& layout);

}  // namespace ironshift
