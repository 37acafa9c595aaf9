#pragma once

#include <cstdint>

#include "engine/core/component.h"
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
  // The park's player start, from the park's middle; the lawn behind it,
  // where the camera stands at the start, is kept clear of trees.
  static constexpr float kParkStartX = -9.0f, kParkStartZ = -1.5f;
  static constexpr int kPlazaI = 3, kPlazaJ = 1;

  // Below this height a player has fallen out of the world.
  static constexpr float kKillHeight = -20.0f;
  // The block that the airport district replaces when the player comes
  // through its gate on the avenue east of it, north of the avenue start.
  static constexpr int kAirportI = 2, kAirportJ = 5;

  // The centre of block (i, j) on the ground, i along x and j along z.
  static Vector3 BlockCenter(int i, int j);
  // The x (or z) of street line k, 0..kBlocks.
  static float StreetLine(int k);
  static bool IsCanalLine(int k) { return k == kBlocks / 2; }
  // The closest point on a roadway or bridge, on the road surface.
  static Vector3 NearestStreetPoint(Vector3 p);
  // Where the hint volumes stand: across the avenue north of its start.
  static Vector3 SlowDownHintSpot();
  static Vector3 TiltHintSpot();
  // The switch volume that swaps the block for the airport, on the street.
  static Vector3 AirportGateCenter();
  static Vector3 AirportGateSize();
};

// Puts a player form that has fallen below the world back on the nearest
// street, at rest.
class KillPlane : public Behaviour {
 public:
  float killHeight = CityPlan::kKillHeight;

  void Update() override;
  void Describe(Describer& d) override;
};

// Builds the city under a "City" root: merged meshes by material and district,
// static colliders on the default layer, the canal's "WaterTrigger" on the
// Water layer, walled below the banks with ramps out at both; the block the
// airport replaces under "OldTown" and the airport's ground under "Airport"
// (inactive), with the switch volume "AirportGate"; the KillPlane.
// Deterministic for the seed.
Transform* BuildCity(Scene& scene, uint64_t seed);

}  // namespace ironshift
