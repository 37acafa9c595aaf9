/*
 * Handles walls and water for the hero: wall checks on the ground, wall runs in the air, swimming,
 * and the body's tilt while swimming or flying. The trigger callbacks enter and leave the swim
 * state and store the water surface height in distY, from which SwimStep works out the depth each
 * time. WallRunCheck and WallRunCoolDown share canWallRun, which limits how long a run lasts and
 * how soon the next may start.
 */
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

namespace {
// Wall and water rays look for solid geometry only.
bool WallRay(const Vector3& origin, const Vector3& direction, float length, int32_t layers) {
  return Physics::Raycast(origin, direction, length, layers, QueryTriggerInteraction::Ignore);
}
}  // namespace

void HeroCtrl::WallGroundCheck() {
  if (v < 0.5f) {
    a->SetBool("WallLow", false);
    a->SetBool("WallHigh", false);
    return;
  }
  const float radius = col ? col->radius() : 0.5f;
  const Vector3 p = hero->position(), up = hero->up(), fwd = hero->forward();
  // A hit at 1.4 means a high wall; a hit at 1.0 alone means a low one. With a radius of 0.5 the
  // rays reach 0.8 and 0.75.
  const bool high = WallRay(p + up * 1.4f, fwd, radius * 1.6f, wallRunLayers);
  const bool low = WallRay(p + up * 1.0f, fwd, radius * 1.5f, wallRunLayers);
  if (doJumpDown) a->SetInteger("RandomM", Random::Range(0, 3));
  a->SetBool("WallLow", low && !high);
  a->SetBool("WallHigh", high);
}

void HeroCtrl::WallRunCheck() {
  if (!canWallRun || v < 0.2f) return;
  const float length = (col ? col->radius() : 0.5f) + 0.2f;
  const Vector3 origin = hero->position() + hero->up() * 1.0f;
  const Vector3 fwd = hero->forward(), right = hero->right(), up = hero->up();
  // The side rays lean a quarter forward, so they find the wall slightly ahead of the hero.
  const bool left = WallRay(origin, -right + fwd / 4.0f, length, wallRunLayers);
  const bool rightHit = WallRay(origin, right + fwd / 4.0f, length, wallRunLayers);
  const bool front = WallRay(origin, fwd, length, wallRunLayers);
  if (a->IsInTransition(0) || rb->isKinematic()) return;
  // A left hit wins over a right one, and either wins over the front.
  if (left || rightHit) {
    rb->SetVelocity(fwd * Mathf::Abs(v) + up * 3.0f);
    const char* state = left ? "WallRun.RunL" : "WallRun.RunR";
    if (!st.IsName(state)) {
      a->SetBool(left ? "WallRunL" : "WallRunR", true);
      StartCoroutine(WallRunCoolDown(3.0f));
    }
    if (doJumpDown) a->SetBool("Jump", true);
  } else if (front) {
    rb->SetVelocity(fwd / 2.0f);
    if (!st.IsName("WallRun.RunUp")) {
      a->SetBool("WallRunUp", true);
      StartCoroutine(WallRunCoolDown(3.0f));
    }
    if (doJumpDown) a->SetBool("Jump", true);
  }
  // Follows the rays directly, so a bool drops as soon as its wall is no longer hit.
  a->SetBool("WallRunL", left);
  a->SetBool("WallRunR", rightHit);
  a->SetBool("WallRunUp", front);
}

// With s = 3 a run may last 0.75 s, then the bools are cleared and wall running is barred for 3 s.
Coroutine HeroCtrl::WallRunCoolDown(float s) {
  canWallRun = true;
  co_await WaitForSeconds{s * 0.25f};
  canWallRun = false;
  if (a) {
    a->SetBool("WallRunL", false);
    a->SetBool("WallRunR", false);
    a->SetBool("WallRunUp", false);
  }
  co_await WaitForSeconds{s};
  canWallRun = true;
}

void HeroCtrl::OnTriggerEnter(Collider* other) {
  if (!other || other->gameObject()->name != "WaterTrigger") return;
  if (!canSwim || baseState == BaseState::PhysX) return;
  distY = other->bounds().max().y;
  // From here FloatWith governs the height, so gravity must not pull against it; OnTriggerExit
  // turns it back on.
  rb->useGravity = false;
  rb->SetVelocity(Vector3::down() * 5.0f);
  if (animCtrl.swim) {
    a->SetRuntimeAnimatorController(animCtrl.swim);
    StartCoroutine(HolsterSequence());
    baseState = BaseState::Swim;
  }
}

void HeroCtrl::OnTriggerExit(Collider* other) {
  if (!other || other->gameObject()->name != "WaterTrigger") return;
  if (!canSwim || baseState == BaseState::PhysX) return;
  distY = 0.0f;
  rb->useGravity = true;
  if (animCtrl.baseC) {
    // SwimStep overwrites the drag with waterDrag, so the normal value has to be restored here.
    rb->drag = baseDrag;
    a->SetRuntimeAnimatorController(animCtrl.baseC);
    baseState = BaseState::Base;
  }
}

// Eases the velocity towards lift when deeper than offsetToSurf and towards its opposite
// otherwise, which keeps the hero hovering about that depth. A step of 0.02 s closes 4% of the
// gap.
void HeroCtrl::FloatWith(float d, const Vector3& lift) {
  const Vector3 target = d > offsetToSurf ? lift : -lift;
  rb->SetVelocity(Vector3::Lerp(rb->velocity(), target, 2.0f * StepTime()));
}

void HeroCtrl::SwimStep() {
  const float d = distY - hero->position().y;
  FloatWith(d, liftVector);
  a->SetFloat("WaterLevel", d);
  rb->drag = waterDrag;
  if (mX != 0.0f) hero->Rotate(Vector3::up(), mX * Time::fixedDeltaTime * diveRotSpeed * 55.0f, Space::Self);
  if (h == 0.0f && v == 0.0f) return;
  // At depth the camera's direction steers, so looking down dives; in the shallows on the ground
  // the hero's own forward is used.
  if (d >= offsetToSurf) {
    rb->SetVelocity((hero->right() * h + cam->transform()->forward() * v).normalized() * swimSpeed);
  } else if (grounded) {
    rb->SetVelocity((hero->right() * h + hero->forward() * v).normalized() * swimSpeed);
  } else {
    FloatWith(d, hero->right() * h + hero->forward() * v + liftVector);
  }
}

void HeroCtrl::LateUpdate() {
  if (canSwim && baseState == BaseState::Swim) {
    Tilt(diveRotSpeed);
  } else if (canFly && baseState == BaseState::Fly) {
    Tilt(flyRotSpeed);
  }
}

void HeroCtrl::Tilt(float k) {
  const float angle = Vector3::Angle(cam->transform()->forward(), hero->up());
  // A level camera gives 90 and no tilt, and looking 30 degrees down gives 120 and a tilt of 30.
  // From 150 on, the target jumps to 140.
  float target = angle < 150.0f ? angle - 90.0f : 140.0f;
  if (grounded) target = 0.0f;
  curAngle += (target - curAngle) * Mathf::Min(StepTime() * k, 1.0f);
  // Rotate adds to the bone's current pose, so this relies on the animator posing rootBone afresh
  // each frame; otherwise the angles would pile up. Upward looks give negative angles and do not
  // tilt.
  if (curAngle > 5.0f) rootBone->Rotate(Vector3::up(), curAngle, Space::Self);
}

}  // namespace ironshift
