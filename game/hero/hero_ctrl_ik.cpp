/*
 * Adjusts the animated pose by inverse kinematics: the feet settle on uneven ground while the hero
 * stands, and the look follows the camera in combat. OnAnimatorIK picks the job by animator layer,
 * and layer 1's own weight doubles as the fade for the feet.
 */
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

void HeroCtrl::OnAnimatorIK(int layerIndex) {
  if (layerIndex == 2) {
    AimLook();
  } else if (layerIndex == 1) {
    FeetPlacement();
  }
}

void HeroCtrl::FeetPlacement() {
  if (!useIdleFeetPlacement) {
    if (a->GetLayerWeight(1) != 0.0f) a->SetLayerWeight(1, 0.0f);
    return;
  }
  if (!grounded || !st.IsTag("MoveTree")) return;
  const float w = a->GetLayerWeight(1);
  const float dt = StepTime();
  if (h == 0.0f && v == 0.0f) {
    // With a dt of 0.02 the weight rises by 0.12 a call and falls by 0.22 once there is input.
    if (w < 1.0f) a->SetLayerWeight(1, w + (dt + 0.1f));
  } else if (w > 0.0f) {
    a->SetLayerWeight(1, w - (dt + 0.2f));
  }
  if (w <= 0.1f) return;
  const Vector3 base = hero->position() + hero->up();
  const Vector3 side = hero->right() / 4.5f;
  RaycastHit left, right;
  if (!Physics::Raycast(base - side, Vector3::down(), left, 2.0f, groundLayers, QueryTriggerInteraction::Ignore) ||
      !Physics::Raycast(base + side, Vector3::down(), right, 2.0f, groundLayers, QueryTriggerInteraction::Ignore))
    return;
  // The body sinks by the height difference so the lower foot can reach: distances 1.0 and 1.2 at
  // weight 0.5 lower it by 0.1. Under 0.05 the ground counts as level.
  const float d = Mathf::Abs(left.distance - right.distance);
  if (d < 0.05f) return;
  a->SetIKPositionWeight(AvatarIKGoal::LeftFoot, w);
  a->SetIKPositionWeight(AvatarIKGoal::RightFoot, w);
  a->SetBodyPosition(a->bodyPosition() - Vector3(0.0f, d * w, 0.0f));
  a->SetIKPosition(AvatarIKGoal::LeftFoot, left.point + Vector3(0.0f, 0.09f, 0.0f));
  a->SetIKPosition(AvatarIKGoal::RightFoot, right.point + Vector3(0.0f, 0.09f, 0.0f));
}

void HeroCtrl::AimLook() {
  if (baseState != BaseState::Combat) return;
  const Transform* view = cam->transform();
  a->SetLookAtPosition(view->position() + view->forward() * 22.0f);
  a->SetLookAtWeight(1.0f, 0.5f, 0.7f, 0.0f, 0.5f);
}

}  // namespace ironshift
