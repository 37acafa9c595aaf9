/*
 * Restores the clock's mutable fields to their declared starting values, including normal speed
 * and a 0.02-second fixed step.
 */
#include "engine/core/time.h"

namespace ironshift {

void Time::Reset() {
  time = unscaledTime = deltaTime = unscaledDeltaTime = fixedTime = realtimeSinceStartup = 0.0f;
  fixedDeltaTime = 0.02f;
  timeScale = 1.0f;
  maximumDeltaTime = 1.0f / 3.0f;
  frameCount = 0;
  inFixedTimeStep = false;
  timeAsDouble = unscaledTimeAsDouble = 0.0;
}

}  // namespace ironshift
