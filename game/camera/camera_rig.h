#pragma once

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/layers.h"

namespace ironshift::camera_rig {

// The follow cameras share one rig: holder (yaw), pivot (tilt, offset), arm
// (distance) and the main camera (field of view). These are the steps both
// camera kinds run on it.

// What hides the view from a follow camera: the city and what stands in it,
// not a trigger volume, not the flames and smoke of a fire (their box is there
// for the water to strike) and not the soldiers and cars in the street.
inline bool HidesView(const Collider& c) {
  const int layer = c.gameObject()->layer;
  return !c.isTrigger() && !c.CompareTag("Fire") && layer != GameLayers::kEnemyHitVolume &&
         layer != GameLayers::kPowerMove;
}

// The nearest thing along the ray that hides the view.
inline bool ViewBlocked(const Vector3& origin, const Vector3& direction, float length, int32_t layers,
                        RaycastHit& hit) {
  for (const RaycastHit& h : Physics::RaycastAll(origin, direction, length, layers, QueryTriggerInteraction::Ignore))
    if (h.collider && HidesView(*h.collider)) {
      hit = h;
      return true;
    }
  return false;
}

inline bool ViewBlocked(const Vector3& origin, const Vector3& direction, float length, int32_t layers) {
  RaycastHit hit;
  return ViewBlocked(origin, direction, length, layers, hit);
}

// Pulls the arm in when geometry lies on it or close beside it. The side scan
// never stops early, so the farthest probe with a hit decides.
inline void CameraCollision(const Transform& pivot, const Transform& cameraTrans, int32_t layers, float targetZ,
                            float& actualZ) {
  const Vector3 origin = pivot.position();
  const Vector3 direction = -pivot.forward();
  const float length = Mathf::Abs(targetZ);
  RaycastHit hit;
  if (ViewBlocked(origin, direction, length, layers, hit)) {
    actualZ = -Vector3::Distance(origin, hit.point) / 1.5f;
    return;
  }
  const float step = length / 4.0f;
  const Vector3 sides[4] = {cameraTrans.right(), -cameraTrans.right(), cameraTrans.up(), -cameraTrans.up()};
  for (int s = 0; s <= 4; ++s) {
    const Vector3 probe = origin + direction * (static_cast<float>(s) * step);
    for (const Vector3& side : sides)
      if (ViewBlocked(probe, side, 1.0f, layers)) actualZ = -(static_cast<float>(s) * step) / 1.5f;
  }
}

// Blends pivot offset, arm length and field of view toward the state in force.
template <class State>
void FixedPosition(const State& active, const State& defualt, Transform& pivot, Transform& cameraTrans,
                   Camera* camera, int32_t layers, float delta) {
  const State& positionSource = active.useDefualtPosition ? defualt : active;
  pivot.SetLocalPosition(Vector3::Lerp(pivot.localPosition(), positionSource.pivotPosition, delta * 5.0f));

  const State& zSource = active.useDefualtCameraZ ? defualt : active;
  const float targetZ = zSource.cameraZ;
  float actualZ = targetZ;
  CameraCollision(pivot, cameraTrans, layers, targetZ, actualZ);
  Vector3 local = cameraTrans.localPosition();
  local.z = Mathf::Lerp(local.z, actualZ, delta * 5.0f);
  cameraTrans.SetLocalPosition(local);

  if (camera) {
    const State& fovSource = active.useDefualtFov ? defualt : active;
    // A field of view below 1 would collapse the projection.
    const float wanted = fovSource.cameraFov < 1.0f ? 2.0f : fovSource.cameraFov;
    camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, wanted, delta * 5.0f);
  }
}

// The free look of both follow cameras: the look axes plus the decaying view
// kicks, smoothed, turn the holder's yaw and the pivot's tilt within the active
// state's limits. A wrap past -360 skips this step's turn. The fixed-step
// camera passes the heading it holds in place of the look angle.
template <class Cam>
void FreeLook(Cam& c, float delta, const float* heldYaw = nullptr) {
  c.x = Input::GetAxis("Mouse X") + c.offsetX;
  c.y = Input::GetAxis("Mouse Y") + c.offsetY;
  const float speed = c.isController ? c.turnSpeedController : c.turnSpeed;
  if (c.turnSmooth > 0.0f) {
    c.smoothX = Mathf::SmoothDamp(c.smoothX, c.x, c.smoothXvelocity, c.turnSmooth, Mathf::Infinity, delta);
    c.smoothY = Mathf::SmoothDamp(c.smoothY, c.y, c.smoothYvelocity, c.turnSmooth, Mathf::Infinity, delta);
  } else {
    c.smoothX = c.x;
    c.smoothY = c.y;
  }

  c.lookAngle += speed * c.smoothX;
  bool turn = true;
  if (c.lookAngle > 360.0f) {
    c.lookAngle = 0.0f;
  } else if (c.lookAngle < -360.0f) {
    c.lookAngle = 0.0f;
    turn = false;
  }
  if (turn) {
    Transform* holder = c.transform();
    const float yaw = heldYaw ? *heldYaw : c.lookAngle;
    holder->SetRotation(Quaternion::Slerp(holder->rotation(), Quaternion::Euler(0.0f, yaw, 0.0f), delta * 5.0f));
  }

  c.tiltAngle -= speed * c.smoothY;
  c.tiltAngle = Mathf::Clamp(c.tiltAngle, -c.activeState.minAngle, c.activeState.maxAngle);
  c.pivot->SetLocalRotation(Quaternion::Euler(c.tiltAngle, 0.0f, 0.0f));
}

}  // namespace ironshift::camera_rig
