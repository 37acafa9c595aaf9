/*
 * Turns mouse and view keys into a pose for cam once per LateUpdate. The orbiting views run a
 * chain whose order matters: Zoom sets the wanted distance desDist, ShoulderRoom the sideways
 * shift, BlockingTest the distance curDist that the view allows, and Placement makes a position of
 * them. xAngl and yAngl carry yaw and pitch in degrees from frame to frame. IdleOrbit also acts on
 * the robot itself: it turns hero and switches canRotate in HeroCtrl.
 */
#include "game/hero/hero_camera.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/camera/camera_rig.h"

namespace ironshift {

namespace {
// Folds by one turn at most and then clamps. With limits -50 and 60, 370 folds to 10 and passes,
// but 350 is not folded and becomes 60, so callers must keep pitch as a signed angle around zero.
float FoldAndClamp(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return Mathf::Clamp(angle, min, max);
}
}  // namespace

void HeroCamera::Start() {
  hero = transform();
  hCtrl = GetComponent<HeroCtrl>();
  if (cam) {
    const Vector3 e = cam->eulerAngles();
    xAngl = e.y;
    // Euler angles read 0..360; a camera tilted up would otherwise clamp to
    // the lowest view on its first frame.
    yAngl = Mathf::DeltaAngle(0.0f, e.x);
  }
  // All three distances start equal, so the first frames do not ease out from zero.
  curDist = desDist = finalDist = heroDistance;
  // An assigned bone wins. Otherwise inactive children are searched too, the name must match
  // exactly, and the last match is kept.
  if (!headBone) {
    for (Transform* t : GetComponentsInChildren<Transform>(true))
      if (t->gameObject()->name == "head") headBone = t;
  }
}

void HeroCamera::LateUpdate() {
  camInput.mX = Input::GetAxis("Mouse X");
  camInput.mY = Input::GetAxis("Mouse Y");
  camInput.mSW = Input::GetAxis("Mouse ScrollWheel");
  camInput.doFPS = Input::GetKeyDown(KeyCode::Alpha1);
  camInput.doOrbit = Input::GetKeyDown(KeyCode::Alpha2);
  camInput.do3rdP = Input::GetKeyDown(KeyCode::Alpha3);
  camInput.doLShift = Input::GetKey(KeyCode::LeftShift);

  // With several view keys down in one frame the first test wins, and a key press skips IdleOrbit
  // for that frame.
  if (camInput.doFPS) {
    SetFieldOfView(80.0f);
    camState = CameraState::FirstPerson;
  } else if (camInput.doOrbit) {
    SetFieldOfView(70.0f);
    camState = CameraState::Orbit;
  } else if (camInput.do3rdP) {
    SetFieldOfView(70.0f);
    camState = CameraState::ThirdPerson;
  } else if (useIdleOrbit && camState != CameraState::FirstPerson) {
    // First person is left only by a view key: standing still keeps it.
    IdleOrbit();
  }

  switch (camState) {
    case CameraState::ThirdPerson: OrbitingView(true); break;
    case CameraState::Orbit: OrbitingView(false); break;
    case CameraState::FirstPerson: FirstPersonView(); break;
  }
}

void HeroCamera::SetFieldOfView(float fov) {
  if (auto* camera = cam ? cam->gameObject()->GetComponent<Camera>() : nullptr) camera->fieldOfView = fov;
}

// Standing still lets the mouse circle the robot without turning it. The first movement swings the
// robot towards the camera's heading and goes back to third person, which also ends an orbit
// chosen by key.
void HeroCamera::IdleOrbit() {
  HeroCtrl* ctrl = hCtrl.get();
  if (!ctrl) return;
  if (ctrl->h == 0.0f && ctrl->v == 0.0f) {
    ctrl->canRotate = false;
    camState = CameraState::Orbit;
    return;
  }
  if (camState != CameraState::Orbit) return;
  const Quaternion heading = Quaternion::Euler(0.0f, cam->eulerAngles().y, 0.0f);
  // Runs for a single frame, since the state changes right after. At 60 frames a second the factor
  // is 35 / 60, about 0.58 of the turn; the cap at 1 stops a slow frame from overshooting.
  hero->SetRotation(Quaternion::Lerp(hero->rotation(), heading, Mathf::Min(Time::deltaTime * 35.0f, 1.0f)));
  ctrl->canRotate = true;
  camState = CameraState::ThirdPerson;
}

void HeroCamera::Zoom() {
  // The step grows with the distance: scroll 0.1, frame time 0.02, rate 200 and distance 5 give 2,
  // so 5 becomes 3. Coming from first person desDist can be negative; Abs keeps the scroll
  // direction and the clamp lifts it to minDistance.
  desDist -= camInput.mSW * Time::deltaTime * static_cast<float>(zoomRate) * Mathf::Abs(desDist);
  desDist = Mathf::Clamp(desDist, minDistance, maxDistance);
  finalDist = desDist;
}

Vector3 HeroCamera::Placement(const Quaternion& rot, float d) const {
  // Subtracting this negative height raises the camera: a heroHeight of 2 puts it about 1.67 above
  // the robot's position.
  const Vector3 framing(0.0f, -heroHeight / 1.2f, 0.0f);
  return hero->position() - (rot * Vector3::forward() * d + framing) + rot * Vector3::right() * shoulder_;
}

void HeroCamera::ShoulderRoom(const Quaternion& rot) {
  if (shoulderOffset <= 0.0f) {
    shoulder_ = 0.0f;
    return;
  }
  // From the robot's middle at the camera's height, out to the right.
  const Vector3 from = hero->position() + Vector3(0.0f, heroHeight / 1.2f, 0.0f);
  // The probe reaches this much past the offset and the result gives it back, so the camera keeps
  // clear of the wall: a hit at 0.7 leaves room for 0.4.
  constexpr float kClearance = 0.3f;
  float room = shoulderOffset;
  RaycastHit hit;
  if (camera_rig::ViewBlocked(from, rot * Vector3::right(), shoulderOffset + kClearance, collisionLayers, hit))
    room = std::max(0.0f, hit.distance - kClearance);
  // Less room is taken at once, more room is eased into.
  shoulder_ = room < shoulder_ ? room : Mathf::Lerp(shoulder_, room, Mathf::Min(Time::deltaTime * zoomDampening, 1.0f));
}

void HeroCamera::BlockingTest(const Quaternion& rot, bool thirdPerson) {
  // Tests the wanted distance, not the current one. With curDist a camera already pulled in would
  // check only the short line, find it free and swing back into the wall.
  const Vector3 p = Placement(rot, desDist);
  const Vector3 t = hero->position() + Vector3(0.0f, heroHeight, 0.0f) + rot * Vector3::right() * shoulder_;
  const Vector3 e = thirdPerson ? p - Vector3::up() + Vector3::forward() : p;
  const float ease = Mathf::Min(Time::deltaTime * zoomDampening, 1.0f);
  RaycastHit hit;
  // Only what hides the view pulls the camera in: not trigger volumes (water,
  // pick-ups), a fire's flames or a soldier walking behind.
  const Vector3 line = e - t;
  if (camera_rig::ViewBlocked(t, line.normalized(), line.magnitude(), collisionLayers, hit)) {
    finalDist = Vector3::Distance(t, hit.point) - offsetFromWall;
    // Pulling in is immediate, as easing would leave the camera behind the obstacle for some
    // frames; moving back out is eased.
    if (finalDist <= curDist) {
      curDist = finalDist;
    } else {
      curDist = Mathf::Lerp(curDist, finalDist, ease);
    }
  } else {
    curDist = Mathf::Lerp(curDist, finalDist, ease);
  }
}

void HeroCamera::OrbitingView(bool thirdPerson) {
  Zoom();
  if (thirdPerson) {
    xAngl = Mathf::LerpAngle(cam->eulerAngles().y, hero->eulerAngles().y,
                             Mathf::Min(Time::deltaTime * rotationDampening, 1.0f));
  } else {
    // No frame time here, because the mouse axis is already the movement of this frame: 1 unit at
    // xSpeed 200 turns 4 degrees.
    xAngl += camInput.mX * xSpeed * 0.02f;
  }
  yAngl = FoldAndClamp(yAngl, static_cast<float>(minAngleY), static_cast<float>(maxAngleY));
  const Quaternion rot = Quaternion::Euler(yAngl, xAngl, 0.0f);
  ShoulderRoom(rot);
  BlockingTest(rot, thirdPerson);
  const Vector3 position = Placement(rot, curDist);
  // rot is already built, so this pitch shows in the next frame, after the clamp above has limited
  // it. Left shift holds the pitch.
  if (!camInput.doLShift) {
    const float drag = Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    yAngl += invertMouseY ? drag : -drag;
  }
  cam->SetPositionAndRotation(position, rot);
}

void HeroCamera::FirstPersonView() {
  xAngl = hero->eulerAngles().y;
  // Tighter limits than in orbit: -50 and 60 become about -33.3 and 54.5.
  yAngl = FoldAndClamp(yAngl, static_cast<float>(minAngleY) / 1.5f, static_cast<float>(maxAngleY) / 1.1f);
  desDist = fpsCamDist;
  const Quaternion rot = Quaternion::Euler(yAngl, xAngl, 0.0f);
  // Uses the axes cam had after the previous frame. The default fpsCamDist of -0.15 is negative,
  // so the camera sits slightly in front of the head bone, raised by a quarter of heroHeight.
  const Vector3 position =
      Require(headBone.get(), "headBone not found")->position() - cam->forward() * desDist + cam->up() * heroHeight / 4.0f;
  yAngl = Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
  cam->SetPositionAndRotation(position, rot);
}

// shoulder_ is not listed; ShoulderRoom works it out again while an orbiting view runs.
void HeroCamera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("collisionLayers", collisionLayers);
  d.Field("heroHeight", heroHeight);
  d.Field("heroDistance", heroDistance);
  d.Field("minDistance", minDistance);
  d.Field("maxDistance", maxDistance);
  d.Field("zoomRate", zoomRate);
  d.Field("zoomDampening", zoomDampening);
  d.Field("xSpeed", xSpeed);
  d.Field("ySpeed", ySpeed);
  d.Field("invertMouseY", invertMouseY);
  d.Field("rotationDampening", rotationDampening);
  d.Field("offsetFromWall", offsetFromWall);
  d.Field("shoulderOffset", shoulderOffset);
  d.Field("fpsCamDist", fpsCamDist);
  d.Field("useIdleOrbit", useIdleOrbit);
  d.Field("camState", camState);
  d.Field("cam", cam);
  d.Field("hero", hero);
  d.Field("headBone", headBone);
  d.Field("minAngleY", minAngleY);
  d.Field("maxAngleY", maxAngleY);
  d.Field("xAngl", xAngl);
  d.Field("yAngl", yAngl);
  d.Field("curDist", curDist);
  d.Field("desDist", desDist);
  d.Field("finalDist", finalDist);
  d.Field("hCtrl", hCtrl);
  d.Field("camInput", camInput);
}

}  // namespace ironshift
