#pragma once

#include <cstdint>

namespace ironshift {

class GameObject;
class Scene;
class Transform;

// What the city gives the level built on it.
struct GamePlaySite {
  // "Level": the root the level flow builds under.
  GameObject* level = nullptr;
  // Enemy spawn points, and the player's start points.
  GameObject* spawnPoints = nullptr;
  GameObject* playerSpawnPoints = nullptr;
  // The overview camera with the debug fly camera.
  GameObject* overviewCamera = nullptr;
};

// Scene 4, "GamePlay": the city, its sky, sun and fog, the overview camera
// with the debug fly camera, the "Level" root for the level flow, the enemy
// "SpawnPoints" and the "PlayerSpawnPoints". The navigation mesh is baked
// from the city's static colliders during the load.
GamePlaySite BuildGamePlayScene(Scene& scene);

// The city under its sky, sun and fog, as every scene that shows it has it
// (the gameplay scene, and the main menu behind its panels); returns the
// "City" root.
Transform* BuildCityWorld(Scene& scene);

}  // namespace ironshift
