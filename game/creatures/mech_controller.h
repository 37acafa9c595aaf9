#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

class BikeController;
class PlayerHealth;
class WeaponScript;

// The mech robot of the second level track: a heavy walker. The stick walks
// it forward and back and turns it, the look drag turns it too (its follow
// camera swings in behind); "Run" toggles a march, "Jump" fires the thrusters
// for a hop, "Fire" holds its cannons (its WeaponScript reads the button),
// "Fire1" fires a missile salvo and "Melee Attack" stamps a shock wave around
// it. Its legs swing with its speed. It stops for good once its health runs out,
// and slumps: its legs give way and its torso sinks and tips forward.
class MechController : public Behaviour {
 public:
  float walkSpeed = 4.5f;
  float runSpeed = 8.0f;
  // Degrees per second at full stick, and per unit of the look axis.
  float turnSpeed = 70.0f;
  float lookTurnSpeed = 45.0f;
  float hopSpeed = 7.0f;
  float groundedDistance = 0.6f;
  int32_t groundLayers = Physics::DefaultRaycastLayers;
  float missileCoolDown = 1.2f;
  float stompCoolDown = 3.0f;
  // Degrees the legs swing to either side at full speed.
  float strideAngle = 28.0f;
  // Steps per second at walking speed.
  float strideRate = 1.6f;

  Ref<Transform> leftLeg;
  Ref<Transform> rightLeg;
  Ref<Transform> torso;
  Ref<WeaponScript> weapon;
  // The twin guns' bursts, held with the fire button like the cannons.
  Ref<BikeController> guns;
  // Switched off and on again to stamp: it carries the blast.
  Ref<GameObject> stompEffect;
  // The mech's own on-screen buttons, shown while it is in play, in place of
  // the robot's.
  Ref<GameObject> controls;
  std::vector<Ref<GameObject>> robotButtons;

  // Run-time state.
  bool grounded = false;
  bool running = false;
  float h = 0.0f;
  float v = 0.0f;
  float mX = 0.0f;
  float speed = 0.0f;
  float stridePhase = 0.0f;
  // How far it has slumped since its health ran out, 0 to 1.
  float downed = 0.0f;
  float nextMissileTime = 0.0f;
  float nextStompTime = 0.0f;
  Ref<Rigidbody> rb;
  Ref<CapsuleCollider> col;
  Ref<PlayerHealth> health;

  void FireMissiles();
  void Stomp();
  void Hop();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  bool Dead() const;
  void Slump();
  float torsoHeight_ = 0.0f;
  float hipsHeight_ = 0.0f;
};

}  // namespace ironshift
