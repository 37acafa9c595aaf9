#pragma once

#include <cstdint>

namespace ironshift {

class Scene;

// Scene 4, "GamePlay": the city, its sky, sun and fog, the main camera with
// the debug fly camera, the HUD, the "Level" root for the level flow, the
// enemy "SpawnPoints" and the "PlayerSpawnPoints". The navigation mesh is
// baked from the city's static colliders during the load.
void BuildGamePlayScene(Scene& scene);

// Scene 0 for now: goes straight on to "GamePlay".
void BuildStartupScene(Scene& scene);

}  // namespace ironshift
