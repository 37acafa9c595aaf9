/*
 * Flies a body by pushing it along a direction taken from the orbit camera. Update samples the
 * axes into h and v and drives animation and sound; FixedUpdate then turns the stored axes into
 * rotation and force, so input is read per frame and spent per physics step. Rotating supplies the
 * force direction and remembers it in lastDirection, which Repositioning uses to bring the body
 * level when the stick is eased. The remaining code describes the character records and the shared
 * BasicBehaviour.
 */
#include "game/creatures/fly_behaviour.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace ironshift {

void FlyBehaviour::Start() {
  hFloat = Animator::StringToHash("H");
  vFloat = Animator::StringToHash("V");
  groundedBool = Animator::StringToHash("Grounded");
  speedFloat = Animator::StringToHash("Speed");
  // Half the collider's height, which IsGrounded uses as its ray length. Without a collider the
  // field keeps its previous value.
  if (Collider* c = GetComponent<Collider>()) distToGround = c->bounds().extents.y;
}

bool FlyBehaviour::IsMoving() const { return Mathf::Abs(h) > 0.1f || Mathf::Abs(v) > 0.1f; }

bool FlyBehaviour::IsGrounded() const {
  return Physics::Raycast(transform()->position(), Vector3::down(), distToGround + 0.1f);
}

void FlyBehaviour::Update() {
  h = Input::GetAxis("Horizontal");
  v = Input::GetAxis("Vertical");
  if (Animator* a = anim.get()) {
    a->SetFloat(hFloat, h);
    a->SetFloat(vFloat, v);
  }
  const bool grounded = IsGrounded();
  // The level's current form is the active object tagged "Player".
  if (GameObject* player = GameObject::FindWithTag("Player"))
    if (Animator* playerAnim = player->GetComponent<Animator>()) {
      playerAnim->SetFloat("Velx", Input::GetAxis("Horizontal"));
      playerAnim->SetFloat("Vely", Input::GetAxis("Vertical"));
      playerAnim->SetBool("Grounded", grounded);
    }
  // Checking isPlaying first means the sound is started or stopped when the state changes, not
  // restarted on each frame in the air.
  if (AudioSource* sound = FlySound.get()) {
    if (grounded && sound->isPlaying())
      sound->Stop();
    else if (!grounded && !sound->isPlaying())
      sound->Play();
  }
}

void FlyBehaviour::FixedUpdate() {
  // Written in each physics step, so limits that other code sets on this camera are overwritten
  // while this behaviour runs.
  camScript->maxVerticalAngle = flyMaxVerticalAngle;
  camScript->verticalOffset = CamOfSet;
  const Vector3 direction = Rotating(h, v);
  rbody->AddForce(direction * (flySpeed * 100.0f), ForceMode::Acceleration);
}

Vector3 FlyBehaviour::Rotating(float horizontal, float vertical) {
  const Vector3 forward = camScript->transform()->forward().normalized();
  // A horizontal vector at right angles to the view: forward (0, 0, 1) gives (1, 0, 0). It is not
  // normalised again, so a camera pitched 60 degrees halves the sideways push.
  const Vector3 right(forward.z, 0.0f, -forward.x);
  const Vector3 direction = forward * vertical + right * horizontal;
  if (IsMoving() && direction.sqrMagnitude() > 0.0f) {
    const Quaternion wanted = Quaternion::LookRotation(direction);
    rbody->MoveRotation(Quaternion::Slerp(rbody->rotation(), wanted, turnSmoothing * Time::deltaTime));
    lastDirection = direction;
  }
  // Between 0.1 and 0.9 both parts run: at 0.5 the body is first turned towards the direction,
  // then Repositioning asks for the level heading.
  if (!(Mathf::Abs(horizontal) > 0.9f || Mathf::Abs(vertical) > 0.9f)) Repositioning();
  return direction;
}

void FlyBehaviour::Repositioning() {
  if (lastDirection == Vector3::zero()) return;
  // Flattening changes the stored direction itself. If it pointed straight up or down nothing is
  // left, and the check below avoids building a rotation from a zero vector.
  lastDirection.y = 0.0f;
  if (lastDirection.sqrMagnitude() == 0.0f) return;
  const Quaternion wanted = Quaternion::LookRotation(lastDirection);
  rbody->MoveRotation(Quaternion::Slerp(rbody->rotation(), wanted, turnSmoothing * Time::deltaTime));
}

void FlyBehaviour::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("rbody", rbody);
  d.Field("anim", anim);
  d.Field("speedFloat", speedFloat);
  d.Field("camScript", camScript);
  d.Field("distToGround", distToGround);
  d.Field("flySpeed", flySpeed);
  d.Field("flyMaxVerticalAngle", flyMaxVerticalAngle);
  d.Field("groundedBool", groundedBool);
  d.Field("FlySound", FlySound);
  d.Field("hFloat", hFloat);
  d.Field("vFloat", vFloat);
  d.Field("h", h);
  d.Field("v", v);
  d.Field("turnSmoothing", turnSmoothing);
  d.Field("lastDirection", lastDirection);
  d.Field("CamOfSet", CamOfSet);
  d.Property("GetH", &FlyBehaviour::GetH);
  d.Property("GetV", &FlyBehaviour::GetV);
  d.Operation("Repositioning", &FlyBehaviour::Repositioning);
}

void Characters::Describe(Describer& d) {
  d.Field("Name", Name);
  d.Field("Char", Char);
  // Reports whether an avatar is set, not the avatar itself. The lambda holds this, so it must not
  // be called once the record has moved or been destroyed.
  d.Property<bool>("avatar", [this] { return avatar != nullptr; });
  d.Field("animator", animator);
  d.Field("TransformImage", TransformImage);
  d.Field("FireImage", FireImage);
  d.Field("FireSound", FireSound);
}

void BasicBehaviour::SetCharacter(GameObject* NewChar) { StartCoroutine(SetCharacterRoutine(NewChar)); }

Coroutine BasicBehaviour::SetCharacterRoutine(Ref<GameObject> newChar) {
  (void)newChar;
  co_await WaitForSeconds{0.0f};
}

void BasicBehaviour::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("playerCamera", playerCamera);
  d.Field("turnSmoothing", turnSmoothing);
  d.Field("sprintFOV", sprintFOV);
  d.Field("lastDirection", lastDirection);
  d.Field("anim", anim);
  d.Field("camScript", camScript);
  d.Field("sprint", sprint);
  d.Field("behaviours", behaviours);
  d.Field("rbody", rbody);
  d.Field("Gameplayers", Gameplayers);
  d.Field("Transformer", Transformer);
  d.Field("Transform", Transform);
  d.Field("Aim", Aim);
  d.Field("PlayerCanvas", PlayerCanvas);
  d.Field("TransformSound", TransformSound);
  d.Operation("SetCharacter", &BasicBehaviour::SetCharacter);
}

}  // namespace ironshift
