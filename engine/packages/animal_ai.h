#pragma once

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace ironshift {

// The player's health in the animal-AI set-up: creatures, enemy fire and
// turret lasers damage it through DamagePlayer (also as the named message).
class PlayerHealth : public Behaviour {
 public:
  // The player's component: the last one woken, empty once it is destroyed.
  static inline Ref<PlayerHealth> instance;

  float startingHealth = 100.0f;
  float currentHealth = 100.0f;
  bool isDead = false;

  // Lowers currentHealth unless the player is dead already; dead at 0 or less.
  void DamagePlayer(float amount);

  void Awake() override;
  void OnDestroy() override;
  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(CreatureState, Idle, Wander, Chase, Attack, Dead);

// A creature of the animal-AI package (tagged "Enemy" in the scenes): it
// wanders about its home, chases the player within sight and bites within
// reach, until its health runs out. It moves its transform directly.
class AnimalAI : public Behaviour {
 public:
  float startingHealth = 100.0f;
  float walkSpeed = 2.0f;
  float runSpeed = 5.0f;
  float wanderRadius = 8.0f;
  float detectionRange = 15.0f;
  float attackRange = 2.0f;
  float attackDamage = 10.0f;
  float attackInterval = 1.5f;
  // Whom it hunts; the player-health instance's object when left empty.
  Ref<Transform> target;

  float currentHealth() const { return currentHealth_; }
  // At 0 or less the creature dies, once.
  void SetCurrentHealth(float health);
  void TakeDamage(float amount) { SetCurrentHealth(currentHealth_ - amount); }
  bool isDead() const { return state_ == CreatureState::Dead; }
  CreatureState state() const { return state_; }

  void Awake() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  void MoveTowards(const Vector3& point, float speed);
  void PickWanderPoint();

  float currentHealth_ = 100.0f;
  CreatureState state_ = CreatureState::Idle;
  Vector3 home_;
  Vector3 wanderPoint_;
  float idleLeft_ = 0.0f;
  float attackCooldown_ = 0.0f;
};

}  // namespace ironshift
