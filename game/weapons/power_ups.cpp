/*
 * Runs the pick-ups, the player's three power moves and the blast damage. A pick-up touched by a
 * Player collider gives its gain, hides and returns through a coroutine. A move begins in
 * BeginMove, which takes the controls away, and has to finish with EndAnimation, which gives them
 * back; in between, the Active methods restart the effect objects. PowerupDamage strikes in
 * OnEnable, so an object carrying it deals damage once per activation.
 */
#include "game/weapons/power_ups.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/math/mathf.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/camera_effects.h"
#include "engine/physics/physics.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/session/preferences.h"
#include "game/weapons/weapon_util.h"

namespace ironshift {

void PowerUps::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  switch (collectablestype) {
    case Collectables::Health:
      // Whichever form touched it: the robot, the dragon or the car.
      HealForm(other->gameObject(), kHealthGain);
      break;
    case Collectables::Money: {
      // Saturating: a balance near the top stops at the maximum instead of wrapping negative.
      Preferences& prefs = Preferences::Instance();
      // Writing the field directly bypasses SetCoins, so Save() must follow or the gain stays in
      // memory only.
      prefs._coins = Mathf::SaturatingAdd(prefs._coins, kCoinGain);
      prefs.Save();
      if (LevelManager* lm = SceneLevelManager(); lm && lm->TotalMoney) lm->TotalMoney->text = std::to_string(prefs._coins);
      break;
    }
    case Collectables::Ammo:
      break;
  }
  // Only the first child and the collider are switched off. The object itself stays active because
  // it still has to play the sound and run ComeBack(); the disabled collider keeps it from being
  // collected again meanwhile.
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
  if (Collider* own = GetComponent<Collider>()) own->SetEnabled(false);
  if (AudioSource* sound = GetComponent<AudioSource>()) sound->Play();
  StartCoroutine(ComeBack());
}

// Reverses both switches made in OnTriggerEnter; whatever else gets hidden there must be restored
// here.
Coroutine PowerUps::ComeBack() {
  co_await WaitForSeconds{kReturnSeconds};
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(true);
  if (Collider* own = GetComponent<Collider>()) own->SetEnabled(true);
}

void PowerUps::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("collectablestype", collectablestype);
}

// Looks on this object, then below it, then above it, and uses the first Shooter found; with none,
// nothing happens.
void HandlePowerEffects::SetLeftHandIK(bool on) const {
  Shooter* shooter = GetComponent<Shooter>();
  if (!shooter) shooter = GetComponentInChildren<Shooter>(true);
  if (!shooter) shooter = GetComponentInParent<Shooter>();
  if (shooter) shooter->SetLeftHandIK(on);
}

// The joystick and buttons may be unset, but playerAnimator is required. What is hidden here is
// shown again by EndAnimation().
void HandlePowerEffects::BeginMove(const char* trigger) {
  SetLeftHandIK(false);
  if (Joysticcontrol) Joysticcontrol->SetActive(false);
  if (ToRobotBtn) ToRobotBtn->SetActive(false);
  if (ToCarBtn) ToCarBtn->SetActive(false);
  playerAnimator->SetTrigger(trigger);
}

void HandlePowerEffects::Power1() { BeginMove("JumpAttack"); }
void HandlePowerEffects::Power2() { BeginMove("StandAttack"); }
void HandlePowerEffects::Power3() { BeginMove("RotateKick"); }

namespace {
// Off and on again: the effect restarts and its blast fires once more.
void Restart(const Ref<GameObject>& effect) {
  // Activating an object that is already active changes nothing, so it has to go off first. The
  // effect must be set, as it is used unchecked.
  effect->SetActive(false);
  effect->SetActive(true);
}
}  // namespace

void HandlePowerEffects::ActiveJumpEffect() { Restart(JumpEffect); }
void HandlePowerEffects::ActiveRotateKickEffect() { Restart(RotateKickEffect); }
void HandlePowerEffects::ActiveStandAttackEffect() { Restart(StandAttackEffect); }

void HandlePowerEffects::EndAnimation() {
  SetLeftHandIK(true);
  if (Joysticcontrol) Joysticcontrol->SetActive(true);
  if (ToRobotBtn) ToRobotBtn->SetActive(true);
  if (ToCarBtn) ToCarBtn->SetActive(true);
  // No argument tells which move has ended, so all three effects go off; unset ones are skipped.
  for (const Ref<GameObject>& effect : {JumpEffect, RotateKickEffect, StandAttackEffect})
    if (effect) effect->SetActive(false);
}

void HandlePowerEffects::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("JumpEffect", JumpEffect);
  d.Field("RotateKickEffect", RotateKickEffect);
  d.Field("StandAttackEffect", StandAttackEffect);
  d.Field("playerAnimator", playerAnimator);
  d.Field("Joysticcontrol", Joysticcontrol);
  d.Field("ToRobotBtn", ToRobotBtn);
  d.Field("ToCarBtn", ToCarBtn);
  d.Operation("Power1", &HandlePowerEffects::Power1);
  d.Operation("Power2", &HandlePowerEffects::Power2);
  d.Operation("Power3", &HandlePowerEffects::Power3);
  d.Operation("ActiveJumpEffect", &HandlePowerEffects::ActiveJumpEffect);
  d.Operation("ActiveRotateKickEffect", &HandlePowerEffects::ActiveRotateKickEffect);
  d.Operation("ActiveStandAttackEffect", &HandlePowerEffects::ActiveStandAttackEffect);
  d.Operation("EndAnimation", &HandlePowerEffects::EndAnimation);
}

// Rebuilds cols on every activation, so it holds the colliders of the latest blast, triggers
// included.
void PowerupDamage::OnEnable() {
  cols.clear();
  for (Collider* c : Physics::OverlapSphere(transform()->position(), explosionredius, Physics::AllLayers,
                                            QueryTriggerInteraction::Collide))
    cols.emplace_back(c);
  // A soldier or car with several colliders is struck once.
  std::vector<Patrol*> soldiers;
  // For a car with three colliders in range, the first records its health component and hits it;
  // the other two find it in the list and are skipped.
  std::vector<EnemyCarHealth*> cars;
  for (const Ref<Collider>& c : cols) {
    // The hits below run other objects' code, so each entry is checked again when its turn comes.
    Collider* collider = c.get();
    if (!collider) continue;
    if (collider->CompareTag("PatrolAi")) {
      Patrol* soldier = collider->GetComponent<Patrol>();
      if (!soldier || std::find(soldiers.begin(), soldiers.end(), soldier) != soldiers.end()) continue;
      soldiers.push_back(soldier);
      // Kills whatever health is left. It drops to 0 before OnHit(), the same order DamageSoldier
      // keeps for a killing hit.
      soldier->health = 0;
      soldier->OnHit();
    } else if (collider->CompareTag("Traffic")) {
      // Searching upwards brings colliders on different parts of one car to the same health
      // component, which the duplicate check relies on.
      EnemyCarHealth* car = collider->GetComponentInParent<EnemyCarHealth>();
      if (!car || std::find(cars.begin(), cars.end(), car) != cars.end()) continue;
      cars.push_back(car);
      car->OnHit(kCarDamage);
    }
  }
}

void PowerupDamage::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("cols", cols);
  d.Field("explosionredius", explosionredius);
}

}  // namespace ironshift
