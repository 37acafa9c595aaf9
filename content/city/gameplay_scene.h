#pragma once

#include <cstdint>

namespace ironshift {

class Scene;
class Transform;

// Scene 4, "GamePlay": the city, its sky, sun and fog, the main camera with
// the debug fly camera, the HUD, the "Level" root for the level flow, the
// enemy "SpawnPoints" and the "PlayerSpawnPoints". The navigation mesh is
// baked from the city's static colliders during the load.
void BuildGamePlayScene(Scene& scene);

// The city under its sky, sun and fog, as every scene that shows it has it
// (the gameplay scene, and the main menu behind its panels); returns the
// "City" root.
Transform* BuildCityWorld(Scene& scene);

}  // namespace ironshift
