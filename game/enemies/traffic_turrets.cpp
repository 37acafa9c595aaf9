/*
 * Runs the city's spline traffic, the gun turrets and the rescue markers, plus a small animator
 * state that picks a random variant. A turret is one object whose behaviours reach each other
 * through TurretController: in each fixed step RaycastHandler casts the laser and hands a hit to
 * ShootingSystem, which decides whether a round leaves, while TurretRotation turns the gun
 * separately in Update. TurretHealth's isDestroyed flag stops both the aiming and the laser, and
 * the final hit breaks the turret apart and reports to LevelManager. Aiming and laser need
 * TurretHealth and ShootingSystem on the same object as the controller.
 */
#include "game/enemies/traffic_turrets.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/packages/minimap.h"
#include "engine/packages/spline.h"
#include "engine/physics/physics.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

bool BlocksTraffic(const Collider* other) { return other && (other->CompareTag("Player") || other->CompareTag("Traffic")); }

}  // namespace

void TrafficAI::OnTriggerEnter(Collider* other) {
  if (!BlocksTraffic(other)) return;
  isInTrigger = true;
  if (SplineFollower* follower = GetComponent<SplineFollower>()) follower->Pause();
  StartCoroutine(WaitForClearWay());
}

void TrafficAI::OnTriggerExit(Collider* other) {
  if (BlocksTraffic(other)) isInTrigger = false;
}

// The flag is tested again after the pause because another blocker may have entered during it;
// without the second wait the car would drive into it.
Coroutine TrafficAI::WaitForClearWay() {
  co_await WaitUntil{[this] { return !isInTrigger; }};
  co_await WaitForSeconds{kClearWait};
  co_await WaitUntil{[this] { return !isInTrigger; }};
  if (SplineFollower* follower = GetComponent<SplineFollower>()) follower->Resume();
}

void TrafficAI::FixedUpdate() {
  // The wheels stand still while the way is blocked, matching the paused follower.
  if (isInTrigger) return;
  // At most the first four entries turn, and empty ones are skipped, so a shorter or partly filled
  // list is fine.
  for (std::size_t i = 0; i < wheels.size() && i < 4; ++i)
    if (wheels[i]) wheels[i]->transform()->Rotate(Vector3{kWheelDegreesPerStep, 0.0f, 0.0f});
}

void TrafficAI::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("wheels", wheels);
  d.Field("isInTrigger", isInTrigger);
}

void TurretController::Awake() {
  // The other turret behaviours fetch only the controller and go through these handles, so they
  // have to be filled before the first aiming or laser step.
  _Rotation = GetComponent<TurretRotation>();
  _Raycast = GetComponent<RaycastHandler>();
  _Shooting = GetComponent<ShootingSystem>();
  _Health = GetComponent<TurretHealth>();
  _Audio = GetComponent<AudioHandler>();
}

// With false the loose parts are handed to the physics simulation, which is how DestroyTurret
// makes the turret fall apart; true holds them in place.
void TurretController::isKinematicRigidbodies(bool val) {
  for (const Ref<Rigidbody>& body : _Rigidbodies)
    if (body) body->SetIsKinematic(val);
}

void TurretController::MeshCollider_Status(bool val) {
  for (const Ref<MeshCollider>& c : _MeshColliders)
    if (c) c->SetEnabled(val);
}

void TurretController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("_Rotation", _Rotation);
  d.Field("_Raycast", _Raycast);
  d.Field("_Shooting", _Shooting);
  d.Field("_Health", _Health);
  d.Field("_Audio", _Audio);
  d.Field("_Rigidbodies", _Rigidbodies);
  d.Field("_MeshColliders", _MeshColliders);
  d.Operation("isKinematicRigidbodies", &TurretController::isKinematicRigidbodies);
  d.Operation("MeshCollider_Status", &TurretController::MeshCollider_Status);
}

void TurretRotation::Start() { controller = GetComponent<TurretController>(); }

bool TurretRotation::CanTarget() {
  if (controller->_Health->isDestroyed) return false;
  ShootingSystem& shooting = *controller->_Shooting;
  if (!shooting.target) return false;
  // The same range limits the laser's ray, so the gun does not turn toward a target the beam could
  // not reach. A target at exactly that distance is out.
  return Vector3::Distance(transform()->position(), shooting.target->position()) < shooting.range;
}

void TurretRotation::Update() {
  if (!autoRotate || !CanTarget() || !gunAimPoint) return;
  const Vector3 toTarget = controller->_Shooting->target->position() - gunAimPoint->position();
  // A target practically on the aim point gives no usable direction. The limit is on the squared
  // length, so 1e-8 means a distance of 0.0001.
  if (toTarget.sqrMagnitude() < 1e-8f) return;
  const Quaternion look = Quaternion::LookRotation(toTarget, gunAimPoint->up());
  // The factor is a share of the remaining angle, not a fixed step: at speed 1 and a 0.02 s frame
  // the gun closes about 2% of the gap, so it slows down as it lines up.
  gunAimPoint->SetRotation(Quaternion::Lerp(gunAimPoint->rotation(), look, rotationSpeed * Time::deltaTime));
}

void TurretRotation::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("controller", controller);
  d.Field("autoRotate", autoRotate);
  d.Field("gunAimPoint", gunAimPoint);
  d.Field("rotationSpeed", rotationSpeed);
}

void RaycastHandler::Start() {
  controller = GetComponent<TurretController>();
  // The beam is drawn by the LineRenderer on startPoint's own object. Without either one,
  // FixedUpdate returns early and the turret never fires by laser.
  if (startPoint) lineRenderer = startPoint->GetComponent<LineRenderer>();
}

void RaycastHandler::FixedUpdate() {
  if (!startPoint || !lineRenderer) return;
  if (controller->_Health->isDestroyed) return;
  ShootingSystem& shooting = *controller->_Shooting;
  RaycastHit hit;
  // The beam stops on solid things only: trigger volumes (pick-ups, the
  // robot's limbs, camera zones) would take its hits.
  if (Physics::Raycast(startPoint->position(), startPoint->forward(), hit, shooting.range,
                       Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
    // The end point is a length along z rather than a world position, so the line has to be drawn
    // in startPoint's local space: a hit 7.5 away gives (0, 0, 7.5).
    lineRenderer->SetPosition(1, Vector3{0.0f, 0.0f, hit.distance});
    // Called on each step that the beam touches something; ShootingSystem alone limits the rate,
    // so most of these calls may end without a shot.
    shooting.Fire(hit.point, hit.collider ? hit.collider->gameObject() : nullptr);
  } else {
    lineRenderer->SetPosition(1, Vector3{0.0f, 0.0f, shooting.range});
  }
}

void RaycastHandler::TurretLaser_Status(bool val) {
  if (lineRenderer) lineRenderer->enabled = val;
}

void RaycastHandler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("controller", controller);
  d.Field("lineRenderer", lineRenderer);
  d.Field("startPoint", startPoint);
  d.Operation("TurretLaser_Status", &RaycastHandler::TurretLaser_Status);
}

void ShootingSystem::Start() { controller = GetComponent<TurretController>(); }

void ShootingSystem::Update() {
  // The clock stops once it has passed the delay, so a long idle spell does not save up shots.
  // With a delay of 0.1 and frames of 0.03 it reaches 0.12, and the shot leaves 0.02 for the next
  // one. SpendDelay caps that rest at one delay, which still fails the strict test in Fire, so one
  // long frame cannot release two shots at once.
  if (time <= fireDelay) time += Time::deltaTime;
}

// A shot uses up one delay of the clock and keeps the rest, so the turret fires
// every fireDelay on average whatever the frame rate: a clock reset to 0 loses
// the part of the frame that went past the delay at every shot.
void ShootingSystem::SpendDelay() { time = time > fireDelay ? std::min(time - fireDelay, fireDelay) : 0.0f; }

void ShootingSystem::Fire(Vector3 hitPoint, GameObject* hitObject) {
  // Once the level has ended the turrets hold fire, as the soldiers' guns do.
  if (reloading || LevelManager::isCompleteGame) return;
  // Tested before the delay, so an empty magazine starts its reload at once. The reloading flag
  // then turns away the laser's further calls until the sequence ends.
  if (ammo <= 0) {
    if (AudioHandler* audio = controller->_Audio.get()) audio->Play_OutOfAmmo();
    Reload();
    return;
  }
  if (time <= fireDelay) return;
  --ammo;
  if (fireMuzzle) {
    fireMuzzle->Clear();
    fireMuzzle->Play();
  }
  // The damage goes by message name to whatever object the beam struck, so scenery is hit the same
  // way as the player and the receiver decides what it means.
  if (hitObject) hitObject->SendMessage("DamagePlayer", Value(ammoDamage));
  if (bulletHitEffect) Instantiate(bulletHitEffect.get(), hitPoint, Quaternion::identity());
  SpendDelay();
  if (AudioHandler* audio = controller->_Audio.get()) audio->Play_Fire();
}

// This variant has no hit point, so it spends a round and plays the effects but deals no damage
// and places no impact effect.
void ShootingSystem::Fire() {
  if (LevelManager::isCompleteGame) return;
  if (ammo > 0 && time > fireDelay) {
    --ammo;
    if (fireMuzzle) {
      fireMuzzle->Clear();
      fireMuzzle->Play();
    }
    SpendDelay();
    if (AudioHandler* audio = controller->_Audio.get()) audio->Play_Fire();
  } else if (AudioHandler* audio = controller->_Audio.get()) {
    audio->Play_OutOfAmmo();
  }
}

void ShootingSystem::Reload() { StartCoroutine(ReloadSequence()); }

// Rounds move from the reserve only after the wait. With 500 in reserve and a magazine of 50, nine
// reloads leave 50; the tenth takes the else branch, loads those 50 and leaves 0.
Coroutine ShootingSystem::ReloadSequence() {
  reloading = true;
  if (AudioHandler* audio = controller->_Audio.get()) audio->Play_Reload();
  co_await WaitForSeconds{reloadTime};
  if (totalAmmo > magzineSize) {
    ammo = magzineSize;
    totalAmmo -= magzineSize;
  } else {
    ammo = totalAmmo;
    totalAmmo = 0;
  }
  reloading = false;
}

void ShootingSystem::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("controller", controller);
  d.Field("reloading", reloading);
  d.Field("time", time);
  d.Field("target", target);
  d.Field("fireMuzzle", fireMuzzle);
  d.Field("bulletHitEffect", bulletHitEffect);
  d.Field("fireDelay", fireDelay);
  d.Field("range", range);
  d.Field("ammo", ammo);
  d.Field("magzineSize", magzineSize);
  d.Field("totalAmmo", totalAmmo);
  d.Field("reloadTime", reloadTime);
  d.Field("ammoDamage", ammoDamage);
  // Fire is overloaded, so the cast is needed to pick the version without arguments.
  d.Operation("Fire", static_cast<void (ShootingSystem::*)()>(&ShootingSystem::Fire));
  d.Operation("Reload", &ShootingSystem::Reload);
}

void TurretHealth::Start() { controller = GetComponent<TurretController>(); }

void TurretHealth::ApplyDamage(float damage) {
  if (isDestroyed) return;
  // The hit sounds before a destruction that may end the level, which
  // silences every source; once the level is over, or the turret is gone,
  // it asks for no sound again.
  if (AudioHandler* audio = GetComponent<AudioHandler>(); audio && !LevelManager::isCompleteGame) audio->Play_GetHit();
  // Damage equal to the remaining health destroys the turret: 10 health and 10 damage leave 0,
  // which is not above 0.
  if (health - damage > 0.0f) {
    health -= damage;
  } else {
    health = 0.0f;
    // Set before DestroyTurret, so a further hit during the teardown or the removal delay returns
    // early and the objective is counted only once.
    isDestroyed = true;
    DestroyTurret();
  }
}

void TurretHealth::DestroyTurret() {
  // The body and box that stand for the whole turret go first; the separate mesh colliders and
  // rigidbodies then take over for the parts.
  if (Rigidbody* body = GetComponent<Rigidbody>()) Destroy(body);
  if (BoxCollider* box = GetComponent<BoxCollider>()) Destroy(box);
  // Damage may arrive before Start has filled controller, so the component is looked up directly
  // in that case.
  TurretController* turret = controller ? controller.get() : GetComponent<TurretController>();
  if (turret) {
    turret->MeshCollider_Status(true);
    turret->isKinematicRigidbodies(false);
    if (turret->_Raycast) turret->_Raycast->TurretLaser_Status(false);
  }
  LevelManager* level = LevelManager::Instance();
  // The count drops before the check, so the check runs against the new number.
  level->Objectives -= 1;
  level->OnLevelCheck();
  if (MinimapItem* item = GetComponent<MinimapItem>()) item->Remove();
  // The wreck stays for kRemoveSeconds so the falling parts can be seen.
  Destroy(gameObject(), kRemoveSeconds);
}

void TurretHealth::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("controller", controller);
  d.Field("isDestroyed", isDestroyed);
  d.Field("health", health);
  d.Field("totalHealth", totalHealth);
  d.Operation("ApplyDamage", &TurretHealth::ApplyDamage);
}

void RandomAnimation::OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
  (void)stateInfo, (void)layerIndex;
  // Without variants the parameter keeps its value.
  if (count <= 0) return;
  animator.SetInteger(parameter, Random::Range(0, count));
}

void RandomAnimation::Describe(Describer& d) {
  d.Field("parameter", parameter);
  d.Field("count", count);
}

namespace {

// An index past the end and an empty entry both become null here, so Require deals with either
// under the field's name.
GameObject* Marker(const std::vector<Ref<GameObject>>& buttons, std::size_t i) {
  return Require(i < buttons.size() ? buttons[i].get() : nullptr, "RemoveObject.buttons");
}

}  // namespace

void RemoveObject::Update() {
  // Latched after the first approach: the marker's animator is switched on once, when the player
  // comes within kShowDistance.
  if (show) return;
  GameObject* player = LevelManager::Instance()->PlayerMain.get();
  if (!player) return;
  if (Vector3::Distance(transform()->position(), player->transform()->position()) > kShowDistance) return;
  if (Animator* anim = Marker(buttons, 0)->GetComponent<Animator>()) anim->SetEnabled(true);
  show = true;
}

void RemoveObject::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject;
  if (!other || other->name != "digger") return;
  Marker(buttons, 0)->SetActive(true);
  Marker(buttons, 1)->SetActive(true);
  gameObject()->SetActive(false);
  // The object to show is the first child of the digger's first child; each level is checked, so a
  // digger without them is left as it is.
  Transform* first = other->transform()->childCount() > 0 ? other->transform()->GetChild(0) : nullptr;
  if (first && first->childCount() > 0) first->GetChild(0)->gameObject()->SetActive(true);
}

void RemoveObject::OnTriggerEnter(Collider* other) {
  if (!other) return;
  // The collider may belong to a limb deep in the hierarchy, so the name is tested on the root.
  Transform* player = other->transform()->root();
  if (player->gameObject()->name != kPlayerRootName) return;
  GameObject* button = Marker(buttons, 0);
  if (Animator* anim = button->GetComponent<Animator>()) anim->SetEnabled(false);
  button->SetActive(false);
  // The tag is this marker's own and picks which child of the player's root appears. The child
  // order in the scene therefore matters: index 3 needs at least four children, otherwise nothing
  // is shown.
  const int child = CompareTag("Person2") ? 3 : 0;
  if (player->childCount() > child) player->GetChild(child)->gameObject()->SetActive(true);
  if (Transform* parent = transform()->parent()) {
    parent->gameObject()->SetActive(false);
    // The arrow is switched off in its own right too, so it would stay hidden if the parent were
    // activated again.
    if (Transform* arrow = parent->Find("Arrow")) arrow->gameObject()->SetActive(false);
  }
}

void RemoveObject::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("buttons", buttons);
  d.Field("show", show);
}

}  // namespace ironshift
