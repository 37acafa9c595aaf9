#pragma once

#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace ironshift {

IRONSHIFT_ENUM(Collectables, Health, Money, Ammo);

// A pick-up lying in the level: health or coins for the player form that
// touches it, back in place a while later.
class PowerUps : public Behaviour {
 public:
  static constexpr float kHealthGain = 100.0f;
  static constexpr int32_t kCoinGain = 10000;
  static constexpr float kReturnSeconds = 15.0f;

  Collectables collectablestype = Collectables::Health;

  void OnTriggerEnter(Collider* other) override;

  void Describe(Describer& d) override;

 private:
  Coroutine ComeBack();
};

// The robot's three power moves: each plays its attack, and the attack's
// events switch on the effect whose blast does the damage.
class HandlePowerEffects : public Behaviour {
 public:
  Ref<GameObject> JumpEffect;
  Ref<GameObject> RotateKickEffect;
  Ref<GameObject> StandAttackEffect;
  Ref<Animator> playerAnimator;
  Ref<GameObject> Joysticcontrol;
  Ref<GameObject> ToRobotBtn;
  Ref<GameObject> ToCarBtn;

  void Power1();
  void Power2();
  void Power3();
  void ActiveJumpEffect();
  void ActiveRotateKickEffect();
  void ActiveStandAttackEffect();
  void EndAnimation();

  void Describe(Describer& d) override;

 private:
  // The move holds the player still and keeps the form as it is.
  void BeginMove(const char* trigger);
  void SetLeftHandIK(bool on) const;
};

// On a power move's effect: every time it is switched on, soldiers around die
// and traffic cars are wrecked.
class PowerupDamage : public Behaviour {
 public:
  static constexpr int32_t kCarDamage = 1000;

  std::vector<Ref<Collider>> cols;
  float explosionredius = 14.0f;

  void OnEnable() override;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
