#pragma once

#include "engine/core/game_object.h"
#include "engine/math/vector3.h"

namespace ironshift {

// Circles the camera it sits on slowly round a point of the city, looking in:
// the backdrop of the menu.
class CityOrbit : public Behaviour {
 public:
  Vector3 center;
  float radius = 180.0f;
  float height = 70.0f;
  float lookHeight = 10.0f;
  float degreesPerSecond = 4.0f;
  float angle = 0.0f;  // degrees round the centre, 0 on the south side

  void Start() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  void Pose();
};

}  // namespace ironshift
