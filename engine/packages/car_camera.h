#pragma once

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"

namespace ironshift {

// The car's chase camera: stays `distance` behind the target along its
// heading and `height` above it, easing into both, and looks at the target.
class CarCamera : public Behaviour {
 public:
  Ref<Transform> target;
  float height = 3.5f;
  float distance = 8.0f;
  float heightDamping = 2.0f;    // per second
  float rotationDamping = 3.0f;  // per second
  float distanceDamping = 4.0f;  // per second
  // The point looked at, above the target's position.
  float lookHeight = 1.0f;

  void Start() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  float currentDistance_ = -1.0f;
};

}  // namespace ironshift
