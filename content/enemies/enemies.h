#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "game/level/level_manager.h"
#include "engine/math/vector3.h"

namespace ironshift {

std::vector<std::vector<Vector3>> CityTrafficLoops();
std::vector<Vector3> CityTurretSpots();

// Where the enemies of the level go; the defaults suit the city's streets and
// an empty test scene alike.
struct EnemyLayout {
  // On the pavement at block corners, each watching two streets.
  std::vector<Vector3> turretSpots = CityTurretSpots();
  // Each loop's corners on street centre lines, clockwise seen from above;
  // cars keep to the right-hand lane. By default two loops of the city's
  // grid: round the middle blocks over both canal bridges, and the north.
  std::vector<std::vector<Vector3>> trafficLoops = CityTrafficLoops();
  Vector3 spotPosition{0.0f, 0.0f, 150.0f};
};

// Keeps its object on the player form in play (the level manager's PlayerMain).
class FollowPlayerForm : public Behaviour {
 public:
  Ref<LevelManager> level;
  void Update() override;
  void Describe(Describer& d) override;
};

// Soldiers, traffic, turrets, the rescue markers and the objective spot of
// the gameplay scene (the HUD's radar and arrow show them). Called after the city, the level flow, the
// player forms and the weapons; hands the spawner its soldier templates.
void BuildEnemies(Scene& scene);
void BuildEnemies(Scene& scene, const EnemyLayout& layout);

}  // namespace ironshift
