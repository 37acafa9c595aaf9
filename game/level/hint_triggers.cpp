/*
 * Reacts to the player entering trigger volumes, told apart from other colliders by tag. Two of
 * the classes flash a hint object through a coroutine, one swaps two parts of the scene for good,
 * and the last only describes its data.
 */
#include "game/level/hint_triggers.h"

#include "engine/physics/collider.h"

namespace ironshift {

namespace {
constexpr float kHintSeconds = 3.0f;
bool IsPlayer(const Collider* other) { return other && other->CompareTag("Player"); }
}  // namespace

void SlowDownTriger::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other)) StartCoroutine(Flash());
}

// The wait runs on scaled time, so a hint stays up longer while the game is paused.
Coroutine SlowDownTriger::Flash() {
  slowdownText->SetActive(true);
  co_await WaitForSeconds{kHintSeconds};
  slowdownText->SetActive(false);
}

void SlowDownTriger::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("slowdownText", slowdownText);
}

void TiltHelp::OnTriggerEnter(Collider* other) {
  if (IsPlayer(other)) StartCoroutine(Flash());
}

Coroutine TiltHelp::Flash() {
  tiltHelp->SetActive(true);
  co_await WaitForSeconds{kHintSeconds};
  tiltHelp->SetActive(false);
}

void TiltHelp::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("tiltHelp", tiltHelp);
}

// Entering again sets the same two states, so it needs no guard.
void EnvironmentSwitch::OnTriggerEnter(Collider* other) {
  if (!IsPlayer(other)) return;
  city->SetActive(false);
  Airport->SetActive(true);
}

void EnvironmentSwitch::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("city", city);
  d.Field("Airport", Airport);
}

void PlayerTrigger::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("damageValue", damageValue);
  d.Field("once", once);
}

}  // namespace ironshift
