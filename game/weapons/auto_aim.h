#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphic.h"

namespace ironshift {

class AutoAim;
class SetCrossHair;

// On every enemy that can be aimed at: joins the scene's auto-aim list while it
// is on screen and near the player, and leaves it otherwise.
class SetAutoAim : public Behaviour {
 public:
  float Distance = 0.0f;
  float minDis = 30.0f;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  void Describe(Describer& d) override;

 private:
  // The player form active on the first frame; not followed across form switches.
  Ref<Transform> target;
  bool isadd = false;
  Ref<AutoAim> autoAim;
};

// Picks the nearest listed enemy as the target and draws the marker over it.
class AutoAim : public Behaviour {
 public:
  std::vector<Ref<SetAutoAim>> EnemiesList;
  Ref<GameObject> ObjectEnemy;
  static inline bool isAimset = false;
  Ref<SetCrossHair> sch;
  Ref<GameObject> crossHair;
  static inline Ref<AutoAim> instance;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Only these moments choose the target: while the list stays the same, the
  // target stays too, even if another listed enemy comes nearer.
  void Checkmindistance();

  void Describe(Describer& d) override;
};

// Colours the centre cross-hair while the view's ray rests on a soldier.
class SetCrossHair : public Behaviour {
 public:
  static constexpr float kRayLength = 200.0f;

  Ref<Image> Crosshair;
  Color simplecolor = Color::white();
  Color onEnemycolor = Color(1.0f, 0.1f, 0.1f, 1.0f);
  // What the ray sees: the scene leaves out the player's own layers, so a ray
  // from a camera behind the robot does not stop on the robot.
  int32_t rayLayers = Physics::DefaultRaycastLayers;

  void Update() override;

  void Describe(Describer& d) override;

 private:
  RaycastHit Hit;
};

}  // namespace ironshift
