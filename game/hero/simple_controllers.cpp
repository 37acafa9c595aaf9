/*
 * Two small input-driven controllers built on rigid bodies. CharacterController sets a new
 * position from the raw axes in each fixed step, while PlayerController pushes its body with a
 * force and counts what it collects. Both fetch their components in Start, before the first fixed
 * step uses them.
 */
#include "game/hero/simple_controllers.h"

#include <string>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace ironshift {

void Humanoid::Describe(Describer& d) { d.Field("Speed", Speed); }

void CharacterController::Start() {
  Rb = GetComponent<Rigidbody>();
  Anim = GetComponent<Animator>();
}

void CharacterController::FixedUpdate() {
  MoveInputs = Vector3(Input::GetAxisRaw("Horizontal"), 0.0f, Input::GetAxisRaw("Vertical"));
  const bool grounded = Physics::Raycast(transform()->position(), Vector3::down());
  Anim->SetFloat("VelocityX", MoveInputs.x);
  Anim->SetFloat("VelocityY", MoveInputs.z);
  Anim->SetBool("Grounded", grounded);
  // The animator has its values by now in either mode; moving the body as well would add to the
  // root motion.
  if (Anim->applyRootMotion) return;
  // Normalizing keeps diagonals from being faster: input (1, 0, 1) has length 1.41 but still moves
  // at Speed.
  Rb->MovePosition(Rb->position() + MoveInputs.normalized() * Human.Speed * Time::deltaTime);
}

void CharacterController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Human", Human);
  d.Field("Rb", Rb);
  d.Field("Anim", Anim);
  d.Field("MoveInputs", MoveInputs);
}

void PlayerController::Start() {
  rb = GetComponent<Rigidbody>();
  count = 0;
  SetCountText();
  winText->text = "";
}

void PlayerController::FixedUpdate() {
  movement = Vector3(Input::GetAxis("Horizontal"), 0.0f, Input::GetAxis("Vertical"));
  rb->AddForce(movement * speed);
}

void PlayerController::OnTriggerEnter(Collider* other) {
  GameObject* go = other->gameObject();
  if (!go->CompareTag("Pick Up")) return;
  // An inactive object no longer triggers, so each pick-up counts once.
  go->SetActive(false);
  count += 1;
  SetCountText();
}

void PlayerController::SetCountText() {
  countText->text = "Count: " + std::to_string(count);
  if (count >= kToWin) winText->text = "You Win!";
}

void PlayerController::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("speed", speed);
  d.Field("countText", countText);
  d.Field("winText", winText);
  d.Field("rb", rb);
  d.Field("count", count);
  d.Field("movement", movement);
}

}  // namespace ironshift
