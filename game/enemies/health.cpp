/*
 * Keeps the hit points of the player's forms and of hostile and traffic cars, and turns their loss
 * into a wreck, a kill reward or a lost level. Damage on a player form only lowers health and
 * marks it dead; PlayerDeathWatch polls that mark through ReadFormHealth and starts a delayed
 * failure sequence. Both failure sequences end in LoseLevelByHealth, where the session's
 * GameStatus stops a second loss. Traffic cars skip the watch and report their kill straight to
 * the enemy spawner.
 */
#include "game/enemies/health.h"

#include <algorithm>
#include <climits>

#include "engine/audio/audio_source.h"
#include "engine/packages/animal_ai.h"
#include "engine/math/quaternion.h"
#include "engine/packages/car_controller.h"
#include "engine/physics/rigidbody.h"
#include "game/camera/radar_system.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/patrol.h"
#include "game/frontend/bus_selection.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

void PlayDeathSound() {
  GameObject* sound = GameObject::Find("DeathSound");
  if (!sound) return;
  if (AudioSource* source = sound->GetComponent<AudioSource>()) source->Play();
}

float Health::StartingHealthFor(int32_t vehicleNumber) {
  switch (vehicleNumber) {
    case 2:
      return 500.0f;
    case 3:
      return 600.0f;
    default:
      return 400.0f;
  }
}

void Health::Start() {
  const int32_t robot = BusSelection::vehcileNumber;
  // Only 2 and 3 replace the value set on the component; for any other number that value stands,
  // and the 400 of StartingHealthFor is not used here.
  if (robot == 2 || robot == 3) {
    startingHealth = StartingHealthFor(robot);
    if (health_slider) {
      health_slider->SetMaxValue(startingHealth);
      health_slider->SetValue(startingHealth);
    }
  }
  // Filled last, so it follows the choice above and overwrites any current health set before
  // Start.
  currentHealth = startingHealth;
}

// Takes hits until health is at or below zero, then ignores the rest. Health is not clamped: from
// 400, three hits of 150 leave 250, 100 and -50, and the third sets isDead. The level is not lost
// here; PlayerDeathWatch acts when it sees the flag.
void Health::TakeDamage(float damageAmount) {
  if (isDead) return;
  currentHealth -= damageAmount;
  if (health_slider) health_slider->SetValue(currentHealth);
  if (bloodImage) {
    bloodImage->SetActive(true);
    StartCoroutine(HideBlood());
  }
  if (currentHealth <= 0.0f) isDead = true;
}

Coroutine Health::HideBlood() {
  co_await WaitForSeconds{kBloodSeconds};
  // Tested again after the wait, because the image can be destroyed in that half second.
  if (bloodImage) bloodImage->SetActive(false);
}

void Health::FrontAttack(float value) {
  for (const Ref<CapsuleCollider>& c : FrontLegscapsuleCollider)
    if (c) c->SetEnabled(value == 1.0f);
}

void Health::BackAttack(float value) {
  for (const Ref<CapsuleCollider>& c : BackLegscapsuleCollider)
    if (c) c->SetEnabled(value == 1.0f);
}

// Returns at once; the sequence runs on this component. PlayerDeathWatch starts its own if the
// form goes inactive before this one ends.
void Health::levelFailed() { StartCoroutine(LevelFailedSequence()); }

Coroutine Health::LevelFailedSequence() {
  co_await WaitForSeconds{1.0f};
  LoseLevelByHealth();
}

void Health::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("startingHealth", startingHealth);
  d.Field("health_slider", health_slider);
  d.Field("bloodImage", bloodImage);
  d.Field("currentHealth", currentHealth);
  d.Field("isDead", isDead);
  d.Field("FrontLegscapsuleCollider", FrontLegscapsuleCollider);
  d.Field("BackLegscapsuleCollider", BackLegscapsuleCollider);
  d.Property("StartingHealth", &Health::StartingHealth, &Health::SetStartingHealth);
  d.Property("CurrentHealth", &Health::CurrentHealth, &Health::SetCurrentHealth);
  d.Operation("TakeDamage", &Health::TakeDamage);
  // SoldierStrike sends this message by name, so the two strings must stay the same.
  d.Operation("DamagePlayer", &Health::DamagePlayer);
  d.Operation("FrontAttack", &Health::FrontAttack);
  d.Operation("BackAttack", &Health::BackAttack);
  d.Operation("levelFailed", &Health::levelFailed);
}

// Lowers health first, then picks the effect by tag; a car with neither tag only loses health.
// With 100 to start, a hit of 55 leaves a share of 0.45: an enemy car smokes (limit 0.5), the
// player's does not yet (limit 0.4). A wreck needs health below zero, so a car at exactly 0 only
// smokes.
void HealthScript::Damage(float damage) {
  currentHealth -= damage;
  // A starting health of zero gives a share of 0 instead of a division by zero.
  const float share = startingHealth != 0.0f ? currentHealth / startingHealth : 0.0f;
  if (CompareTag("Enemy")) {
    if (HealthBar) {
      pos = HealthBar->transform()->localScale();
      pos.z = share;
      HealthBar->transform()->SetLocalScale(pos);
    }
    // The enabled state doubles as a once-only mark: SetEnabled(false) below keeps later hits from
    // wrecking the same car again.
    if (currentHealth < 0.0f && enabled()) {
      if (HealthBar) HealthBar->SetActive(false);
      if (CarController* car = GetComponent<CarController>()) car->SetEnabled(false);
      if (AICarController* ai = GetComponent<AICarController>()) ai->SetEnabled(false);
      SetEnabled(false);
      if (Wheel) Wheel->SetActive(false);
      StartCoroutine(HideCar());
    } else if (share <= kEnemySmokeShare && SmokeParticle) {
      SmokeParticle->SetActive(true);
    }
  } else if (CompareTag("Player")) {
    if (currentHealth < 0.0f) {
      // Kept apart from the health value because HideCar raises that back to 0, after which health
      // alone no longer shows a wreck.
      wrecked_ = true;
      // A wreck is not driven; it rides its springs where it blew up.
      if (CarController* car = GetComponent<CarController>()) car->drivable = false;
      StartCoroutine(HideCar());
    } else if (share <= kPlayerSmokeShare && SmokeParticle) {
      SmokeParticle->SetActive(true);
    }
  }
}

Coroutine HealthScript::HideCar() {
  if (currentHealth < 0.0f) {
    // Reset before the wait, so another run started without new damage skips the swap from intact
    // body to wreck.
    currentHealth = 0.0f;
    if (NotDestroyedObjects) NotDestroyedObjects->SetActive(false);
    co_await WaitForSeconds{0.3f};
    if (destroyedObjects) destroyedObjects->SetActive(true);
  }
  co_await WaitForSeconds{3.0f};
}

void HealthScript::DamagePlayer(float amount) {
  if (CompareTag("Player")) Damage(amount);
}

// Undoes what Damage and HideCar did to the player's car. Half health, 50 of 100, lies above the
// 0.4 smoke share, so switching the smoke off agrees with the new health.
void HealthScript::reSpawnPlayerCar() {
  wrecked_ = false;
  if (CarController* car = GetComponent<CarController>()) car->drivable = true;
  currentHealth = startingHealth * 0.5f;
  if (NotDestroyedObjects) NotDestroyedObjects->SetActive(true);
  if (destroyedObjects) destroyedObjects->SetActive(false);
  if (SmokeParticle) SmokeParticle->SetActive(false);
  const Vector3 lifted = transform()->position() + Vector3::up() * 3.0f;
  if (Rigidbody* body = GetComponent<Rigidbody>()) {
    // Both speeds are cleared so the car does not carry the wreck's motion into its new place.
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  // The identity rotation sets the car upright and also drops its old heading; the three units of
  // lift let it settle from above.
  transform()->SetPositionAndRotation(lifted, Quaternion::identity());
}

void HealthScript::UpdateHealth() {
  // The gain depends on what is left: 50 becomes 65, 90 becomes 117 and is cut to 100, and 0 stays
  // 0.
  currentHealth += currentHealth * 0.3f;
  if (currentHealth > startingHealth) currentHealth = startingHealth;
}

void HealthScript::OnBackCamera() {
  RadarSystem* radar = GetComponent<RadarSystem>();
  isBackCameraOn = !isBackCameraOn;
  if (BackCameraObject) BackCameraObject->SetActive(isBackCameraOn);
  // Derived from the flag rather than toggled, so radar and back camera cannot drift into being on
  // together.
  if (radar) radar->SetEnabled(!isBackCameraOn);
}

void HealthScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("startingHealth", startingHealth);
  d.Field("currentHealth", currentHealth);
  d.Field("destroyedObjects", destroyedObjects);
  d.Field("NotDestroyedObjects", NotDestroyedObjects);
  d.Field("HealthBar", HealthBar);
  d.Field("SmokeParticle", SmokeParticle);
  d.Field("Wheel", Wheel);
  d.Field("BackCameraObject", BackCameraObject);
  d.Field("isBackCameraOn", isBackCameraOn);
  d.Field("pos", pos);
  d.Field("show_fail_once", show_fail_once);
  d.Field("wrecked", wrecked_);
  d.Operation("Damage", &HealthScript::Damage);
  d.Operation("DamagePlayer", &HealthScript::DamagePlayer);
  d.Operation("OnBackCamera", &HealthScript::OnBackCamera);
  d.Operation("reSpawnPlayerCar", &HealthScript::reSpawnPlayerCar);
  d.Operation("UpdateHealth", &HealthScript::UpdateHealth);
}

// Makes a car that OnHit switched off usable again when it is reactivated. The health field is
// overwritten with 10 each time, whatever was set on the component.
void EnemyCarHealth::OnEnable() {
  isDead = false;
  health = kHealthOnEnable;
  if (DieParticleEfect) DieParticleEfect->SetActive(false);
}

// Can ask for a shot at every physics step, since GunScript::Shoot limits the rate itself.
void EnemyCarHealth::FixedUpdate() {
  if (simpleTrafficCar || isDead) return;
  GameObject* player = LevelManager::Instance()->PlayerMain.get();
  if (!player) return;
  if (Vector3::Distance(transform()->position(), player->transform()->position()) < AttackRange) RangeAttacks();
}

void EnemyCarHealth::RangeAttacks() {
  GameObject* player = LevelManager::Instance()->PlayerMain.get();
  if (!player) return;
  if (Gun) Gun->LookAt(player->transform()->position());
  GunScript* gun = GetComponent<GunScript>();
  if (!gun) gun = GetComponentInChildren<GunScript>();
  Require(gun, "GunScript of an armed traffic car")->Shoot();
}

void EnemyCarHealth::OnHit(int32_t Damage) {
  if (isDead) return;
  // Saturating, so a huge hit cannot wrap the health round to a large value.
  const int64_t left = static_cast<int64_t>(health) - Damage;
  health = left < INT32_MIN ? INT32_MIN : static_cast<int32_t>(left);
  if (health > 0) return;
  // Set before the effects and the reward, so a further hit returns at the top and cannot pay the
  // kill twice.
  isDead = true;
  if (DieParticleEfect) DieParticleEfect->SetActive(true);
  PlayDeathSound();
  const Vector3 position = transform()->position();
  const Quaternion rotation = transform()->rotation();
  const Vector3 up = transform()->up();
  // Switched off rather than destroyed, which lets OnEnable revive the same car later.
  gameObject()->SetActive(false);
  // False because a traffic car holds no soldier slot; the kill only pays its score.
  if (EnemySpawnManager* spawner = EnemySpawnManager::instance.get())
    spawner->OnEnemyDeath(false, kKillScore, position);
  if (DestroyedCar) {
    GameObject* wreck = Instantiate(DestroyedCar.get(), position, rotation);
    if (Rigidbody* body = wreck->GetComponent<Rigidbody>()) body->AddForce(up * kWreckPush);
    Destroy(wreck, kWreckSeconds);
  }
}

void EnemyCarHealth::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("StartChaseDistance", StartChaseDistance);
  d.Field("LoseDistance", LoseDistance);
  d.Field("AttackRange", AttackRange);
  d.Field("health", health);
  d.Field("RayColor", RayColor);
  d.Field("DestroyedCar", DestroyedCar);
  d.Field("DieParticleEfect", DieParticleEfect);
  d.Field("Gun", Gun);
  d.Field("simpleTrafficCar", simpleTrafficCar);
  d.Field("isDead", isDead);
  d.Operation("OnHit", &EnemyCarHealth::OnHit);
  d.Operation("RangeAttacks", &EnemyCarHealth::RangeAttacks);
}

}  // namespace ironshift

namespace ironshift {

// Looks only at the given object, not its parents, and returns nothing for a null form or one
// without health. HealthScript also sits on enemy cars, so it counts only with the "Player" tag,
// and its dead mark is the wreck flag, not the health value.
std::optional<FormHealth> ReadFormHealth(const GameObject* form) {
  if (!form) return std::nullopt;
  if (const PlayerHealth* h = form->GetComponent<PlayerHealth>()) return FormHealth{h->currentHealth, h->startingHealth, h->isDead};
  if (const Health* h = form->GetComponent<Health>()) return FormHealth{h->CurrentHealth(), h->StartingHealth(), h->isDead};
  if (const HealthScript* h = form->GetComponent<HealthScript>(); h && form->CompareTag("Player"))
    return FormHealth{h->currentHealth, h->startingHealth, h->wrecked()};
  return std::nullopt;
}

// Climbs from the given object towards the root and mends the first health component it meets, so
// a child part of a form can be passed. With 380 of 400, an amount of 50 gives 400. Dead and wreck
// marks are left alone, and a null form does nothing.
void HealForm(GameObject* form, float amount) {
  for (Transform* t = form ? form->transform() : nullptr; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (PlayerHealth* h = go->GetComponent<PlayerHealth>()) {
      h->currentHealth = std::min(h->currentHealth + amount, h->startingHealth);
      return;
    }
    if (Health* h = go->GetComponent<Health>()) {
      h->SetCurrentHealth(std::min(h->CurrentHealth() + amount, h->StartingHealth()));
      // SetCurrentHealth only stores the number, so the slider has to be moved here.
      if (h->health_slider) h->health_slider->SetValue(h->CurrentHealth());
      return;
    }
    if (HealthScript* h = go->GetComponent<HealthScript>()) {
      h->currentHealth = std::min(h->currentHealth + amount, h->startingHealth);
      return;
    }
  }
}

void LoseLevelByHealth() {
  GameManager& session = GameManager::Instance();
  if (LevelManager::isCompleteGame || session.GameStatus == "Loose") return;
  LevelManager* level = FindObjectOfType<LevelManager>(true);
  if (!level) return;
  // Set only once a level manager is found, so a call without one leaves a later call free to act.
  // It comes before OnLevelCheck so that the check already sees the lost status.
  session.GameStatus = "Loose";
  level->OnLevelCheck();
}

// Moves from watching the form in play, to waiting on a dying dragon, to reported, after which it
// does nothing more. While waiting it follows the stored form, not PlayerMain, so a switch to a
// healthy form does not cancel the loss.
void PlayerDeathWatch::Update() {
  if (reported || !level) return;
  GameObject* form = level->PlayerMain.get();
  if (dying) {
    // The dying form left play before its own sequence ended (a form switch
    // in its last second): the level is lost all the same.
    if (!dying->activeInHierarchy()) {
      reported = true;
      StartCoroutine(LevelFailedSequence());
    } else if (LevelManager::isCompleteGame) {
      reported = true;
    }
    return;
  }
  if (!form || !form->activeInHierarchy()) return;
  const std::optional<FormHealth> health = ReadFormHealth(form);
  if (!health || !health->dead) return;
  if (LevelManager::isCompleteGame || GameManager::Instance().GameStatus == "Loose") {
    reported = true;
    return;
  }
  // The dragon plays its death; the others have no death of their own.
  form->SendMessage("Die");
  if (Health* h = form->GetComponent<Health>()) {
    // Not reported yet: the sequence belongs to the form's own Health, so the form must be watched
    // until it ends.
    dying = form;
    h->levelFailed();
  } else {
    reported = true;
    // Runs on this watcher, so it does not depend on the robot or car staying active.
    StartCoroutine(LevelFailedSequence());
  }
}

Coroutine PlayerDeathWatch::LevelFailedSequence() {
  co_await WaitForSeconds{kFailDelay};
  // Checks the game state again after the delay, so a level completed within that second is not
  // lost.
  LoseLevelByHealth();
}

void PlayerDeathWatch::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("reported", reported);
}

}  // namespace ironshift
