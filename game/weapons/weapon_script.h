#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "game/level/level_manager.h"

namespace ironshift {

// The weapon of a player form: the rapid-fire gun or the water cannon on the
// trigger, missile salvos and the laser through the level manager's buttons.
class WeaponScript : public Behaviour {
 public:
  static constexpr float kAimAheadDistance = 100.0f;
  static constexpr float kTrafficCarAimHeight = 1.0f;
  static constexpr float kTargetAimHeight = 3.0f;

  int32_t Damage = 1;
  float Range = 100.0f;
  Ref<GameObject> RayCastEmmitPoint;
  AudioClipPtr FireSound;
  float FireRate = 15.0f;
  Ref<AudioSource> GunPlay;
  float bulletspeed = 0.0f;
  std::vector<Ref<GameObject>> NewParticles;
  std::vector<Ref<Transform>> Spawns;
  Ref<ParticleSystem> Water;
  Ref<Camera> MyCamera;
  Ref<GameObject> Enemy;
  Ref<GameObject> CrossHair;
  Ref<GameObject> CrossHairPosition;
  bool isDragon = false;
  Ref<GameObject> Missile;
  Ref<ParticleSystem> Laser;
  bool IsCar = false;

  void Start() override;
  void Update() override;

  void StartShooting(bool shootCondition);
  void Shoot();
  void ThrowWater();
  void MissileFire();
  void LaserFire(bool IsPlay);

  // Where a projectile leaving now flies: the auto-aim target, or straight ahead.
  Vector3 AimPoint() const;

  void Describe(Describer& d) override;

 private:
  void Launch(GameObject* original, Transform* muzzle);

  float NextTimeToFire = 0.0f;
  bool BulletFire = false;
  Vector3 LookAt;
  RaycastHit Hit;
  bool ontimeDragonSoundplay = false;
};

// The keyboard's way to the level manager's missile and laser buttons: a
// press fires a salvo, the laser shines while its key is held. Like the
// buttons, only while the robot's weapon buttons are shown and a form is in
// play, and not while the game is paused or the level is over.
class WeaponKeys : public Behaviour {
 public:
  Ref<LevelManager> level;
  KeyCode missileKey = KeyCode::F;
  KeyCode laserKey = KeyCode::G;

  // The pause menu slows time to 0.00001 rather than stopping it.
  static constexpr float kPausedTimeScale = 0.001f;

  void Update() override;
  void Describe(Describer& d) override;

 private:
  bool laserOn = false;
};

// The muzzle flash and its sound, started and ended by the scene's bindings.
class GunFire : public Behaviour {
 public:
  Ref<GameObject> firePartical1;
  Ref<GameObject> firePartical2;
  bool isFireStart = false;
  Ref<Transform> EndPoint;
  float coolDownTime = 0.2f;
  Ref<AudioSource> fire;

  void Update() override;

  void FireStart();
  void FireEnd();

  void Describe(Describer& d) override;

 private:
  RaycastHit hit;
  float timer = 0.0f;
};

}  // namespace ironshift
