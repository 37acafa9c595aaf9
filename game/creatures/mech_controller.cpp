#include "game/creatures/mech_controller.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/packages/animal_ai.h"
#include "game/creatures/vehicles.h"
#include "game/weapons/weapon_script.h"

namespace ironshift {

void MechController::Awake() {
  rb = GetComponent<Rigidbody>();
  col = GetComponent<CapsuleCollider>();
  health = GetComponent<PlayerHealth>();
  if (rb) rb->SetConstraints(rb->constraints() | kFreezeRotation);
  if (torso) torsoHeight_ = torso->localPosition().y;
  if (Transform* hips = leftLeg ? leftLeg->parent() : nullptr) hipsHeight_ = hips->localPosition().y;
}

void MechController::OnEnable() {
  for (const Ref<GameObject>& b : robotButtons)
    if (b) b->SetActive(false);
  if (controls) controls->SetActive(true);
}

void MechController::OnDisable() {
  if (controls) controls->SetActive(false);
  for (const Ref<GameObject>& b : robotButtons)
    if (b) b->SetActive(true);
  if (guns) guns->Fire(false);
}

bool MechController::Dead() const { return health && health->isDead; }

void MechController::FireMissiles() {
  if (Dead() || !weapon || Time::time < nextMissileTime) return;
  nextMissileTime = Time::time + missileCoolDown;
  weapon->MissileFire();
}

void MechController::Stomp() {
  if (Dead() || !grounded || !stompEffect || Time::time < nextStompTime) return;
  nextStompTime = Time::time + stompCoolDown;
  // Switching the effect on again restarts it and fires its blast.
  stompEffect->SetActive(false);
  stompEffect->SetActive(true);
}

void MechController::Hop() {
  if (Dead() || !grounded || !rb) return;
  const Vector3 vel = rb->velocity();
  rb->SetVelocity({vel.x, hopSpeed, vel.z});
}

void MechController::FixedUpdate() {
  h = Input::GetAxis("Horizontal");
  v = Input::GetAxis("Vertical");
  mX = Input::GetAxis("Mouse X");
  if (!rb) return;
  Transform* t = transform();
  const float radius = col ? col->radius() : 0.5f;
  // From inside the lower cap, so the feet's own ground is found on a kerb too.
  grounded = Physics::Raycast(t->position() + Vector3::up() * radius, Vector3::down(), radius + groundedDistance,
                              groundLayers, QueryTriggerInteraction::Ignore);
  if (Dead()) {
    speed = 0.0f;
    if (grounded) rb->SetVelocity({0.0f, rb->velocity().y, 0.0f});
    return;
  }
  const float dt = Time::deltaTime;
  const float turn = h * turnSpeed + mX * lookTurnSpeed;
  if (turn != 0.0f) rb->MoveRotation(t->rotation() * Quaternion::Euler(0.0f, turn * dt, 0.0f));
  const float pace = running ? runSpeed : walkSpeed;
  speed = v * pace;
  if (grounded) {
    // A heavy walker goes where its legs carry it: no sliding, no drift.
    const Vector3 ahead = t->forward() * speed;
    rb->SetVelocity({ahead.x, rb->velocity().y, ahead.z});
  }
}

void MechController::LateUpdate() {
  if (!Dead()) {
    if (Input::GetButtonDown("Jump")) Hop();
    if (Input::GetButtonDown("Fire1")) FireMissiles();
    if (Input::GetButtonDown("Melee Attack")) Stomp();
    if (Input::GetButtonDown("Run")) running = !running;
    // The fire button's press and release, whichever control holds it.
    if (guns && Input::GetButtonDown("Fire")) guns->Fire(true);
    if (guns && Input::GetButtonUp("Fire")) guns->Fire(false);
  } else {
    if (guns) guns->Fire(false);
    Slump();
    return;
  }
  // The gait: the legs swing in turn, the torso bobs twice a stride.
  const float pace = std::fabs(speed) / walkSpeed;
  if (pace > 0.01f) {
    stridePhase += Time::deltaTime * strideRate * pace * 2.0f * Mathf::PI;
    if (stridePhase > 2.0f * Mathf::PI) stridePhase -= 2.0f * Mathf::PI;
  } else {
    // Legs come back together when it stops.
    stridePhase *= Mathf::Max(0.0f, 1.0f - Time::deltaTime * 6.0f);
  }
  const float swing = std::sin(stridePhase) * strideAngle * Mathf::Min(pace, 1.0f) * (speed < 0 ? -1.0f : 1.0f);
  if (leftLeg) leftLeg->SetLocalRotation(Quaternion::Euler(swing, 0.0f, 0.0f));
  if (rightLeg) rightLeg->SetLocalRotation(Quaternion::Euler(-swing, 0.0f, 0.0f));
  if (torso) {
    Vector3 p = torso->localPosition();
    p.y = torsoHeight_ - std::fabs(std::sin(stridePhase)) * 0.12f * Mathf::Min(pace, 1.0f);
    torso->SetLocalPosition(p);
  }
}

// Down in under a second: the legs give way, one forward and one back, the
// hips come down as far as that lowers them (the feet stay on the ground),
// the torso sinks with them and tips forward, and there it stays.
void MechController::Slump() {
  constexpr float kSeconds = 0.8f, kSplit = 30.0f, kTip = 18.0f;
  // Down: the pose stays as the last step left it.
  if (downed >= 1.0f) return;
  downed = Mathf::Min(1.0f, downed + Time::deltaTime / kSeconds);
  // Quick at first, settling at the end.
  const float k = 1.0f - (1.0f - downed) * (1.0f - downed);
  const float split = kSplit * k;
  if (leftLeg) leftLeg->SetLocalRotation(Quaternion::Euler(split, 0.0f, 0.0f));
  if (rightLeg) rightLeg->SetLocalRotation(Quaternion::Euler(-split, 0.0f, 0.0f));
  if (Transform* hips = leftLeg ? leftLeg->parent() : nullptr) {
    // A straight leg of the hips' height, turned by the split, reaches this much less far down.
    const float drop = hipsHeight_ * (1.0f - std::cos(split * Mathf::Deg2Rad));
    Vector3 p = hips->localPosition();
    p.y = hipsHeight_ - drop;
    hips->SetLocalPosition(p);
    if (torso) {
      Vector3 t = torso->localPosition();
      t.y = torsoHeight_ - drop;
      torso->SetLocalPosition(t);
      torso->SetLocalRotation(Quaternion::Euler(kTip * k, 0.0f, 0.0f));
    }
  }
}

void MechController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("walkSpeed", walkSpeed);
  d.Field("runSpeed", runSpeed);
  d.Field("turnSpeed", turnSpeed);
  d.Field("lookTurnSpeed", lookTurnSpeed);
  d.Field("hopSpeed", hopSpeed);
  d.Field("groundedDistance", groundedDistance);
  d.Field("groundLayers", groundLayers);
  d.Field("missileCoolDown", missileCoolDown);
  d.Field("stompCoolDown", stompCoolDown);
  d.Field("strideAngle", strideAngle);
  d.Field("strideRate", strideRate);
  d.Field("leftLeg", leftLeg);
  d.Field("rightLeg", rightLeg);
  d.Field("torso", torso);
  d.Field("weapon", weapon);
  d.Field("guns", guns);
  d.Field("stompEffect", stompEffect);
  d.Field("controls", controls);
  d.Field("robotButtons", robotButtons);
  d.Field("grounded", grounded);
  d.Field("running", running);
  d.Field("h", h);
  d.Field("v", v);
  d.Field("mX", mX);
  d.Field("downed", downed);
  d.Field("speed", speed);
  d.Field("stridePhase", stridePhase);
  d.Field("rb", rb);
  d.Field("col", col);
  d.Field("health", health);
  d.Operation("FireMissiles", &MechController::FireMissiles);
  d.Operation("Stomp", &MechController::Stomp);
  d.Operation("Hop", &MechController::Hop);
}

}  // namespace ironshift
