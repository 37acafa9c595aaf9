#pragma once

#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/audio/audio_source.h"
#include "engine/math/color.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace ironshift {

// ---- helicopter ---------------------------------------------------------------

struct HelicopterModel {
  GameObject* model = nullptr;
  Transform* mainRotor = nullptr;
  Transform* tailRotor = nullptr;
  // The nose gun's muzzle (the gun's spawn position), and its flash.
  Transform* muzzle = nullptr;
  GameObject* muzzleFlash = nullptr;
};

// A gunship under `parent` (a child "Model"), facing +z, its skids at the
// origin: the cabin fills the soldier's 3 × 2 × 5 hit box, the tail reaches
// back past it, the rotors turn (PropSpin). `wrecked` makes the burnt hull
// the helicopter leaves: blackened, the rotor broken and still, no tail rotor.
HelicopterModel BuildHelicopterModel(Transform* parent, Color team, bool wrecked = false);

// The gunship's motion, on its "Model" (an animator on the model's parent
// plays them): a hover that bobs and sways, a cruise nose down, a jolt when
// it is hit; and a shooting loop for a gun of a rate, nose down on its
// target and a "Shot" event a loop.
struct HelicopterClips {
  std::shared_ptr<AnimationClip> hover, cruise, hit;
};
const HelicopterClips& GetHelicopterClips();
std::shared_ptr<AnimationClip> HelicopterShootClip(float shotsPerSecond);

// ---- turret -------------------------------------------------------------------

// The head's barrels kick back in turn at each shot and run out again, and
// the muzzle of the one that fired flashes.
class TurretRecoil final : public Behaviour {
 public:
  std::vector<Ref<Transform>> barrels;
  std::vector<Ref<GameObject>> flashes;
  float kick = 0.28f;
  // Seconds to run back out.
  float recover = 0.14f;

  // One shot, from the next barrel.
  void Fire();
  void Update() override;
  void Describe(Describer& d) override;

  int shots() const { return shots_; }

 private:
  std::vector<float> rest_;
  std::vector<float> left_;
  int shots_ = 0;
};

struct TurretModel {
  GameObject* model = nullptr;
  // What turns toward the target (the turret's gun aim point), level at rest.
  Transform* head = nullptr;
  // Where the aiming laser leaves the head, along the head's forward.
  Transform* laserStart = nullptr;
  Transform* muzzles[2] = {};
  TurretRecoil* recoil = nullptr;
  // The parts that fall apart when the turret is destroyed: kinematic bodies
  // with convex colliders, the colliders off until then.
  std::vector<Rigidbody*> parts;
  std::vector<MeshCollider*> partColliders;
};

// A twin-barrelled turret under `parent` on the ground at its origin, facing
// +z: an armoured base, a head that turns at 1.5 units, two barrels.
TurretModel BuildTurretModel(Transform* parent, Color accent = Color(0.85f, 0.42f, 0.08f, 1.0f));

// ---- traffic cars -------------------------------------------------------------

IRONSHIFT_ENUM(CarShape, Sedan, Hatchback, Van, Pickup, Taxi);

struct CarStyle {
  CarShape shape = CarShape::Sedan;
  Color paint{0.7f, 0.1f, 0.1f, 1.0f};
  // A hostile car: dark armour over the windows, a gun on the roof, a red bar.
  bool armed = false;
  // What a blast leaves: charred, the glass gone, no lamps and no engine.
  bool burnt = false;
  // Parked: lamps dark and the engine off.
  bool parked = false;
};

// A style for the index-th car of a street: shapes and colours by turns.
CarStyle TrafficCarStyle(int index, bool armed);

// Brake lights that glow when the car slows or stands, and headlights.
class CarLights final : public Behaviour {
 public:
  std::vector<Ref<MeshRenderer>> brakeLights;
  std::shared_ptr<Material> lit;
  std::shared_ptr<Material> unlit;
  // Below this speed (units per second) or slowing faster than this, braking.
  float stopSpeed = 0.5f;
  float slowing = 1.5f;

  bool braking() const { return braking_; }
  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  void Show(bool on);
  Vector3 last_;
  float speed_ = 0.0f;
  bool braking_ = false;
  bool started_ = false;
};

// The engine's loop on its audio source, its pitch (and a little of its
// loudness, times the player's sound volume) following the car's speed: from the car's rigid body when it has
// a moving one, from how far it went since the last frame otherwise.
class EngineSound final : public Behaviour {
 public:
  Ref<AudioSource> source;
  float idlePitch = 0.7f;
  float topPitch = 2.1f;
  // Units per second at which the engine reaches topPitch.
  float topSpeed = 25.0f;
  float idleVolume = 0.45f;
  float topVolume = 0.9f;

  float speed() const { return speed_; }
  void OnEnable() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  Vector3 last_;
  float speed_ = 0.0f;
  bool placed_ = false;
  float volumeScale_ = 1.0f;
  float sinceVolume_ = 0.0f;
};

// Adds an engine sound heard from the car: a child "Engine" with a spatial
// looped source of the library's engine loop (minDistance carrying it at full
// strength) and its EngineSound.
EngineSound* AddEngineSound(GameObject* car, float minDistance, float maxDistance);

struct CarModel {
  GameObject* model = nullptr;
  // The wheels, their own x axis the axle (what traffic turns them about).
  std::vector<GameObject*> wheels;
  // The roof gun and its muzzle (armed cars only).
  Transform* gun = nullptr;
  Transform* muzzle = nullptr;
  CarLights* lights = nullptr;
  EngineSound* engine = nullptr;
};

// A car under `car` (a child "Model"), facing +z, its wheels on the ground at
// the origin, within the traffic car's 2 × 1 × 4 body; CarLights and its
// engine's sound go on `car`.
CarModel BuildCarModel(GameObject* car, const CarStyle& style);

}  // namespace ironshift
