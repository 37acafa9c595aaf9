/*
 * Runs a creature that hunts, bites and wanders, and the player health it bites into. Each frame
 * Update finds the prey, measures the distance and picks one branch, testing attack before chase
 * and both before wander or idle. Bites go through DamagePlayer; damage to the creature goes
 * through SetCurrentHealth, where Dead is final and also stops Update. Awake must run first, as it
 * sets the health and the home point and registers the player.
 */
#include "engine/packages/animal_ai.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"

namespace ironshift {

void PlayerHealth::DamagePlayer(float amount) {
  // NaN would stick in currentHealth, and NaN <= 0 is false, so the player could no longer die.
  if (!std::isfinite(amount)) {
    Log::ErrorF(DebugName(), ": ignored damage that is not a number");
    return;
  }
  if (isDead) return;
  currentHealth -= amount;
  if (currentHealth <= 0.0f) isDead = true;
}

void PlayerHealth::Awake() {
  instance = Ref<PlayerHealth>(this);
  currentHealth = startingHealth;
}

void PlayerHealth::OnDestroy() {
  // A newer player may have registered since, so only its own entry is cleared.
  if (instance.get() == this) instance.Reset();
}

void PlayerHealth::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("startingHealth", startingHealth);
  d.Field("currentHealth", currentHealth);
  d.Field("isDead", isDead);
  d.Operation("DamagePlayer", &PlayerHealth::DamagePlayer);
}

void AnimalAI::SetCurrentHealth(float health) {
  if (!std::isfinite(health) || isDead()) return;
  currentHealth_ = health;
  if (currentHealth_ <= 0.0f) state_ = CreatureState::Dead;
}

void AnimalAI::Awake() {
  currentHealth_ = startingHealth;
  state_ = startingHealth > 0.0f ? CreatureState::Idle : CreatureState::Dead;
  home_ = transform()->position();
  wanderPoint_ = home_;
  idleLeft_ = Random::Range(0.5f, 2.0f);
}

void AnimalAI::MoveTowards(const Vector3& point, float speed) {
  Vector3 to = point - transform()->position();
  to.y = 0.0f;
  const float distance = to.magnitude();
  // Also keeps the divisions by distance below away from zero.
  if (distance < 1e-4f) return;
  // Does not overshoot the point: at speed 5 and 0.02 s the step is 0.1, but with 0.04 left it is
  // 0.04.
  const float step = std::min(distance, speed * Time::deltaTime);
  transform()->SetPosition(transform()->position() + to / distance * step);
  transform()->SetRotation(Quaternion::LookRotation(to / distance));
}

void AnimalAI::PickWanderPoint() {
  const Vector2 offset = Random::insideUnitCircle() * wanderRadius;
  wanderPoint_ = home_ + Vector3(offset.x, 0.0f, offset.y);
}

void AnimalAI::Update() {
  if (isDead()) return;
  attackCooldown_ -= Time::deltaTime;

  Transform* prey = target.get();
  PlayerHealth* preyHealth = nullptr;
  // Looked up afresh each frame and not stored in target, so a player that wakes later is found
  // too.
  if (!prey && PlayerHealth::instance) prey = PlayerHealth::instance->transform();
  if (prey) preyHealth = prey->gameObject()->GetComponentInParent<PlayerHealth>();
  const bool preyAlive = prey && prey->gameObject()->activeInHierarchy() && !(preyHealth && preyHealth->isDead);
  // Infinity lies beyond any finite range, so without live prey the creature wanders or idles.
  const float distance = preyAlive ? Vector3::Distance(prey->position(), transform()->position()) : INFINITY;

  if (distance <= attackRange) {
    state_ = CreatureState::Attack;
    Vector3 to = prey->position() - transform()->position();
    to.y = 0.0f;
    if (to.sqrMagnitude() > 1e-8f) transform()->SetRotation(Quaternion::LookRotation(to.normalized()));
    // The cooldown also runs down outside Attack, so the first bite on arrival can land at once.
    if (attackCooldown_ <= 0.0f) {
      attackCooldown_ = attackInterval;
      if (preyHealth) preyHealth->DamagePlayer(attackDamage);
    }
  } else if (distance <= detectionRange) {
    state_ = CreatureState::Chase;
    MoveTowards(prey->position(), runSpeed);
  } else if (state_ == CreatureState::Wander) {
    MoveTowards(wanderPoint_, walkSpeed);
    Vector3 left = wanderPoint_ - transform()->position();
    left.y = 0.0f;
    if (left.magnitude() < 0.1f) {
      state_ = CreatureState::Idle;
      idleLeft_ = Random::Range(1.0f, 3.0f);
    }
  } else {
    // A lost chase lands here too, with what was left of idleLeft_. If the chase broke off a
    // wander, that is 0 or less, so a new point is picked at once.
    state_ = CreatureState::Idle;
    idleLeft_ -= Time::deltaTime;
    if (idleLeft_ <= 0.0f) {
      PickWanderPoint();
      state_ = CreatureState::Wander;
    }
  }
}

void AnimalAI::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("startingHealth", startingHealth);
  d.Field("walkSpeed", walkSpeed);
  d.Field("runSpeed", runSpeed);
  d.Field("wanderRadius", wanderRadius);
  d.Field("detectionRange", detectionRange);
  d.Field("attackRange", attackRange);
  d.Field("attackDamage", attackDamage);
  d.Field("attackInterval", attackInterval);
  d.Field("target", target);
  d.Property("currentHealth", &AnimalAI::currentHealth, &AnimalAI::SetCurrentHealth);
  d.Property("isDead", &AnimalAI::isDead);
  d.Property("state", &AnimalAI::state);
  d.Operation("TakeDamage", &AnimalAI::TakeDamage);
}

}  // namespace ironshift
