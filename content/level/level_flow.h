#pragma once

namespace ironshift {

class Scene;

// Builds the level flow into the gameplay scene after the city and its HUD:
// the level manager with its dialogs, the clock, score and coins on the top
// bar, the enemy spawner on "SpawnPoints", the floating score label, the end
// and count-down sounds, the hint triggers, the level-1 tutorial, the minimap
// and the sound manager. HUD objects, spawn points, the main camera and the
// player that the city has not made are made here under the same names, so it
// also works on an empty scene.
void BuildLevelFlow(Scene& scene);

}  // namespace ironshift
