#pragma once

#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace ironshift {

// Damage dealt by one hit to a soldier, a traffic car, a creature or the player,
// decided by the tag of what was hit; false when the tag names none of them.
bool DamageByTag(GameObject* hit, int32_t damage);

// On the player's water jet: shrinks and puts out fires, and wets soldiers and
// traffic cars.
class WaterCollision : public Behaviour {
 public:
  static constexpr int32_t kParticlesPerHit = 10;
  // A fire at this budget or less is out.
  static constexpr int32_t kFireOutParticles = 9;
  static constexpr int32_t kFireScore = 150;

  int32_t damage = 2;

  void OnParticleCollision(GameObject* other) override;

  void Describe(Describer& d) override;

 private:
  void PutOut(GameObject* fire);
};

// On the player's projectiles and missiles, and on particle-based enemy fire.
// A projectile also tests the path it flew in each physics step, so one fast
// enough to cross a soldier or a wall within a step still strikes it.
class OnParticleBulletCollision : public Behaviour {
 public:
  int32_t damage = 0;
  std::string ignoreTag;
  bool ismissileimpact = false;
  // Cloned where a projectile strikes something solid, turned to face out of
  // it (sparks off a wall); a missile's impact is the level manager's.
  Ref<GameObject> impactEffect;

  void Start() override;
  void FixedUpdate() override;
  void OnParticleCollision(GameObject* other) override;
  void OnCollisionEnter(const Collision& collision) override;

  void Describe(Describer& d) override;

 private:
  // The solid hit: damage by tag, the missile's impact, and the projectile goes.
  void Strike(GameObject* other, const Vector3* point, const Vector3* normal);
  // The first solid collider on the segment that is not the projectile's own,
  // not of ignoreTag and not on a layer that passes through the projectile's.
  bool SweepHit(const Vector3& from, const Vector3& to, RaycastHit& hit) const;

  bool spent = false;
  bool swept = false;
  Vector3 lastPosition;
};

// An enemy bullet: flies at the player form and explodes on it.
class BulletScript : public Behaviour {
 public:
  static constexpr float kLaunchScale = 5.0f;
  static constexpr float kLifeSeconds = 2.0f;

  Vector3 EnemyTransform;
  Ref<GameObject> Explosive;
  float Damage = 0.0f;

  void Fire();
  void OnTriggerEnter(Collider* other) override;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
