#pragma once

#include <cstdint>

#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace ironshift {

// The engine's random numbers: one seedable stream for the whole game, so a
// headless run with a seed plays the same every time.
class Random {
 public:
  static void InitState(uint64_t seed);
  // An integer in [min, max); min when the range is empty.
  static int Range(int min, int max);
  // A float in [min, max], both ends included.
  static float Range(float min, float max);
  // A float in [0, 1], both ends included.
  static float value();
  static Vector2 insideUnitCircle();
  static Vector3 insideUnitSphere();
  static Vector3 onUnitSphere();
  static Quaternion rotation();
  static uint32_t NextUInt();
};

}  // namespace ironshift
