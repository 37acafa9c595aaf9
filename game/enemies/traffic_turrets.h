#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/audio/sound_manager.h"

namespace ironshift {

// A traffic car on its spline path: it stops while the player or another car
// is in its front trigger and drives on half a second after the way clears.
class TrafficAI : public Behaviour {
 public:
  std::vector<Ref<GameObject>> wheels;
  bool isInTrigger = false;

  static constexpr float kClearWait = 0.5f;
  static constexpr float kWheelDegreesPerStep = 25.0f;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void FixedUpdate() override;

  void Describe(Describer& d) override;

 private:
  Coroutine WaitForClearWay();
};

class TurretRotation;
class RaycastHandler;
class ShootingSystem;
class TurretHealth;

// Holds the turret's cooperating behaviours and its loose parts.
class TurretController : public Behaviour {
 public:
  Ref<TurretRotation> _Rotation;
  Ref<RaycastHandler> _Raycast;
  Ref<ShootingSystem> _Shooting;
  Ref<TurretHealth> _Health;
  Ref<AudioHandler> _Audio;
  std::vector<Ref<Rigidbody>> _Rigidbodies;
  std::vector<Ref<MeshCollider>> _MeshColliders;

  void Awake() override;

  void isKinematicRigidbodies(bool val);
  void MeshCollider_Status(bool val);

  void Describe(Describer& d) override;
};

// Turns the gun toward the shooting system's target while it is in range.
class TurretRotation : public Behaviour {
 public:
  Ref<TurretController> controller;
  bool autoRotate = true;
  Ref<Transform> gunAimPoint;
  float rotationSpeed = 1.0f;

  void Start() override;
  void Update() override;

  void Describe(Describer& d) override;

 private:
  bool CanTarget();
};

// The aiming laser: a ray from startPoint that fires wherever it lands.
class RaycastHandler : public Behaviour {
 private:
  Ref<TurretController> controller;
  Ref<LineRenderer> lineRenderer;

 public:
  Ref<Transform> startPoint;

  void Start() override;
  void FixedUpdate() override;

  void TurretLaser_Status(bool val);

  LineRenderer* line() const { return lineRenderer.get(); }

  void Describe(Describer& d) override;
};

// Magazine, fire rate, reload and the damage of each round.
class ShootingSystem : public Behaviour {
 private:
  Ref<TurretController> controller;
  bool reloading = false;
  float time = 0.0f;

 public:
  Ref<Transform> target;
  Ref<ParticleSystem> fireMuzzle;
  Ref<GameObject> bulletHitEffect;
  float fireDelay = 0.1f;
  float range = 20.0f;
  int32_t ammo = 50;
  int32_t magzineSize = 50;
  int32_t totalAmmo = 500;
  float reloadTime = 2.0f;
  float ammoDamage = 1.0f;

  void Start() override;
  void Update() override;

  // A shot at what the laser rests on; hitObject may be null.
  void Fire(Vector3 hitPoint, GameObject* hitObject);
  void Fire();
  void Reload();

  bool isReloading() const { return reloading; }
  float sinceLastShot() const { return time; }

  void Describe(Describer& d) override;

 private:
  Coroutine ReloadSequence();
  void SpendDelay();
};

// The turret's hit points; destroying it closes one objective of the level.
class TurretHealth : public Behaviour {
 private:
  Ref<TurretController> controller;

 public:
  bool isDestroyed = false;
  float health = 100.0f;
  float totalHealth = 100.0f;

  static constexpr float kRemoveSeconds = 3.0f;

  void Start() override;

  void ApplyDamage(float damage);

  void Describe(Describer& d) override;

 private:
  void DestroyTurret();
};

// On entering its state: a random variant in the integer parameter.
class RandomAnimation : public StateMachineBehaviour {
 public:
  std::string parameter;
  int32_t count = 0;

  void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
  void Describe(Describer& d) override;
  std::string className() const override { return "RandomAnimation"; }
};

// A rescue marker next to a person in the city.
class RemoveObject : public Behaviour {
 public:
  std::vector<Ref<GameObject>> buttons;

 private:
  bool show = false;

 public:
  static constexpr float kShowDistance = 20.0f;
  // The root object of the player's set-up, by its fixed name.
  static constexpr const char* kPlayerRootName = "Robot";

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider* other) override;

  bool shown() const { return show; }

  void Describe(Describer& d) override;
};

// Placeholders the scenes carry on gun and animation objects.
class EnemyGun : public Behaviour {};
class RandomAnims : public Behaviour {};

}  // namespace ironshift
