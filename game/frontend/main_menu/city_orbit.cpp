/*
 * Moves the camera round a circle by advancing an angle each frame and deriving the whole pose
 * from it, so no position error builds up.
 */
#include "game/frontend/main_menu/city_orbit.h"

#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace ironshift {

void CityOrbit::Start() { Pose(); }

void CityOrbit::LateUpdate() {
  angle = Mathf::Repeat(angle + degreesPerSecond * Time::deltaTime, 360.0f);
  Pose();
}

void CityOrbit::Pose() {
  const float a = angle * Mathf::Deg2Rad;
  // Angle 0 gives the offset (0, height, -radius) and angle 90 gives (-radius, height, 0).
  transform()->SetPosition(center + Vector3(-Mathf::Sin(a) * radius, height, -Mathf::Cos(a) * radius));
  transform()->LookAt(center + Vector3(0, lookHeight, 0));
}

void CityOrbit::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("center", center);
  d.Field("radius", radius);
  d.Field("height", height);
  d.Field("lookHeight", lookHeight);
  d.Field("degreesPerSecond", degreesPerSecond);
  d.Field("angle", angle);
}

}  // namespace ironshift
