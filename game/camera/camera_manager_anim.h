#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/camera/camera_manager.h"

namespace ironshift {

// The hook the follow camera runs in while a state is active.
IRONSHIFT_ENUM(UpdateType, EveryFrame, AfterEveryFrame, EveryPhysicsStep);

// A named camera set-up: tilt limits, pivot offset, arm length, field of view
// (those of the fixed-step camera's states), and the hook it runs in.
struct CameraState1 : CameraState {
  UpdateType updateType = UpdateType::EveryFrame;

  void Describe(Describer& d);
};

// The dragon's follow camera. It sits on the rig's holder, follows the active
// object tagged "Player" and blends between named states.
class CameraManagerAnim : public Behaviour {
 public:
  static inline Ref<CameraManagerAnim> singelton;

  bool holdCamera = false;
  bool addDefualtAsNormal = false;
  Ref<Transform> target;
  Ref<Transform> main_Target;
  Ref<Transform> left_Target;
  Ref<Transform> right_Target;
  std::string activeStateID;
  float moveSpeed = 5.0f;
  float turnSpeed = 1.5f;
  float turnSpeedController = 5.5f;
  float turnSmooth = 0.1f;
  bool isController = false;
  bool isSmoothFollow = true;
  bool lockCursor = false;
  Ref<GameObject> l_CamButton;
  Ref<GameObject> r_CamButton;
  Ref<GameObject> m_CamButton;
  Ref<Transform> pivot;
  Ref<Transform> cameraTrans;
  int32_t ignoreLayers = Physics::DefaultRaycastLayers;
  Vector3 targetPosition;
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
  std::vector<CameraState1> cameraStates;
  CameraState1 activeState;
  CameraState1 defualtState;

  void ChangeState(std::string id);
  void ChangeState(const std::string& id, bool doSmoothCam);
  void ChangeState(const std::string& id, bool doSmoothCam, bool iscontroller);

  void LeftCameraON();
  void RightCameraON();
  void MainCameraON();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void Describe(Describer& d) override;

 private:
  void OnHit(float vale);
  const CameraState1* GetState(const std::string& id) const;
  // Follows the active "Player" again when the target is gone; false when there is none.
  bool AcquireTarget();
  void RunHook(UpdateType hook);
  void HandleAll(float delta);
  void HandleRotation(float delta);

  Ref<Camera> mainCamera_;
  bool rigReady_ = false;
};

}  // namespace ironshift
