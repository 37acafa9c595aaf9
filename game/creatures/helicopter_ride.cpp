#include "game/creatures/helicopter_ride.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/packages/minimap.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/enemies/health.h"
#include "game/hero/hero_ctrl.h"
#include "game/layers.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

// What the robot may stand on when it steps out: the city, not triggers, not
// the robot's own parts.
constexpr int32_t kSolids = GameLayers::kNotPlayer;

Quaternion Upright(const Transform* t) { return Quaternion::Euler(0.0f, t->eulerAngles().y, 0.0f); }

}  // namespace

HeroCtrl* HelicopterRide::Hero() const {
  GameObject* r = robot.get();
  return r ? r->GetComponent<HeroCtrl>() : nullptr;
}

void HelicopterRide::Awake() {
  if (!body) body = GetComponent<Rigidbody>();
}

bool HelicopterRide::CanBoard() const {
  if (riding || LevelManager::isCompleteGame) return false;
  GameObject* r = robot.get();
  if (!r || !r->activeInHierarchy()) return false;
  // Only the robot in play, on foot and standing: not mid-jump, swimming, flying or fallen.
  if (const LevelManager* lm = level.get(); lm && lm->PlayerMain.get() != r) return false;
  const HeroCtrl* hero = Hero();
  if (!hero || hero->baseState != BaseState::Base || !hero->grounded) return false;
  if (const auto health = ReadFormHealth(r); health && health->dead) return false;
  Vector3 apart = r->transform()->position() - transform()->position();
  const float rise = std::fabs(apart.y);
  apart.y = 0.0f;
  return apart.magnitude() <= boardDistance && rise < 3.0f;
}

void HelicopterRide::Board() {
  // A press that arrives after the robot walked off (or a second one) does nothing.
  if (!CanBoard()) return;
  riding = true;
  landing = false;
  robot->SetActive(false);
  if (LevelManager* lm = level.get()) {
    lm->PlayerMain = gameObject();
    if (lm->MiniMap) lm->MiniMap->SetTarget(gameObject());
  }
  // Each comes back as it was: a tutorial line already closed stays closed.
  shownBefore_.clear();
  for (const Ref<GameObject>& part : hiddenWhileRiding) {
    GameObject* go = part.get();
    shownBefore_.push_back(go && go->activeSelf());
    if (go) go->SetActive(false);
  }
  // The camera starts behind the helicopter, looking level from above its rotor.
  if (BasicBehaviour* shared = flight.get())
    if (OrbitCamera* orbit = shared->camScript.get()) {
      orbit->angleH = transform()->eulerAngles().y;
      orbit->angleV = 0.0f;
    }
  if (GameObject* v = view.get()) v->SetActive(true);
  SetFlying(true);
}

void HelicopterRide::Land() {
  if (!riding || landing) return;
  landing = true;
  lastY_ = transform()->position().y;
  heldUp_ = 0.0f;
}

void HelicopterRide::SetFlying(bool on) {
  if (Rigidbody* b = body.get()) {
    b->SetVelocity(Vector3::zero());
    b->SetIsKinematic(!on);
    b->useGravity = false;
    b->drag = drag;
  }
  if (BasicBehaviour* shared = flight.get())
    for (const Ref<GenericBehaviour>& behaviour : shared->behaviours)
      if (GenericBehaviour* b = behaviour.get()) b->SetEnabled(on);
  if (!on)
    if (AudioSource* sound = rotorSound.get()) sound->Stop();
}

void HelicopterRide::Update() {
  buttons_.Look();
  const float dt = Time::deltaTime;
  // The rotor winds up on boarding and runs down after the landing.
  rotorTurn = Mathf::MoveTowards(rotorTurn, riding ? rotorSpeed : 0.0f, rotorSpeed * 0.6f * dt);
  if (Transform* r = rotor.get(); r && rotorTurn > 0.0f) r->Rotate(Vector3::up(), rotorTurn * 360.0f * dt, Space::Self);
  if (!riding) return;
  // The look pad turns the camera round the helicopter; dragging up looks up.
  if (BasicBehaviour* shared = flight.get())
    if (OrbitCamera* orbit = shared->camScript.get()) {
      orbit->lookX += Input::GetAxis("Mouse X");
      orbit->lookY -= Input::GetAxis("Mouse Y");
    }
}

void HelicopterRide::FixedUpdate() {
  buttons_.Take();
  if (!riding) return;
  Rigidbody* b = body.get();
  if (!b) return;
  if (landing) {
    // Straight down; the stick may still move it over the ground.
    Vector3 vel = b->velocity();
    vel.y = -descentSpeed;
    b->SetVelocity(vel);
    // Down on the ground, or come to rest on something else (a parapet, a
    // car): either way it has landed.
    const float y = transform()->position().y;
    const float dt = Time::fixedDeltaTime;
    heldUp_ = lastY_ - y < descentSpeed * dt * 0.2f ? heldUp_ + dt : 0.0f;
    lastY_ = y;
    const FlyBehaviour* fly = GetComponent<FlyBehaviour>();
    if ((fly && fly->IsGrounded()) || heldUp_ >= 0.3f) StepOut();
    return;
  }
  if (buttons_.Held(kClimb)) b->AddForce(Vector3::up() * climbAcceleration, ForceMode::Acceleration);
}

// The robot rides inside: whatever looks for the player's robot finds it here.
void HelicopterRide::LateUpdate() {
  if (!riding) return;
  if (GameObject* r = robot.get()) r->transform()->SetPosition(transform()->position());
}

Vector3 HelicopterRide::GroundBeside() const {
  const Transform* t = transform();
  const FlyBehaviour* fly = GetComponent<FlyBehaviour>();
  const float bottom = t->position().y - (fly ? fly->distToGround : 1.0f);
  // Beside the cabin's door first, then the other side, behind, in front.
  const Vector3 spots[] = {{-2.8f, 0, 0.3f}, {2.8f, 0, 0.3f}, {0, 0, 3.6f}, {0, 0, -6.0f}};
  for (const Vector3& local : spots) {
    Vector3 at = t->TransformPoint(local);
    at.y = bottom + 2.0f;
    RaycastHit hit;
    if (!Physics::Raycast(at, Vector3::down(), hit, 4.0f, kSolids, QueryTriggerInteraction::Ignore)) continue;
    // Not on the helicopter itself, and about as low as it stands.
    if (hit.rigidbody() == body.get() || std::fabs(hit.point.y - bottom) > 1.2f) continue;
    // Room for the robot to stand there.
    if (Physics::OverlapSphere(hit.point + Vector3::up() * 1.0f, 0.4f, kSolids, QueryTriggerInteraction::Ignore).empty())
      return hit.point;
  }
  Vector3 at = t->TransformPoint(spots[0]);
  at.y = bottom;
  return at;
}

void HelicopterRide::StepOut() {
  riding = false;
  landing = false;
  SetFlying(false);
  transform()->SetRotation(Upright(transform()));
  if (GameObject* v = view.get()) v->SetActive(false);
  for (std::size_t i = 0; i < hiddenWhileRiding.size() && i < shownBefore_.size(); ++i)
    if (GameObject* go = hiddenWhileRiding[i].get(); go && shownBefore_[i]) go->SetActive(true);
  GameObject* r = robot.get();
  if (!r) return;
  const Vector3 spot = GroundBeside();
  r->transform()->SetPositionAndRotation(spot, Upright(transform()));
  r->SetActive(true);
  if (Rigidbody* rb = r->GetComponent<Rigidbody>()) {
    rb->SetPosition(spot);
    rb->SetVelocity(Vector3::zero());
  }
  if (LevelManager* lm = level.get()) {
    lm->PlayerMain = r;
    if (lm->MiniMap) lm->MiniMap->SetTarget(r);
  }
}

void HelicopterRide::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("robot", robot);
  d.Field("body", body);
  d.Field("flight", flight);
  d.Field("view", view);
  d.Field("rotor", rotor);
  d.Field("rotorSound", rotorSound);
  d.Field("hiddenWhileRiding", hiddenWhileRiding);
  d.Field("boardDistance", boardDistance);
  d.Field("climbAcceleration", climbAcceleration);
  d.Field("descentSpeed", descentSpeed);
  d.Field("rotorSpeed", rotorSpeed);
  d.Field("drag", drag);
  d.Field("riding", riding);
  d.Field("landing", landing);
  d.Field("rotorTurn", rotorTurn);
  d.Property("CanBoard", &HelicopterRide::CanBoard);
  d.Operation("Board", &HelicopterRide::Board);
  d.Operation("Land", &HelicopterRide::Land);
}

}  // namespace ironshift
