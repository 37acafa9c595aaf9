#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_mesh.h"

namespace ironshift {

IRONSHIFT_ENUM(PatrolEnemyType, Melee, Range);
IRONSHIFT_ENUM(PatrolState, Idle, walk, Run, Attack, Die, Chase, Retrieve);

// A soldier (tag "PatrolAi"): walks its waypoint loop on the navigation mesh,
// chases the player form that comes close, attacks at range and dies when its
// health runs out, paying its reward through the enemy spawner.
class Patrol : public Behaviour {
 public:
  using EnemyType = PatrolEnemyType;
  using State = PatrolState;

  // The first soldier that started.
  static inline Ref<Patrol> ptrl;

  std::vector<Ref<Transform>> points;
  int32_t destPoint = 0;

 private:
  Ref<NavMeshAgent> agent;

 public:
  float StartChaseDistance = 25.0f;
  float LoseDistance = 45.0f;
  float AttackRange = 12.0f;
  int32_t health = 100;
  float WalkSpeed = 2.5f;
  float ChaseSpeed = 5.0f;
  Color RayColor = Color::white();

 private:
  Ref<Animator> Anim;

 public:
  bool isHelicopter = false;
  Ref<GameObject> DestroyedHeli;
  Ref<GameObject> AfterDeath;
  Ref<GameObject> DieParticleEfect;
  EnemyType enemytype = EnemyType::Melee;
  State AIState = State::Idle;
  bool isDead = false;

  // The walking speed the soldier actually uses, whatever WalkSpeed says.
  static constexpr float kPatrolSpeed = 2.5f;
  static constexpr int32_t kKillScore = 300;
  static constexpr float kWreckSeconds = 7.0f;
  // A chasing soldier's agent stops this far inside AttackRange, so the soldier
  // really comes within range (an agent stops at its stopping distance, not
  // closer, and the soldier's body stands a little above the player's origin).
  static constexpr float kStopInsideRange = 0.75f;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider* other) override;

  void FindState();
  void Chase();
  void Retrieve();
  void RangeAttacks();
  // Melee soldiers do no harm of their own; their hits come from the animation.
  void MeleeAttacks();
  // One hit: takes a point and, once health is gone, the soldier dies.
  void OnHit();

  NavMeshAgent* navAgent() const { return agent.get(); }
  Animator* animator() const { return Anim.get(); }

  void Describe(Describer& d) override;

 private:
  void GotoNextPoint();
  void Die();
};

// The blow of a melee soldier: its attack clip calls Strike at the moment of
// impact, which hurts the player form in play when it stands within reach.
class SoldierStrike : public Behaviour {
 public:
  float damage = 5.0f;
  float reach = 2.5f;

  void Strike();

  void Describe(Describer& d) override;
};

// Gives a soldier that has no waypoints the patrol route nearest to where it
// stands when it wakes: spawned soldiers take the route of their spawn point.
class PatrolRoute : public Behaviour {
 public:
  std::vector<Ref<Transform>> points;

  void Describe(Describer& d) override;
};

class JoinNearestRoute : public Behaviour {
 public:
  void Start() override;
};

// The enemy gun of ranged soldiers and armed traffic cars.
class GunScript : public Behaviour {
 public:
  float FireRate = 15.0f;

 private:
  float NextTimeToFire = 0.0f;

 public:
  AudioClipPtr FireSound;
  Ref<AudioSource> GunPlay;

 private:
  Vector3 fwd;

 public:
  Ref<GameObject> BulletParticlesystem;
  Ref<Transform> spawnPosition;
  float bulletspeed = 1500.0f;

  // The gun aims this high above the player form's origin, kept inside the
  // form's hit volume (the rule was made for forms about four units tall).
  static constexpr float kAimHeight = 2.0f;

  // Fires once if the rate allows and the level is still running.
  void Shoot();

  float nextTimeToFire() const { return NextTimeToFire; }
  Vector3 aimPoint() const { return fwd; }

  void Describe(Describer& d) override;
};

}  // namespace ironshift
