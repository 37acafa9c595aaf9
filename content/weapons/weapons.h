#pragma once

#include <vector>

#include "content/hud/hud.h"
#include "engine/math/vector3.h"

namespace ironshift {

class Scene;

// The weapons and effects of the gameplay scene: projectile, missile, water,
// laser and impact templates; each player form's WeaponScript (the robot's gun,
// the dragon's water cannon, the car's gun fired through StartShooting); the
// auto-aim with its marker and the cross-hair; health and coin pick-ups; fires
// in the streets; the robot's three power moves with their attack clips; and
// the HUD's power-move and car-gun buttons wired to them (the HUD's builder
// makes the buttons). Runs after the city, the level flow and the player
// forms. Pick-ups go to pickUpSpots when given, else near the
// "PlayerSpawnPoints" children; fires to fireSpots, else CityFireSpots().
void BuildWeapons(Scene& scene, const Hud& hud, const std::vector<Vector3>& pickUpSpots = {},
                  const std::vector<Vector3>& fireSpots = {});

// Where the city's fires burn: streets and open places a player reaches on
// foot and by the dragon.
std::vector<Vector3> CityFireSpots();

}  // namespace ironshift
