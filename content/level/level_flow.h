#pragma once

#include "content/city/gameplay_scene.h"
#include "content/hud/hud.h"
#include "game/level/level_manager.h"

namespace ironshift {

class Scene;

// The level flow of the gameplay scene, on the city's site and with the HUD
// its builder made: the level manager with the dialogs' buttons, the clock,
// score and coins on the top bar, the enemy spawner on the spawn points, the
// floating score label, the end and count-down sounds, the hint triggers, the
// level-1 tutorial, the minimap shown in the radar, the sound manager, and
// what the HUD shows of the level (the form's health, hits, the objective,
// the end of the level). The forms' own fields of the level manager are the
// player forms' builder's.
LevelManager* BuildLevelFlow(Scene& scene, const Hud& hud, const GamePlaySite& site);

}  // namespace ironshift
