/*
 * Moves and adjusts cameras through three separate behaviours. CameraController works in the
 * physics step: it adds the horizontal look axis to a stored yaw, blends its rotation and position
 * towards their targets, and then pins its height. The other two react to trigger volumes and
 * change an object they hold a reference to. CarCamTriger filters by tag, while turncameraon
 * accepts any collider.
 */
#include "game/camera/simple_cameras.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/packages/camera_effects.h"
#include "engine/render/camera.h"

namespace ironshift {

// With the defaults the offset is (7, 5.67, 0) in world axes. FixedUpdate uses the stored vector,
// so changing distance or yOffset later has no effect until Start runs again.
void CameraController::Start() {
  offset = Vector3(distance, yOffset, 0.0f);
  if (Camera* cam = GetComponentInChildren<Camera>()) camTransform = cam->transform();
}

void CameraController::FixedUpdate() {
  const float dt = Time::deltaTime;
  Transform* self = transform();
  const float mouseX = Input::GetAxis("Mouse X");
  if (mouseX != 0.0f || Input::GetAxis("Mouse Y") != 0.0f) {
    _localRotation.x += mouseX * mousesensitivity;
    _localRotation.y = Mathf::Clamp(_localRotation.y, 0.0f, 90.0f);
  }
  // Pitch is held at 18 degrees and the yaw comes from input. With orbitspeed 10 and a 0.02 s step
  // the blend is 0.2, so a 50 degree gap closes by about 10 degrees.
  const Quaternion wanted = Quaternion::Euler(18.0f, _localRotation.x, 0.0f);
  self->SetRotation(Quaternion::Lerp(self->rotation(), wanted, dt * orbitspeed));

  Transform* point = lookAt.get();
  if (point) {
    desiredPosition = point->position() + offset;
    self->SetPosition(Vector3::Lerp(self->position(), desiredPosition, smoothSpeed * dt * 3.0f));
    if (self->localPosition().z != -_cameraDistance) {
      desiredPosition = point->position() + offset;
      const float k = Mathf::Lerp(self->localPosition().z, -_cameraDistance, dt * scrollsensitivity);
      self->SetLocalPosition(Vector3::Lerp(self->position(), desiredPosition, k));
    }
  }
  // This comes last so that the world height ends up the same whatever the blends above produced.
  Vector3 p = self->position();
  p.y = 5.063793f;
  self->SetPosition(p);
}

void CameraController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("player", player);
  d.Field("lookAt", lookAt);
  d.Field("desiredPosition", desiredPosition);
  d.Field("smoothSpeed", smoothSpeed);
  d.Field("smoothing", smoothing);
  d.Field("turnSpeed", turnSpeed);
  d.Field("distance", distance);
  d.Field("yOffset", yOffset);
  d.Field("offset", offset);
  d.Field("firstpoint", firstpoint);
  d.Field("secondpoint", secondpoint);
  d.Field("xAngle", xAngle);
  d.Field("yAngle", yAngle);
  d.Field("xAngTemp", xAngTemp);
  d.Field("yAngTemp", yAngTemp);
  d.Field("mouseSensitivityX", mouseSensitivityX);
  d.Field("mouseSensitivityY", mouseSensitivityY);
  d.Field("verticalLookRotation", verticalLookRotation);
  d.Field("minCamRotationY", minCamRotationY);
  d.Field("maxCamRotationY", maxCamRotationY);
  d.Field("scrollspeedl", scrollspeedl);
  d.Field("camTransform", camTransform);
  d.Field("_localRotation", _localRotation);
  d.Field("_cameraDistance", _cameraDistance);
  d.Field("mousesensitivity", mousesensitivity);
  d.Field("scrollsensitivity", scrollsensitivity);
  d.Field("orbitspeed", orbitspeed);
}

// Re-applied for as long as the contact lasts, so it wins over a value set once elsewhere.
// OnTriggerExit puts back fixed numbers, 3.5 and 8, not what the camera had on entry.
void CarCamTriger::OnTriggerStay(Collider* other) {
  if (!other->CompareTag("Player")) return;
  carCamera->height = 2.7f;
  carCamera->distance = 6.0f;
}

void CarCamTriger::OnTriggerExit(Collider* other) {
  if (!other->CompareTag("Player")) return;
  carCamera->height = 3.5f;
  carCamera->distance = 8.0f;
}

void CarCamTriger::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("carCamera", carCamera);
}

// An object without a CameraFog component is left as it is; camera_fog itself is expected to be
// assigned.
void turncameraon::SetFog(bool on) {
  if (CameraFog* fog = camera_fog->GetComponent<CameraFog>()) fog->SetEnabled(on);
}

void turncameraon::OnTriggerEnter(Collider* other) {
  (void)other;
  SetFog(false);
}

void turncameraon::OnTriggerExit(Collider* other) {
  (void)other;
  SetFog(true);
}

void turncameraon::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("camera_fog", camera_fog);
}

}  // namespace ironshift
