/*
 * Controls a creature that walks, runs, hovers and attacks, using a small state machine.
 * FixedUpdate reads the axes and then lets curState decide which movement steps run, while Update
 * tests the ground and feeds the animator in the normal state. The members move, moveAmount and
 * states.onGround carry results from one step to the next, so the order of the calls matters.
 * Public methods switch running, flight and attacks, and coroutines undo the timed changes. Start
 * has to find the Rigidbody and Animator before movement or attacks are used.
 */
#include "game/creatures/deer_controllers.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/ui/selectable.h"

namespace ironshift {

void DeerStates::Describe(Describer& d) {
  d.Field("onGround", onGround);
  d.Field("isShooting", isShooting);
  d.Field("isAiming", isAiming);
  d.Field("isCrouching", isCrouching);
  d.Field("isRunning", isRunning);
  d.Field("onOverride", onOverride);
  d.Field("isFlying", isFlying);
}

void DeerControllers::Start() {
  rigid = GetComponent<Rigidbody>();
  anim = GetComponent<Animator>();
  runBtn = false;
}

void DeerControllers::Update() {
  if (isDead) return;
  delta = Time::deltaTime;
  if (curState == DeerState::normal) {
    states.onGround = OnGround();
    HandleAnimationNormal();
  }
}

void DeerControllers::FixedUpdate() {
  // Read before the death check, so the axes stay current while dead even though nothing acts on
  // them.
  InputHandle();
  if (isDead) return;
  delta = Time::deltaTime;
  switch (curState) {
    case DeerState::normal:
      states.onGround = OnGround();
      DeerMovement();
      DeerRotation();
      ChangeRotation();
      break;
    case DeerState::onAir:
      states.onGround = OnGround();
      HandleAirtime();
      break;
    // The ground flag is not refreshed in this state. DeerMovement returns early when it is false,
    // so steering in flight relies on the value left by the last normal step.
    case DeerState::flying:
      HandleFlying();
      DeerMovement();
      DeerRotation();
      break;
    case DeerState::vualting:
      break;
  }
}

void DeerControllers::InputHandle() {
  vertical = Input::GetAxis("Vertical");
  horizontal = Input::GetAxis("Horizontal");
  if (IsTruckScene) horizontal = -horizontal;
}

// Not a pure test: a hit also snaps the object onto the ground. The ray starts 0.5 above the pivot
// and is 3.3 long, so it reaches 2.8 below it. A pivot 2 above the ground is pulled down, while
// one 3 above it counts as airborne.
bool DeerControllers::OnGround() {
  Transform* t = transform();
  RaycastHit hit;
  // Ground and hover probes see solids only: a trigger volume is not ground.
  if (Physics::Raycast(t->position() + Vector3::up() * 0.5f, Vector3::down(), hit, 3.3f, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::Ignore)) {
    t->SetPosition(hit.point);
    return true;
  }
  return false;
}

void DeerControllers::HandleAnimationNormal() {
  Animator* a = anim.get();
  if (!a) return;
  // At full stick the target is 2 when running and 0.5 when walking; the 0.3 damping eases between
  // them.
  a->SetFloat("vertical", runBtn ? moveAmount * 2.0f : moveAmount * 0.5f, 0.3f, delta);
  a->SetFloat("horizontal", 0.0f, 0.3f, delta);
  a->SetBool("onAir", !states.onGround);
}

void DeerControllers::DeerMovement() {
  // moveAmount is still the previous step's value here, as it is recomputed below. The drag of 4
  // brakes a creature standing still on the ground.
  rigid->drag = (moveAmount <= 0.05f && states.onGround) ? 4.0f : 0.0f;
  if (!states.onGround) return;
  if (-0.5f < horizontal && horizontal < 0.5f) horizontal = 0.0f;
  // The two axes add up before the clamp: 0.8 forward and 0.6 sideways give 1.4, which becomes 1.
  // A sideways push under 0.5 was already dropped above.
  moveAmount = Mathf::Clamp01(Mathf::Abs(vertical) + Mathf::Abs(horizontal));
  if (CameraManagerAnim* cam = camHolder.get()) {
    Transform* holder = cam->transform();
    move = holder->forward() * vertical + holder->right() * horizontal;
    move.y = 0.0f;
  } else {
    move = transform()->forward();
  }
  // Normalised after the vertical part is removed, so a camera tilted down does not shorten the
  // step. Speed comes from moveSpeed and moveAmount alone, and the velocity set here has no
  // vertical part.
  move = move.normalized();
  rigid->SetVelocity(move * (moveSpeed * moveAmount));
}

void DeerControllers::DeerRotation() {
  Transform* t = transform();
  Vector3 look(move.x, 0.0f, move.z);
  // With no movement there is no direction to look along, so the current facing becomes the target
  // and the creature does not turn.
  if (look.sqrMagnitude() < 1e-10f) look = t->forward();
  t->SetRotation(Quaternion::Slerp(t->rotation(), Quaternion::LookRotation(look), rotateSpeed * delta));
}

// Runs after DeerRotation, so the swipe adds to the turn towards the movement direction. At the
// default 60, an axis value of 1 turns at 60 degrees per second.
void DeerControllers::ChangeRotation() {
  Transform* t = transform();
  t->RotateAround(t->position(), Vector3::up(), Input::GetAxis("Mouse X") * lionRotateSpeed * delta);
}

// Relies on FixedUpdate having refreshed states.onGround just before. The extra 0.5 of downward
// speed is taken per physics step and is not scaled by delta. Landing clears the speed and airTime
// so the normal state starts from rest.
void DeerControllers::HandleAirtime() {
  airTime += delta;
  Vector3 v = rigid->velocity();
  v.y -= 0.5f;
  rigid->SetVelocity(v);
  if (states.onGround) {
    moveAmount = 0.0f;
    curState = DeerState::normal;
    rigid->SetVelocity(Vector3::zero());
    airTime = 0.0f;
  }
}

void DeerControllers::HandleFlying() {
  Transform* t = transform();
  RaycastHit hit;
  if (!Physics::Raycast(t->position() + Vector3::up() * 0.6f, Vector3::down(), hit, 20.0f, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::Ignore))
    return;
  // Lift fades linearly with height: a hit at distance 10 gives 250, one at 19 gives 25, and
  // beyond 20 there is none. Acceleration mode makes it independent of mass.
  const float lift = (20.0f - hit.distance) / 20.0f * 500.0f;
  rigid->AddForce(Vector3::up() * lift, ForceMode::Acceleration);
}

void DeerControllers::RunBtn(bool isRun) {
  runBtn = isRun;
  moveSpeed = isRun ? 11.0f : 6.0f;
}

// Take-off needs ground within reach of OnGround, which also snaps the creature onto it. Leaving
// flight has no such condition.
void DeerControllers::FlyBtnPress() {
  if (!flyInput) {
    if (!OnGround()) return;
    flyInput = true;
    curState = DeerState::flying;
  } else {
    flyInput = false;
    curState = DeerState::normal;
  }
}

void DeerControllers::Shoot(bool isShoot) { fireInput = isShoot; }

// The four triggers start animations and nothing else; hit boxes are opened separately through
// ColliderEnable.
void DeerControllers::Attack1() { anim->SetTrigger("Attack1"); }
void DeerControllers::Attack2() { anim->SetTrigger("Attack2"); }
void DeerControllers::Creep() { anim->SetTrigger("Creep"); }
void DeerControllers::Jump() { anim->SetTrigger("Jump"); }

bool DeerControllers::SetHitBoxes(const std::string& partName, bool on) {
  auto boxOf = [](const Ref<GameObject>& part) -> BoxCollider* {
    GameObject* go = part.get();
    return go ? go->GetComponent<BoxCollider>() : nullptr;
  };
  BoxCollider* headBox = boxOf(head);
  BoxCollider* legBox = boxOf(leg);
  if (partName == "Head") {
    if (!headBox) return false;
    headBox->SetEnabled(on);
  } else if (partName == "Leg") {
    if (!legBox) return false;
    legBox->SetEnabled(on);
  } else if (partName == "Both") {
    // Both boxes are checked before either is changed, so a missing one leaves the other
    // untouched.
    if (!headBox || !legBox) return false;
    headBox->SetEnabled(on);
    legBox->SetEnabled(on);
  } else {
    return false;
  }
  return true;
}

void DeerControllers::ColliderEnable(std::string partName) {
  if (!SetHitBoxes(partName, true)) return;
  // SetHitBoxes has already rejected unknown names, so the last choice can stand for "Both" alone.
  const float time = partName == "Head" ? headColliderTime : partName == "Leg" ? legColliderTime : bothColliderTime;
  StartCoroutine(EnableFalse(partName, time));
}

// The name is taken by value because the coroutine resumes after the caller's string may be gone.
Coroutine DeerControllers::EnableFalse(std::string name, float time) {
  co_await WaitForSeconds{time};
  SetHitBoxes(name, false);
}

void DeerControllers::SetButtonsInteractable(bool interactable) {
  for (const Ref<GameObject>& button : lionsButton)
    if (GameObject* go = button.get())
      if (Selectable* s = go->GetComponent<Selectable>()) s->interactable = interactable;
}

void DeerControllers::DeactiveateButtons() {
  SetButtonsInteractable(false);
  StartCoroutine(ButtonActive());
}

Coroutine DeerControllers::ButtonActive() {
  co_await WaitForSeconds{2.0f};
  SetButtonsInteractable(true);
}

void DeerControllers::Die() {
  moveSpeed = 0.0f;
  isDead = true;
  // Out of the sky: no lift (the steps stop) and no air brake on the fall.
  if (Rigidbody* body = rigid.get()) {
    body->drag = 0.0f;
    // Upward speed is cut and a fall is kept: 3 becomes 0, while -7 stays -7. Sideways speed is
    // dropped as well.
    body->SetVelocity(Vector3(0.0f, std::min(body->velocity().y, 0.0f), 0.0f));
  }
  if (Animator* a = anim.get()) a->SetTrigger("Died");
}

// The speed stays at 33 until RunBtn next sets it to 11 or 6. Neither Die nor Revive touches
// curState, so a creature that died flying resumes in the flying state.
void DeerControllers::Revive() {
  moveSpeed = 33.0f;
  isDead = false;
}

void DeerControllers::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("moveSpeed", moveSpeed);
  d.Field("rotateSpeed", rotateSpeed);
  d.Field("camHolder", camHolder);
  d.Field("sf", sf);
  d.Field("states", states);
  d.Field("smoothMove", smoothMove);
  d.Field("lionRotateSpeed", lionRotateSpeed);
  d.Field("curState", curState);
  d.Field("anim", anim);
  d.Field("rigid", rigid);
  d.Field("move", move);
  d.Field("vertical", vertical);
  d.Field("horizontal", horizontal);
  d.Field("moveAmount", moveAmount);
  d.Field("delta", delta);
  d.Field("airTime", airTime);
  d.Field("isDead", isDead);
  d.Field("targetDir", targetDir);
  d.Field("runBtn", runBtn);
  d.Field("head", head);
  d.Field("leg", leg);
  d.Field("IsTruckScene", IsTruckScene);
  d.Field("lionsButton", lionsButton);
  d.Field("headColliderTime", headColliderTime);
  d.Field("legColliderTime", legColliderTime);
  d.Field("bothColliderTime", bothColliderTime);
  d.Field("x", x);
  d.Field("y", y);
  d.Field("mx", mx);
  d.Field("my", my);
  d.Field("fireInput", fireInput);
  d.Field("flyInput", flyInput);
  d.Operation("RunBtn", &DeerControllers::RunBtn);
  d.Operation("FlyBtnPress", &DeerControllers::FlyBtnPress);
  d.Operation("Shoot", &DeerControllers::Shoot);
  d.Operation("Attack1", &DeerControllers::Attack1);
  d.Operation("Attack2", &DeerControllers::Attack2);
  d.Operation("Creep", &DeerControllers::Creep);
  d.Operation("Jump", &DeerControllers::Jump);
  d.Operation("ColliderEnable", &DeerControllers::ColliderEnable);
  d.Operation("DeactiveateButtons", &DeerControllers::DeactiveateButtons);
  d.Operation("Die", &DeerControllers::Die);
  d.Operation("Revive", &DeerControllers::Revive);
}

}  // namespace ironshift
