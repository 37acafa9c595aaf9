#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/hero/hero_ctrl.h"
#include "game/layers.h"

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
    // Landing comes down from here: a climb under way is not carried on up
    // into the fall (from high up the robot would rise before it fell).
    if (const Vector3 vel = rb->velocity(); vel.y > 0.0f) rb->SetVelocity({vel.x, 0.0f, vel.z});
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
  restTime_ = 0.0f;
  SetLimbsRagdoll(true, limbVelocity);
  startRagdoll = false;
  StartCoroutine(HolsterSequence());
  baseState = BaseState::PhysX;
}

void HeroCtrl::Die() { dead_ = true; }

void HeroCtrl::PhysXStep() {
  if (endRagdoll && !dead_) StandUp(1);
  Transform* root = Require(rootBone.get(), "rootBone not assigned");
  const Vector3 p = root->position();
  hero->SetPosition(Vector3::Lerp(hero->position(), p, StepTime() * 100.0f));
  root->SetPosition(p);
  SlowLimbsNearSolids();
  auto* rootBody = root->gameObject()->GetComponent<Rigidbody>();
  const float speed = rootBody ? rootBody->velocity().magnitude() : 0.0f;
  RaycastHit under;
  // At rest for a moment, not at the turning point of a bounce.
  restTime_ = speed <= endRagForce && (grounded || SolidUnderHips(under)) ? restTime_ + StepTime() : 0.0f;
  // A destroyed robot lies where it fell.
  if (dead_ || restTime_ < kRestBeforeStandUp) return;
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

// A fall from high up reaches speeds at which a limb would pass half its
// thickness into the street in one step and stick there, shaken by the
// solver; near a solid the fallen bodies come on no faster than a few
// centimetres a step.
void HeroCtrl::SlowLimbsNearSolids() {
  const float dt = StepTime();
  if (dt <= 0.0f) return;
  const int32_t solids = groundLayers & ~GameLayers::Bit(GameLayers::kPlayer);
  const float safeSpeed = kLimbStepNearSolids / dt;
  for (const Ref<Transform>& bone : bones) {
    Transform* t = bone.get();
    if (!t || t == transform()) continue;
    Rigidbody* body = t->gameObject()->GetComponent<Rigidbody>();
    if (!body || body->isKinematic()) continue;
    const Vector3 vel = body->velocity();
    const float speed = vel.magnitude();
    if (speed <= safeSpeed) continue;
    RaycastHit hit;
    if (Physics::Raycast(body->position(), vel / speed, hit, speed * dt + kFallenBodyReach, solids,
                         QueryTriggerInteraction::Ignore))
      body->SetVelocity(vel * (safeSpeed / speed));
  }
}

// The body may come to rest higher than the robot's own ground probe
// reaches from the hips: across a parapet, a kerb or a roof box. What lies
// under the hips holds it up as the ground would.
bool HeroCtrl::SolidUnderHips(RaycastHit& hit) const {
  const Transform* root = rootBone.get();
  // Not the robot's own capsule, which rides at the hips meanwhile.
  const int32_t solids = groundLayers & ~GameLayers::Bit(GameLayers::kPlayer);
  return root && Physics::Raycast(root->position(), Vector3::down(), hit, groundedDistance, solids,
                                  QueryTriggerInteraction::Ignore);
}

void HeroCtrl::FaceSide(float f) {
  const Transform* root = rootBone.get();
  Vector3 target = root->position() + root->right() * f;
  target.y = hero->position().y;
  hero->LookAt(target);
}

void HeroCtrl::StandUp(int s) {
  // On its feet where the body lies, from rest: the kinematic body's ride
  // on the fallen one is no speed of its own.
  if (RaycastHit under; SolidUnderHips(under)) hero->SetPosition(under.point);
  rb->SetIsKinematic(false);
  rb->SetVelocity(Vector3::zero());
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
