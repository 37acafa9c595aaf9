#pragma once

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/physics/rigidbody.h"
#include "game/camera/camera_manager_anim.h"

namespace ironshift {

IRONSHIFT_ENUM(DeerState, normal, onAir, vualting, flying);

// The dragon's flag record; the controller keeps onGround up to date.
struct DeerStates {
  bool onGround = false;
  bool isShooting = false;
  bool isAiming = false;
  bool isCrouching = false;
  bool isRunning = false;
  bool onOverride = false;
  bool isFlying = false;

  void Describe(Describer& d);
};

// The dragon form: walks and runs relative to the follow camera, turns with a
// swipe, hovers in flight and attacks with short-lived hit boxes.
class DeerControllers : public Behaviour {
 public:
  float moveSpeed = 6.0f;
  float rotateSpeed = 8.0f;
  Ref<CameraManagerAnim> camHolder;
  Ref<Component> sf;
  DeerStates states;
  bool smoothMove = false;
  float lionRotateSpeed = 60.0f;
  DeerState curState = DeerState::normal;
  Ref<Animator> anim;
  Ref<Rigidbody> rigid;
  Vector3 move;
  float vertical = 0.0f;
  float horizontal = 0.0f;
  float moveAmount = 0.0f;
  float delta = 0.0f;
  float airTime = 0.0f;
  bool isDead = false;
  Vector3 targetDir;
  bool runBtn = false;
  Ref<GameObject> head;
  Ref<GameObject> leg;
  bool IsTruckScene = false;
  std::vector<Ref<GameObject>> lionsButton;
  float headColliderTime = 0.4f;
  float legColliderTime = 0.4f;
  float bothColliderTime = 0.6f;
  float x = 0.0f;
  float y = 0.0f;
  float mx = 0.0f;
  float my = 0.0f;
  bool fireInput = false;
  bool flyInput = false;

  void RunBtn(bool isRun);
  void FlyBtnPress();
  void Shoot(bool isShoot);
  void Attack1();
  void Attack2();
  void Creep();
  void Jump();
  void ColliderEnable(std::string partName);
  void DeactiveateButtons();
  void Die();
  void Revive();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void Describe(Describer& d) override;

 private:
  void InputHandle();
  bool OnGround();
  void HandleAnimationNormal();
  void DeerMovement();
  void DeerRotation();
  void ChangeRotation();
  void HandleAirtime();
  void HandleFlying();
  // Enables or disables the hit boxes that partName names; false when one is missing.
  bool SetHitBoxes(const std::string& partName, bool on);
  Coroutine EnableFalse(std::string name, float time);
  Coroutine ButtonActive();
  void SetButtonsInteractable(bool interactable);
};

}  // namespace ironshift
