/*
 * Declares camera-relative flight, the record kept for a playable character, and the scene-wide
 * object that character behaviours share. FlyBehaviour works from its own references to the body,
 * animator and camera. HelicopterRide reaches the same kind of parts through BasicBehaviour: it
 * switches the listed behaviours on and off and aims the shared camera.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/packages/camera_effects.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/session/singleton_pattern.h"

namespace ironshift {

// Base of the character behaviours that share the scene's BasicBehaviour.
class GenericBehaviour : public Behaviour {};

// Free flight steered with the stick relative to an orbit camera.
class FlyBehaviour : public GenericBehaviour {
 public:
  Ref<Rigidbody> rbody;
  Ref<Animator> anim;
  int32_t speedFloat = 0;
  Ref<OrbitCamera> camScript;
  // Filled in by Start; HelicopterRide also subtracts it from the position to find the height of
  // its underside.
  float distToGround = 0.0f;
  float flySpeed = 4.0f;
  float flyMaxVerticalAngle = 60.0f;
  int32_t groundedBool = 0;
  Ref<AudioSource> FlySound;
  int32_t hFloat = 0;
  int32_t vFloat = 0;
  // The axes as Update last read them; FixedUpdate flies on these stored values.
  float h = 0.0f;
  float v = 0.0f;
  float turnSmoothing = 10.0f;
  // Zero means there is no heading to restore, and Repositioning then does nothing.
  Vector3 lastDirection;
  float CamOfSet = 0.0f;

  float GetH() const { return h; }
  float GetV() const { return v; }
  bool IsMoving() const;
  bool IsGrounded() const;
  void SetLastDirection(Vector3 direction) { lastDirection = direction; }
  void Repositioning();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void Describe(Describer& d) override;

 private:
  Vector3 Rotating(float horizontal, float vertical);
};

// One playable character of the scene, as BasicBehaviour lists them.
struct Characters {
  std::string Name;
  Ref<GameObject> Char;
  std::shared_ptr<const Avatar> avatar;
  Ref<Animator> animator;
  Ref<Image> TransformImage;
  Ref<Image> FireImage;
  Ref<AudioSource> FireSound;

  void Describe(Describer& d);
};

// The scene's holder of what the character behaviours share.
class BasicBehaviour : public SingletonPattern<BasicBehaviour> {
 public:
  // The qualified name is needed because this class has a member called Transform, which hides the
  // type.
  Ref<ironshift::Transform> playerCamera;
  float turnSmoothing = 3.0f;
  float sprintFOV = 100.0f;
  Vector3 lastDirection;
  Ref<Animator> anim;
  Ref<OrbitCamera> camScript;
  bool sprint = false;
  // Flight starts and stops by enabling or disabling these, and HelicopterRide skips empty
  // entries.
  std::vector<Ref<GenericBehaviour>> behaviours;
  Ref<Rigidbody> rbody;
  std::vector<Characters> Gameplayers;
  Ref<GameObject> Transformer;
  Ref<Image> Transform;
  Ref<Image> Aim;
  Ref<Canvas> PlayerCanvas;
  Ref<AudioSource> TransformSound;

  void SetCharacter(GameObject* NewChar);

  void Describe(Describer& d) override;

 private:
  Coroutine SetCharacterRoutine(Ref<GameObject> newChar);
};

}  // namespace ironshift
