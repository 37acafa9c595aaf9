/*
 * Moves a follow camera in the physics step: the holder glides after the target, look input turns
 * it, and the arm and field of view blend toward the active state. Start finds the rig from the
 * main camera and builds a fallback state; until that succeeds, FixedUpdate does nothing.
 * ChangeState, AssingCameraOffset and Transform only store values for the next FixedUpdate to act
 * on.
 */
#include "game/camera/camera_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "game/camera/camera_rig.h"

namespace ironshift {

void CameraState::Describe(Describer& d) {
  d.Field("id", id);
  d.Field("minAngle", minAngle);
  d.Field("maxAngle", maxAngle);
  d.Field("useDefualtPosition", useDefualtPosition);
  d.Field("pivotPosition", pivotPosition);
  d.Field("useDefualtCameraZ", useDefualtCameraZ);
  d.Field("cameraZ", cameraZ);
  d.Field("useDefualtFov", useDefualtFov);
  d.Field("cameraFov", cameraFov);
}

void CameraManager::Awake() { singelton = this; }

void CameraManager::OnDestroy() {
  // A newer camera may have taken the slot in its own Awake, so only the current holder clears it.
  if (singelton.get() == this) singelton.Reset();
}

void CameraManager::Start() {
  Camera* main = Camera::main();
  if (!main) {
    Log::Error("There is No Camera Taged as Main Camera");
    return;
  }
  mainCamera_ = main;
  // The rig is read upward: camera, arm, pivot. FixedUpdate dereferences the last two, so
  // rigReady_ waits for both.
  cameraTrans = main->transform()->parent();
  pivot = cameraTrans ? cameraTrans->parent() : nullptr;
  if (!cameraTrans || !pivot) {
    Log::ErrorF(gameObject()->name, ": the main camera is not under a pivot and an arm");
    return;
  }
  rigReady_ = true;
  if (ironshift::Transform* t = target.get()) playerRigidbody = t->GetComponent<Rigidbody>();

  defualtState = CameraState{};
  defualtState.id = "defualt";
  // FreeLook clamps the tilt to -minAngle..maxAngle, so these limits give -15 to 60 degrees.
  defualtState.minAngle = 15.0f;
  defualtState.maxAngle = 60.0f;
  defualtState.cameraFov = main->fieldOfView;
  defualtState.cameraZ = cameraTrans->localPosition().z;
  if (addDefualtAsNormal) {
    defualtState.id = "Normal";
    cameraStates.push_back(defualtState);
  }
  activeState = defualtState;
  activeStateID = activeState.id;

  if (lockCursor) {
    Cursor::lockState = CursorLockMode::Locked;
    Cursor::visible = false;
  }
  // Returns at once if the default already has the id "Normal"; otherwise it takes a listed
  // "Normal", or keeps the default when there is none.
  ChangeState("Normal");
}

const CameraState* CameraManager::GetState(const std::string& id) const {
  for (const CameraState& s : cameraStates)
    if (s.id == id) return &s;
  return nullptr;
}

// An unknown id leaves the active state in force. The match is copied, so later changes to
// cameraStates cannot leave activeState dangling.
void CameraManager::ChangeState(std::string id) {
  if (activeState.id == id) return;
  if (const CameraState* s = GetState(id)) {
    activeState = *s;
    activeStateID = activeState.id;
  }
}

void CameraManager::AssingCameraOffset(float xVale, float yVale) {
  offsetX = xVale;
  offsetY = yVale;
}

void CameraManager::Transform(float y) {
  Angle = y;
  IsTransform = true;
}

void CameraManager::FixedUpdate() {
  if (!rigReady_) return;
  const float delta = Time::deltaTime;
  ironshift::Transform* holder = transform();
  // With the target gone, targetPosition keeps its last value and the holder finishes its glide
  // there.
  if (ironshift::Transform* t = target.get()) targetPosition = t->position() + targetPosOffset;
  holder->SetPosition(Vector3::Lerp(holder->position(), targetPosition, delta * moveSpeed));
  HandleOffsets(delta);
  if (!holdCamera) HandleRotation(delta);
  // Runs after the rotation because its collision rays follow the pivot's direction as set in this
  // step.
  camera_rig::FixedPosition(activeState, defualtState, *pivot, *cameraTrans, mainCamera_.get(), ignoreLayers, delta);
}

// Kicks fade even while holdCamera is set. At a delta of 0.02 a kick of 1 drops to 0.76 before
// HandleRotation first reads it, then to about 0.58.
void CameraManager::HandleOffsets(float delta) {
  if (offsetX != 0.0f) offsetX = Mathf::Lerp(offsetX, 0.0f, delta * 12.0f);
  if (offsetY != 0.0f) offsetY = Mathf::Lerp(offsetY, 0.0f, delta * 12.0f);
}

// While IsTransform is set, Angle replaces lookAngle as the yaw to turn to; look input still tilts
// the pivot and still adds to lookAngle.
void CameraManager::HandleRotation(float delta) {
  const float heldYaw = Angle;
  camera_rig::FreeLook(*this, delta, IsTransform ? &heldYaw : nullptr);
}

void CameraManager::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("holdCamera", holdCamera);
  d.Field("addDefualtAsNormal", addDefualtAsNormal);
  d.Field("target", target);
  d.Field("activeStateID", activeStateID);
  d.Field("moveSpeed", moveSpeed);
  d.Field("turnSpeed", turnSpeed);
  d.Field("turnSpeedController", turnSpeedController);
  d.Field("turnSmooth", turnSmooth);
  d.Field("isController", isController);
  d.Field("lockCursor", lockCursor);
  d.Field("pivot", pivot);
  d.Field("cameraTrans", cameraTrans);
  d.Field("ignoreLayers", ignoreLayers);
  d.Field("targetPosition", targetPosition);
  d.Field("playerRigidbody", playerRigidbody);
  d.Field("targetPosOffset", targetPosOffset);
  d.Field("x", x);
  d.Field("y", y);
  d.Field("lookAngle", lookAngle);
  d.Field("tiltAngle", tiltAngle);
  d.Field("offsetY", offsetY);
  d.Field("offsetX", offsetX);
  d.Field("smoothX", smoothX);
  d.Field("smoothY", smoothY);
  d.Field("smoothXvelocity", smoothXvelocity);
  d.Field("smoothYvelocity", smoothYvelocity);
  d.Field("cameraStates", cameraStates);
  d.Field("activeState", activeState);
  d.Field("defualtState", defualtState);
  d.Field("IsTransform", IsTransform);
  d.Field("Angle", Angle);
  d.Property<Ref<CameraManager>>("singelton", [] { return singelton; });
  d.Operation("ChangeState", &CameraManager::ChangeState);
  d.Operation("Transform", &CameraManager::Transform);
}

}  // namespace ironshift
