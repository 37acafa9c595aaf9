#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace ironshift {

// The twin guns of a gun vehicle.
class BikeController : public Behaviour {
 public:
  std::vector<Ref<ParticleSystem>> bullets;
  Ref<Transform> rayCastPos;
  // One fire button drives every gun vehicle.
  static inline bool shootFire = false;
  Ref<GameObject> CrossHair;
  Ref<Camera> cam;
  RaycastHit hit;
  Ref<Canvas> myCanvas;

  static constexpr float kBurstInterval = 0.15f;
  static constexpr float kRayLength = 100.0f;
  static constexpr int32_t kDamagePerFrame = 5;

  void Start() override;
  void Update() override;

  void Fire(bool check);
  void FireBullet();
  void Shoot();

  void Describe(Describer& d) override;
};

// In mode 3 the level is played with the mech robot.
class MechMode : public Behaviour {
 public:
  Ref<GameObject> MechRobot;
  Ref<GameObject> powerButtons;
  Ref<GameObject> WinMechRobot;
  Ref<GameObject> WinRobot;
  Ref<GameObject> torobotbutton;
  Ref<GameObject> todragonbutton;

  void Start() override;
  void Describe(Describer& d) override;
};

// A turret or head that copies the main camera's rotation.
class MechRotaionController : public Behaviour {
 public:
  void Update() override;
};

// A helicopter that climbs to its cruising height above the navigation mesh.
class HeliToTop : public Behaviour {
 public:
  Ref<NavMeshAgent> m_agent;

  static constexpr float kCruiseHeight = 10.0f;
  static constexpr float kClimbPerFrame = 0.03f;

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;
};

// Landing-gear doors that open while the player is near.
class TyreOpenTriger : public Behaviour {
 public:
  Ref<Animation> Tyre;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;
};

// Runway lights that fill up one by one and then go dark together.
class RunWay_Lights_Handler : public Behaviour {
 public:
  int32_t temp = 0;
  Ref<GameObject> lightNumber;
  float delay = 0.5f;

  void Start() override;
  void Describe(Describer& d) override;

 private:
  Coroutine LightsRun();
};

}  // namespace ironshift
