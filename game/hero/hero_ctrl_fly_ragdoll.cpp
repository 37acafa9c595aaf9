#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

void HeroCtrl::FlyStart() {
  isflystart = true;
  isflyend = false;
  isflying = false;
  isflingover = true;
  if (camDog) camDog->farClipPlane = 400.0f;
  if (miniMapCam) miniMapCam->farClipPlane = 400.0f;
}

void HeroCtrl::flyend() {
  counter = 0;
  isflystart = false;
  isflyend = true;
  isflying = true;
  isflingover = false;
}

void HeroCtrl::WingsOff() {
  if (camDog) camDog->farClipPlane = 200.0f;
  if (miniMapCam) miniMapCam->farClipPlane = 200.0f;
}

void HeroCtrl::FlyStep() {
  rb->drag = flyDrag;
  if (mX != 0.0f) hero->Rotate(Vector3::up(), mX * Time::fixedDeltaTime * diveRotSpeed * 55.0f, Space::Self);
  if (grounded) {
    isflystart = false;
    isflyend = true;
    isflying = true;
    if (++counter >= 5) {
      isflingover = false;
      counter = 0;
    }
  }
  if (isflyend && !isflingover) {
    isflying = false;
    isflingover = true;
    rb->useGravity = true;
    if (animCtrl.baseC) {
      rb->drag = baseDrag;
      a->SetRuntimeAnimatorController(animCtrl.baseC);
      baseState = BaseState::Base;
    }
  }
  if (h == 0.0f && v == 0.0f) return;
  const Vector3 dir = hero->right() * h + cam->transform()->forward() * v;
  if (!grounded) {
    rb->SetVelocity(dir.normalized() * flySpeed);
    return;
  }
  groundTime += StepTime();
  if (groundTime > 0.6f) {
    rb->SetVelocity(Vector3::up() * 22.0f * Mathf::Min(groundTime, 1.0f));
    groundTime = 0.0f;
  }
}

void HeroCtrl::SetLimbsRagdoll(bool ragdoll, const Vector3& limbVelocity) {
  // The hero's own object is the root of its hierarchy: its body is not a
  // limb (it rides kinematic on the fallen body until the stand-up).
  const Transform* own = transform();
  for (const Ref<Transform>& bone : bones) {
    Transform* t = bone.get();
    if (!t || t == own) continue;
    if (auto* body = t->gameObject()->GetComponent<Rigidbody>()) {
      body->SetIsKinematic(!ragdoll);
      if (ragdoll) {
        body->drag = 0.0f;
        body->SetVelocity(limbVelocity);
      }
    }
    // A limb's shape may sit on a bone below its body (a body may carry several
    // bones' shapes); hit volumes stay triggers throughout.
    auto* shape = t->gameObject()->GetComponent<Collider>();
    if (!shape || shape == col.get() || shape->CompareTag("Hitbox")) continue;
    Rigidbody* owner = shape->attachedRigidbody();
    if (owner && owner != rb.get()) shape->SetIsTrigger(!ragdoll);
  }
}

void HeroCtrl::StartRagdollNow() {
  startRagdoll = true;
  a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
  a->SetEnabled(false);
  Vector3 limbVelocity = rb->velocity() + hero->forward() * v * 2.0f + hero->right() * h * 2.0f;
  limbVelocity.y -= 3.0f;
  rb->SetIsKinematic(true);
  Physics::IgnoreLayerCollision(8, 8, true);
  SetLimbsRagdoll(true, limbVelocity);
  startRagdoll = false;
  StartCoroutine(HolsterSequence());
  baseState = BaseState::PhysX;
}

void HeroCtrl::PhysXStep() {
  if (endRagdoll) StandUp(1);
  Transform* root = Require(rootBone.get(), "rootBone not assigned");
  const Vector3 p = root->position();
  hero->SetPosition(Vector3::Lerp(hero->position(), p, StepTime() * 100.0f));
  root->SetPosition(p);
  auto* rootBody = root->gameObject()->GetComponent<Rigidbody>();
  const float speed = rootBody ? rootBody->velocity().magnitude() : 0.0f;
  if (speed > endRagForce || !grounded) return;
  // Half the angle between the hips' front and straight down: 90 lying on the
  // back, 0 on the belly. Written this way it holds on an exact face-up pose too.
  const float faceAngle = Vector3::Angle(root->forward(), Vector3::down()) * 0.5f;
  if (faceAngle >= 40.0f) {
    a->SetInteger("RandomM", 0);
    FaceSide(2.0f);
    StandUp(0);
  } else {
    if (rootBody) rootBody->SetVelocity(Vector3::zero());
    a->SetInteger("RandomM", 1);
    FaceSide(-2.0f);
    StandUp(1);
  }
}

void HeroCtrl::FaceSide(float f) {
  const Transform* root = rootBone.get();
  Vector3 target = root->position() + root->right() * f;
  target.y = hero->position().y;
  hero->LookAt(target);
}

void HeroCtrl::StandUp(int s) {
  rb->SetIsKinematic(false);
  SetLimbsRagdoll(false, Vector3::zero());
  a->SetEnabled(true);
  a->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
  a->SetBool("StandUp", true);
  a->SetInteger("RandomM", s);
  // The state seen before the fall is stale: the animator stood still while
  // the body lay, so the next on-foot step must not read its tumble as a new fall.
  st = AnimatorStateInfo{};
  baseState = BaseState::Base;
  endRagdoll = false;
}

}  // namespace ironshift
