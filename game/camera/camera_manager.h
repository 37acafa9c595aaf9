#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"

namespace ironshift {

// A named camera set-up of the fixed-step follow camera.
struct CameraState {
  std::string id;
  float minAngle = 0.0f;
  float maxAngle = 0.0f;
  bool useDefualtPosition = false;
  Vector3 pivotPosition;
  bool useDefualtCameraZ = false;
  float cameraZ = 0.0f;
  bool useDefualtFov = false;
  float cameraFov = 0.0f;

  void Describe(Describer& d);
};

// A follow camera on the same rig as CameraManagerAnim that runs in the
// physics step only, follows a set target, takes view kicks that die away and
// can hold a fixed heading.
class CameraManager : public Behaviour {
 public:
  static inline Ref<CameraManager> singelton;

  bool holdCamera = false;
  bool addDefualtAsNormal = false;
  Ref<ironshift::Transform> target;
  std::string activeStateID;
  float moveSpeed = 5.0f;
  float turnSpeed = 1.5f;
  float turnSpeedController = 5.5f;
  float turnSmooth = 0.1f;
  bool isController = false;
  bool lockCursor = false;
  Ref<ironshift::Transform> pivot;
  Ref<ironshift::Transform> cameraTrans;
  int32_t ignoreLayers = Physics::DefaultRaycastLayers;
  Vector3 targetPosition;
  Ref<Rigidbody> playerRigidbody;
  Vector3 targetPosOffset;
  float x = 0.0f;
  float y = 0.0f;
  float lookAngle = 0.0f;
  float tiltAngle = 0.0f;
  float offsetY = 0.0f;
  float offsetX = 0.0f;
  float smoothX = 0.0f;
  float smoothY = 0.0f;
  float smoothXvelocity = 0.0f;
  float smoothYvelocity = 0.0f;
  std::vector<CameraState> cameraStates;
  CameraState activeState;
  CameraState defualtState;
  bool IsTransform = false;
  float Angle = 0.0f;

  void ChangeState(std::string id);
  void AssingCameraOffset(float xVale, float yVale);
  // Locks the heading to y degrees from now on.
  void Transform(float y);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void Describe(Describer& d) override;

 private:
  const CameraState* GetState(const std::string& id) const;
  void HandleOffsets(float delta);
  void HandleRotation(float delta);

  Ref<Camera> mainCamera_;
  bool rigReady_ = false;
};

}  // namespace ironshift
