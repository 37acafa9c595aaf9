#pragma once

#include "content/hud/hud.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace ironshift {

class LevelManager;
class WeaponScript;

// The vehicles of the gameplay scene and what goes with them:
// - the mech robot of the second level track (mode 3): a heavy walker with its
//   own controller, capsule, health, follow camera, cannons, twin guns and
//   missiles, the HUD's mech buttons wired to it, and the MechMode that
//   puts it in play on the drawn start point; its figure on the win screen;
// - the airport district's plane with its landing-gear doors, the chasing
//   runway lights, a helicopter that climbs off its pad, and the switch on the
//   avenue that swaps the old block for the airport.
// Called after the city, the level flow, the player forms and the weapons
// (the mech fires the robot's bolts and missiles).
void BuildVehicles(Scene& scene, const Hud& hud);

// The mech's figure alone under parent, standing, with no body or controller
// (the robot selection's stage); its feet on the parent's origin.
GameObject* BuildMechFigure(Transform* parent);

// The mech alone, inactive, at the origin: for the level's builder above and
// for tests. Its cannons fire the given templates; with a HUD, its buttons
// show while it is in play.
GameObject* BuildMech(Scene& scene, LevelManager* level, GameObject* bolt, GameObject* missile,
                      const Hud* hud = nullptr);

}  // namespace ironshift
