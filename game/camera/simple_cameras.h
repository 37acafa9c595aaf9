#pragma once

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/packages/car_camera.h"
#include "engine/physics/collider.h"

namespace ironshift {

// A swivel camera that keeps a fixed world offset from a look-at point and
// turns in place with the horizontal look axis.
class CameraController : public Behaviour {
 public:
  Ref<Transform> player;
  Ref<Transform> lookAt;
  Vector3 desiredPosition;
  float smoothSpeed = 0.5f;
  float smoothing = 0.0f;
  float turnSpeed = 0.0f;
  float distance = 7.0f;
  float yOffset = 5.67f;
  Vector3 offset;
  Vector3 firstpoint;
  Vector3 secondpoint;
  float xAngle = 0.0f;
  float yAngle = 0.0f;
  float xAngTemp = 0.0f;
  float yAngTemp = 0.0f;
  float mouseSensitivityX = 3.0f;
  float mouseSensitivityY = 1.5f;
  float verticalLookRotation = 0.0f;
  float minCamRotationY = -25.0f;
  float maxCamRotationY = -5.0f;
  float scrollspeedl = 0.0f;
  Ref<Transform> camTransform;
  Vector3 _localRotation;
  float _cameraDistance = 100.0f;
  float mousesensitivity = 4.0f;
  float scrollsensitivity = 2.0f;
  float orbitspeed = 10.0f;

  void Start() override;
  void FixedUpdate() override;
  void Describe(Describer& d) override;
};

// A volume that pulls the car camera in while the player's car is inside.
class CarCamTriger : public Behaviour {
 public:
  Ref<CarCamera> carCamera;

  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;
};

// A volume that turns the camera fog off while anything is inside.
class turncameraon : public Behaviour {
 public:
  Ref<GameObject> camera_fog;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  void SetFog(bool on);
};

}  // namespace ironshift
