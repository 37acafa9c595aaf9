/*
 * Eases yaw, height and follow distance separately each LateUpdate, then rebuilds the camera's
 * position from the three and aims it above the target. The yaw and height eased from are read
 * back from the camera's own transform.
 */
#include "engine/packages/car_camera.h"

#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

namespace ironshift {

void CarCamera::Start() { currentDistance_ = distance; }

void CarCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  Transform* self = transform();
  const float dt = Time::deltaTime;
  const Vector3 targetPosition = t->position();
  const float wantedYaw = t->eulerAngles().y;
  const float wantedHeight = targetPosition.y + height;
  const float yaw = Mathf::LerpAngle(self->eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float h = Mathf::Lerp(self->position().y, wantedHeight, heightDamping * dt);
  // Negative means not set yet, so the camera starts at full distance instead of easing out from
  // -1.
  if (currentDistance_ < 0.0f) currentDistance_ = distance;
  currentDistance_ = Mathf::Lerp(currentDistance_, distance, distanceDamping * dt);

  Vector3 position = targetPosition - Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward() * currentDistance_;
  // The yaw-only offset stays at the target's level, so the eased height replaces it here.
  position.y = h;
  self->SetPosition(position);
  self->LookAt(targetPosition + Vector3::up() * lookHeight);
}

void CarCamera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("target", target);
  d.Field("height", height);
  d.Field("distance", distance);
  d.Field("heightDamping", heightDamping);
  d.Field("rotationDamping", rotationDamping);
  d.Field("distanceDamping", distanceDamping);
  d.Field("lookHeight", lookHeight);
}

}  // namespace ironshift
