#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "content/models/machines.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/packages/animal_ai.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/enemies/health.h"
#include "game/enemies/traffic_turrets.h"
#include "game/level/level_manager.h"
#include "engine/math/vector3.h"

namespace ironshift {

std::vector<std::vector<Vector3>> CityTrafficLoops();
std::vector<Vector3> CityTurretSpots();

// Where the enemies of the level go; the defaults suit the city's streets and
// an empty test scene alike.
struct EnemyLayout {
  // On the pavement at block corners, each watching two streets.
  std::vector<Vector3> turretSpots = CityTurretSpots();
  // Each loop's corners on street centre lines, in driving order; cars keep
  // to the right-hand lane. By default loops over every street of the city's
  // grid, so the streets carry traffic both ways.
  std::vector<std::vector<Vector3>> trafficLoops = CityTrafficLoops();
  // Cars along the kerbs, and people on the pavements (the city's by default).
  bool parkedCars = true;
  bool pedestrians = true;
  Vector3 spotPosition{0.0f, 0.0f, 150.0f};
};

// Shown in a soldier's place when it dies (its AfterDeath, under its body):
// the body plays its fall and lies where it fell for a while, no longer a
// soldier (no tag, no hit volume, no agent, no aim mark), then sinks away.
class SoldierFall final : public Behaviour {
 public:
  float lieSeconds = 5.0f;

  void OnEnable() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  Ref<Transform> body_;
  float left_ = 0.0f;
  bool fallen_ = false;
};

// What a turret's behaviours do, shown on its model: each round fired kicks
// a barrel back; its destruction is a blast that throws the loose parts apart.
class TurretDressing final : public Behaviour {
 public:
  Ref<ShootingSystem> shooting;
  Ref<TurretHealth> health;
  Ref<TurretRecoil> recoil;
  Ref<GameObject> blast;
  Ref<Transform> head;
  // The outward and upward shove on each loose part.
  float throwSpeed = 5.0f;

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  int32_t lastAmmo_ = 0;
  bool blown_ = false;
};

// A wreck falls and tumbles from where its machine died.
class WreckTumble final : public Behaviour {
 public:
  Vector3 velocity{0.0f, 2.0f, 0.0f};
  // Degrees a second about the wreck's own axes.
  Vector3 spin{40.0f, 90.0f, 25.0f};

  void Start() override;
  void Describe(Describer& d) override;
};

// Two cars that each stand for the other at a crossing would stand for good:
// a car that has stood a while with nothing before it but cars that stand as
// well goes on (of two, the one that stood first), and the others follow once
// the way is clear. A player in the way is always waited for.
class TrafficUnjam final : public Behaviour {
 public:
  float patience = 4.0f;

  float waited() const { return waited_; }
  void FixedUpdate() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  std::vector<Ref<Collider>> ahead_;
  float waited_ = 0.0f;
};

// A chime each time points land on the level's score.
class ScoreChime final : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<AudioSource> source;

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  int32_t last_ = 0;
};

// Keeps its object on the player form in play (the level manager's PlayerMain).
class FollowPlayerForm : public Behaviour {
 public:
  Ref<LevelManager> level;
  void Update() override;
  void Describe(Describer& d) override;
};

// The player's car wrecked (or the mech destroyed): it blows up once and its
// body turns burnt black while its wreck burns; put back on its wheels it
// wears its paint again.
class WreckLook : public Behaviour {
 public:
  Ref<HealthScript> health;
  // The mech's health, where the form has no HealthScript.
  Ref<PlayerHealth> playerHealth;
  Ref<GameObject> blast;
  // Switched on with the wreck, off again with the paint (the car's fire
  // comes with its HealthScript's destroyed objects instead).
  Ref<GameObject> fire;
  std::shared_ptr<Material> burnt;

  bool shown() const { return shown_; }
  void Update() override;
  void Describe(Describer& d) override;

 private:
  bool shown_ = false;
  std::vector<std::pair<Ref<Renderer>, std::vector<std::shared_ptr<Material>>>> paint_;
};

// Soldiers, traffic, turrets, the rescue markers and the objective spot of
// the gameplay scene (the HUD's radar and arrow show them). Called after the city, the level flow, the
// player forms and the weapons; hands the spawner its soldier templates.
void BuildEnemies(Scene& scene);
void BuildEnemies(Scene& scene, const EnemyLayout& layout);

}  // namespace ironshift
