/*
 * Runs a follow camera whose active state also chooses the engine hook it moves in. Update,
 * LateUpdate and FixedUpdate all go through RunHook, which checks the rig, renews a lost target
 * and calls HandleAll only in the hook that the state names. HandleAll then either trails behind
 * the target's heading or glides with free look, and ends with the shared arm and field of view
 * step. Start must find the rig first, or the hooks do nothing.
 */
#include "game/camera/camera_manager_anim.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "game/camera/camera_rig.h"

namespace ironshift {

// Describe is not virtual in CameraState, so this one hides it and has to call it for the base
// fields to be included.
void CameraState1::Describe(Describer& d) {
  CameraState::Describe(d);
  d.Field("updateType", updateType);
}

void CameraManagerAnim::Awake() { singelton = this; }

void CameraManagerAnim::OnDestroy() {
  // Leaves the slot alone if another camera has already claimed it in Awake.
  if (singelton.get() == this) singelton.Reset();
}

void CameraManagerAnim::Start() {
  if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();

  Camera* main = Camera::main();
  if (!main) {
    Log::Error("There is No Camera Taged as Main Camera");
    return;
  }
  mainCamera_ = main;
  cameraTrans = main->transform()->parent();
  pivot = cameraTrans ? cameraTrans->parent() : nullptr;
  if (!cameraTrans || !pivot) {
    Log::ErrorF(gameObject()->name, ": the main camera is not under a pivot and an arm");
    return;
  }
  rigReady_ = true;

  defualtState = CameraState1{};
  defualtState.id = "defualt";
  // The lower tilt limit is the negated minAngle, so -5 here means +5: free look stays between 5
  // and 60 degrees.
  defualtState.minAngle = -5.0f;
  defualtState.maxAngle = 60.0f;
  defualtState.cameraFov = main->fieldOfView;
  defualtState.cameraZ = cameraTrans->localPosition().z;
  defualtState.updateType = UpdateType::EveryFrame;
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
  // Overrides whatever value was set before, so FreeLook uses turnSpeedController until the
  // three-argument ChangeState says otherwise.
  isController = true;
  ChangeState("Normal");
}

// The first match wins when ids repeat. The pointer leads into cameraStates and holds only until
// that list changes, so ChangeState copies from it at once.
const CameraState1* CameraManagerAnim::GetState(const std::string& id) const {
  for (const CameraState1& s : cameraStates)
    if (s.id == id) return &s;
  return nullptr;
}

void CameraManagerAnim::ChangeState(std::string id) {
  if (activeState.id == id) return;
  if (const CameraState1* s = GetState(id)) {
    activeState = *s;
    activeStateID = activeState.id;
  }
}

void CameraManagerAnim::ChangeState(const std::string& id, bool doSmoothCam) {
  (void)doSmoothCam;
  ChangeState(id);
}

// The controller flag is stored before the switch, so it takes effect even when the id is unknown
// or already active.
void CameraManagerAnim::ChangeState(const std::string& id, bool doSmoothCam, bool iscontroller) {
  (void)doSmoothCam;
  isController = iscontroller;
  ChangeState(id);
}

// The three view methods form a ring: main to left to right and back to main. Each hides its own
// button and shows the one for the next view, so a single button is on display once the ring is
// under way.
void CameraManagerAnim::LeftCameraON() {
  l_CamButton->SetActive(false);
  r_CamButton->SetActive(true);
  target = left_Target;
}

void CameraManagerAnim::RightCameraON() {
  m_CamButton->SetActive(true);
  r_CamButton->SetActive(false);
  target = right_Target;
}

void CameraManagerAnim::MainCameraON() {
  l_CamButton->SetActive(true);
  m_CamButton->SetActive(false);
  target = main_Target;
}

void CameraManagerAnim::OnHit(float vale) { offsetY = vale; }

// A target chosen by the view buttons is kept while its object is active. Once it is gone or
// switched off, the camera falls back to the "Player" object; with none to be found, RunHook skips
// the whole step and the camera stays where it is.
bool CameraManagerAnim::AcquireTarget() {
  Transform* t = target.get();
  if (t && t->gameObject()->activeInHierarchy()) return true;
  GameObject* player = GameObject::FindWithTag("Player");
  if (!player) return false;
  target = player->transform();
  return true;
}

void CameraManagerAnim::RunHook(UpdateType hook) {
  if (!rigReady_) return;
  if (!AcquireTarget()) return;
  // One hook matches each state, so the camera is not moved by both the frame and the physics step
  // under the same state.
  if (activeState.updateType == hook) HandleAll(Time::deltaTime);
}

void CameraManagerAnim::Update() { RunHook(UpdateType::EveryFrame); }
void CameraManagerAnim::LateUpdate() { RunHook(UpdateType::AfterEveryFrame); }
void CameraManagerAnim::FixedUpdate() { RunHook(UpdateType::EveryPhysicsStep); }

void CameraManagerAnim::HandleAll(float delta) {
  Transform* holder = transform();
  if (Transform* t = target.get()) targetPosition = t->position() + targetPosOffset;

  if (isSmoothFollow) {
    if (Transform* t = target.get()) {
      Vector3 forward = t->rotation() * Vector3::forward();
      // Dropping the height keeps the holder level when the target pitches. A target pointing
      // straight up or down leaves no direction to normalize, so world forward stands in.
      forward.y = 0.0f;
      forward = forward.magnitude() > 0.0f ? forward.normalized() : Vector3::forward();
      pivot->SetLocalRotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));
      // This mode sits exactly on the target, without targetPosOffset or moveSpeed, and only the
      // heading lags: at a delta of 0.02 a 90 degree turn closes by 9 degrees in the first step.
      // holdCamera has no say here.
      holder->SetPosition(t->position());
      holder->SetRotation(Quaternion::Slerp(holder->rotation(), Quaternion::LookRotation(forward), delta * 5.0f));
    }
  } else {
    holder->SetPosition(Vector3::Lerp(holder->position(), targetPosition, delta * moveSpeed));
    if (!holdCamera) HandleRotation(delta);
  }

  camera_rig::FixedPosition(activeState, defualtState, *pivot, *cameraTrans, mainCamera_.get(), ignoreLayers, delta);
}

void CameraManagerAnim::HandleRotation(float delta) { camera_rig::FreeLook(*this, delta); }

void CameraManagerAnim::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("holdCamera", holdCamera);
  d.Field("addDefualtAsNormal", addDefualtAsNormal);
  d.Field("target", target);
  d.Field("main_Target", main_Target);
  d.Field("left_Target", left_Target);
  d.Field("right_Target", right_Target);
  d.Field("activeStateID", activeStateID);
  d.Field("moveSpeed", moveSpeed);
  d.Field("turnSpeed", turnSpeed);
  d.Field("turnSpeedController", turnSpeedController);
  d.Field("turnSmooth", turnSmooth);
  d.Field("isController", isController);
  d.Field("isSmoothFollow", isSmoothFollow);
  d.Field("lockCursor", lockCursor);
  d.Field("l_CamButton", l_CamButton);
  d.Field("r_CamButton", r_CamButton);
  d.Field("m_CamButton", m_CamButton);
  d.Field("pivot", pivot);
  d.Field("cameraTrans", cameraTrans);
  d.Field("ignoreLayers", ignoreLayers);
  d.Field("targetPosition", targetPosition);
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
  d.Property<Ref<CameraManagerAnim>>("singelton", [] { return singelton; });
  // The cast picks the one-string overload; the bare name would be ambiguous among the three.
  d.Operation("ChangeState", static_cast<void (CameraManagerAnim::*)(std::string)>(&CameraManagerAnim::ChangeState));
  d.Operation("LeftCameraON", &CameraManagerAnim::LeftCameraON);
  d.Operation("RightCameraON", &CameraManagerAnim::RightCameraON);
  d.Operation("MainCameraON", &CameraManagerAnim::MainCameraON);
  d.Operation("OnHit", &CameraManagerAnim::OnHit);
}

}  // namespace ironshift
