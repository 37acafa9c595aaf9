#pragma once

#include <cstdint>

#include "engine/math/vector3.h"

namespace ironshift {

class Scene;
class Transform;

// The greybox city's plan: a grid of blocks between streets, a canal along
// the middle street line (east to west) with bridges, a park and a plaza.
struct CityPlan {
  static constexpr int kBlocks = 6;           // blocks along each axis
  static constexpr float kBlock = 36.0f;      // a block's side, pavement included
  static constexpr float kStreet = 12.0f;     // roadway between two blocks' pavements
  static constexpr float kPitch = kBlock + kStreet;
  static constexpr float kHalf = kPitch * kBlocks / 2.0f + kStreet / 2.0f;  // centre to the outer wall
  static constexpr float kKerb = 0.2f;        // blocks stand this high above the road
  static constexpr float kWaterLevel = -1.2f;
  static constexpr float kCanalBed = -3.5f;
  static constexpr int kParkI = 1, kParkJ = 4;
  static constexpr int kPlazaI = 3, kPlazaJ = 1;

  // The centre of block (i, j) on the ground, i along x and j along z.
  static Vector3 BlockCenter(int i, int j);
  // The x (or z) of street line k, 0..kBlocks.
  static float StreetLine(int k);
  static bool IsCanalLine(int k) { return k == kBlocks / 2; }
};

// Builds the city under a "City" root: merged meshes by material and district,
// static colliders on the default layer, the canal's "WaterTrigger" on the
// Water layer; deterministic for the seed.
Transform* BuildCity(Scene& scene, uint64_t seed);

}  // namespace ironshift
