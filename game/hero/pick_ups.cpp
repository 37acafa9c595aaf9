/*
 * Trigger-driven behaviours for footsteps, carrying objects and two on-screen buttons.
 * ActivatePickUpButton hands the object in reach to its carrier; PickUpObjects then starts the
 * animation and Lift, and once Lift sets pickUpCheck, Update moves the object along with
 * pickUpPoint.
 */
#include "game/hero/pick_ups.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "game/enemies/patrol.h"

namespace ironshift {

void MyFootsteps::OnTriggerEnter(Collider* other) {
  const std::string& tag = other->gameObject()->tag();
  if (std::find(kGround.begin(), kGround.end(), tag) == kGround.end()) return;
  if (AudioSource* step = GetComponent<AudioSource>()) {
    // Switching off first makes the switch on a real change, so the sound restarts even if the
    // last step is still playing.
    step->SetEnabled(false);
    step->SetEnabled(true);
  }
}

void PickUpObject::Start() { anim = GetComponent<Animator>(); }

void PickUpObject::Update() {
  // Only the position is copied; the object keeps its own rotation.
  if (pickUpCheck) pickUpObject->transform()->SetPosition(pickUpPoint->transform()->position());
}

void PickUpObject::PickUpObjects() {
  anim->SetTrigger("PickUp");
  StartCoroutine(Lift());
}

Coroutine PickUpObject::Lift() {
  // pickUpCheck is still false during the wait, so entering another "PickUp" trigger can still
  // change pickUpObject.
  co_await WaitForSeconds{kLiftDelay};
  pickUpCheck = true;
}

void PickUpObject::OnTriggerEnter(Collider* other) {
  const std::string& tag = other->gameObject()->tag();
  // The tag doubles as the trigger name, so a new story tag needs an animator trigger spelled the
  // same.
  if (std::find(kStoryTags.begin(), kStoryTags.end(), tag) != kStoryTags.end()) anim->SetTrigger(tag);
}

void PickUpObject::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("anim", anim);
  d.Field("pickUpPoint", pickUpPoint);
  d.Field("pickUpObject", pickUpObject);
  d.Field("pickUpCheck", pickUpCheck);
  d.Operation("PickUpObjects", &PickUpObject::PickUpObjects);
}

void ActivatePickUpButton::OnTriggerEnter(Collider* other) {
  GameObject* go = other->gameObject();
  if (!go->CompareTag("PickUp")) return;
  grab->gameObject()->SetActive(true);
  // Replacing the object during a carry would make Update snap the new one to the carry point.
  if (PickUpObject* hands = carrier.get(); hands && !hands->pickUpCheck) hands->pickUpObject = go;
}

void ActivatePickUpButton::OnTriggerExit(Collider*) { grab->gameObject()->SetActive(false); }

void ActivatePickUpButton::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("grab", grab);
  d.Field("carrier", carrier);
}

void AnimateButton::SetPulse(bool on) {
  GameObject* button = transformationButton.get();
  if (!button) return;
  if (Animator* a = button->GetComponent<Animator>()) a->SetEnabled(on);
  // A pulse stopped half way would leave the button swollen.
  if (!on) button->transform()->SetLocalScale(Vector3::one());
}

void AnimateButton::Update() {
  // Death wins over the volume: a pulse started by OnTriggerEnter ends at the next Update.
  if (Patrol* soldier = enemy->GetComponent<Patrol>(); soldier && soldier->isDead) SetPulse(false);
}

void AnimateButton::OnTriggerEnter(Collider*) { SetPulse(true); }

void AnimateButton::OnTriggerExit(Collider*) { SetPulse(false); }

void AnimateButton::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("transformationButton", transformationButton);
  d.Field("enemy", enemy);
}

}  // namespace ironshift
