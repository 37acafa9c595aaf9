#pragma once

#include <cstdint>

#include "engine/physics/physics.h"

namespace ironshift {

// The physics layers the game uses. The engine names 0 to 7; the game names
// its own with NameGameLayers().
//
//   0  Default        the city, props, fires, turrets, projectiles and the car
//   2  Ignore Raycast  the forms' attack hit boxes, camera and car-camera trigger volumes
//   4  Water          the canal's water volume
//   5  UI             the canvas
//   8  Ragdoll        the robot's limbs and melee hit boxes
//   9  Player         the robot's own body and the dragon's
//  10  EnemyHitVolume the solid volumes of soldiers and traffic cars that weapons strike
//  11  PowerMove      the power moves' damage window on the robot: meets only the hit volumes
//  30  Minimap        the minimap's markers, drawn only by the minimap camera
namespace GameLayers {
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kWater = 4;
constexpr int kUI = 5;
constexpr int kRagdoll = 8;
constexpr int kPlayer = 9;
constexpr int kEnemyHitVolume = 10;
constexpr int kPowerMove = 11;
constexpr int kMinimap = 30;

constexpr int32_t Bit(int layer) { return int32_t{1} << layer; }

// What the player's own aim rays see: not the player's body, limbs or damage window.
constexpr int32_t kNotPlayer = Physics::DefaultRaycastLayers & ~Bit(kRagdoll) & ~Bit(kPlayer) & ~Bit(kPowerMove);

// The damage window meets the enemies' hit volumes and nothing else: not the
// water, the hints, the pick-ups or the player's own parts.
inline void PowerMoveMeetsOnlyHitVolumes() {
  for (int layer = 0; layer < 32; ++layer)
    if (Physics::GetIgnoreLayerCollision(kPowerMove, layer) != (layer != kEnemyHitVolume))
      Physics::IgnoreLayerCollision(kPowerMove, layer, layer != kEnemyHitVolume);
}
}  // namespace GameLayers

inline void NameGameLayers() {
  LayerMask::SetLayerName(GameLayers::kRagdoll, "Ragdoll");
  LayerMask::SetLayerName(GameLayers::kPlayer, "Player");
  LayerMask::SetLayerName(GameLayers::kEnemyHitVolume, "EnemyHitVolume");
  LayerMask::SetLayerName(GameLayers::kPowerMove, "PowerMove");
  LayerMask::SetLayerName(GameLayers::kMinimap, "Minimap");
}

}  // namespace ironshift
