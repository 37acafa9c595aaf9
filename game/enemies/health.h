#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/ui/selectable.h"
#include "game/level/level_manager.h"

namespace ironshift {

// Anything with hit points that weapons can damage.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual float StartingHealth() const = 0;
  virtual void SetStartingHealth(float value) = 0;
  virtual float CurrentHealth() const = 0;
  virtual void SetCurrentHealth(float value) = 0;
  virtual void TakeDamage(float damageAmount) = 0;
};

// Health of a four-legged player form.
class Health : public Behaviour, public IDamageable {
 private:
  float startingHealth = 400.0f;

 public:
  Ref<Slider> health_slider;
  Ref<GameObject> bloodImage;

 private:
  float currentHealth = 0.0f;

 public:
  bool isDead = false;
  std::vector<Ref<CapsuleCollider>> FrontLegscapsuleCollider;
  std::vector<Ref<CapsuleCollider>> BackLegscapsuleCollider;

  static constexpr float kBloodSeconds = 0.5f;

  // Full health for the chosen robot: 2 → 500, 3 → 600, any other 400.
  static float StartingHealthFor(int32_t vehicleNumber);

  float StartingHealth() const override { return startingHealth; }
  void SetStartingHealth(float value) override { startingHealth = value; }
  float CurrentHealth() const override { return currentHealth; }
  void SetCurrentHealth(float value) override { currentHealth = value; }
  void TakeDamage(float damageAmount) override;
  // The player-health message that enemy fire and turret lasers send to the
  // form in play; on the dragon it is its damage.
  void DamagePlayer(float amount) { TakeDamage(amount); }

  // From the form's attack animations: 1 arms the leg colliders, else disarms.
  void FrontAttack(float value);
  void BackAttack(float value);

  void Start() override;
  void Describe(Describer& d) override;

  // Loses the level a second after it is started (by the form's death).
  void levelFailed();

 private:
  Coroutine LevelFailedSequence();
  Coroutine HideBlood();
};

// Health of a car: the player's (tag "Player") or a hostile AI car ("Enemy").
class HealthScript : public Behaviour {
 public:
  float startingHealth = 100.0f;
  float currentHealth = 100.0f;
  Ref<GameObject> destroyedObjects;
  Ref<GameObject> NotDestroyedObjects;
  Ref<GameObject> HealthBar;
  Ref<GameObject> SmokeParticle;
  Ref<GameObject> Wheel;
  Ref<GameObject> BackCameraObject;

 private:
  bool isBackCameraOn = false;
  Vector3 pos;
  bool show_fail_once = false;
  bool wrecked_ = false;

 public:
  static constexpr float kEnemySmokeShare = 0.5f;
  static constexpr float kPlayerSmokeShare = 0.4f;

  void Damage(float damage);
  // The player-health message, answered only by the player's own car.
  void DamagePlayer(float amount);
  void OnBackCamera();
  void reSpawnPlayerCar();
  // Mends 30 % of what is left, up to full health.
  void UpdateHealth();

  bool backCameraOn() const { return isBackCameraOn; }
  // The car went below 0 and has not been put back on its wheels since.
  bool wrecked() const { return wrecked_; }

  void Describe(Describer& d) override;

 private:
  Coroutine HideCar();
};

// Health and gun of a traffic car (tag "Traffic").
class EnemyCarHealth : public Behaviour {
 public:
  float StartChaseDistance = 0.0f;
  float LoseDistance = 0.0f;
  float AttackRange = 30.0f;
  int32_t health = 100;
  Color RayColor = Color::white();
  Ref<GameObject> DestroyedCar;
  Ref<GameObject> DieParticleEfect;
  Ref<Transform> Gun;
  bool simpleTrafficCar = false;
  bool isDead = false;

  static constexpr int32_t kHealthOnEnable = 10;
  static constexpr int32_t kKillScore = 150;
  static constexpr float kWreckSeconds = 3.0f;
  static constexpr float kWreckPush = 5.0f;

  void OnEnable() override;
  void FixedUpdate() override;

  void OnHit(int32_t Damage);
  void RangeAttacks();

  void Describe(Describer& d) override;
};

// Plays the audio source of the scene object named "DeathSound", if there is one.
void PlayDeathSound();

// The health of a player form, whichever component holds it: the robot's
// player-health, the dragon's Health or the player's car's HealthScript.
struct FormHealth {
  float current = 0.0f;
  float starting = 0.0f;
  bool dead = false;
};
std::optional<FormHealth> ReadFormHealth(const GameObject* form);
// Mends a form by amount, up to its full health.
void HealForm(GameObject* form, float amount);

// The level is lost by the player's health: the session's status becomes
// "Loose" and the level manager checks the level, once, and not after the
// level has already ended.
void LoseLevelByHealth();

// Loses the level when the player form in play dies, whatever killed it: the
// dragon through its Health's failure sequence (after its death animation
// starts), the robot and the car through the same one-second sequence.
class PlayerDeathWatch : public Behaviour {
 public:
  Ref<LevelManager> level;

  static constexpr float kFailDelay = 1.0f;

  void Update() override;
  void Describe(Describer& d) override;

 private:
  Coroutine LevelFailedSequence();
  bool reported = false;
  Ref<GameObject> dying;
};

}  // namespace ironshift
