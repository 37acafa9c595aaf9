#pragma once

#include <array>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// On a foot's trigger: each time it meets ground tagged "Tarren", "Road",
// "Street" or "Grass", restarts the footstep sound on its own object (the
// audio source plays on enable).
class MyFootsteps : public Behaviour {
 public:
  static constexpr std::array<std::string_view, 4> kGround{"Tarren", "Road", "Street", "Grass"};

  void OnTriggerEnter(Collider* other) override;
};

// Carries an object: PickUpObjects plays the "PickUp" animation and 2.5 s
// later the object follows pickUpPoint. Story volumes the robot walks into
// fire the animator trigger of their own tag.
class PickUpObject : public Behaviour {
 public:
  static constexpr float kLiftDelay = 2.5f;
  static constexpr std::array<std::string_view, 9> kStoryTags{"PickUpBaby", "TablePickUp", "WakeUp",   "Talking", "MilkMaking",
                                                              "Cooking",    "HandOver",    "StepUp",   "TrayIdle"};

  Ref<Animator> anim;
  Ref<GameObject> pickUpPoint;
  Ref<GameObject> pickUpObject;
  bool pickUpCheck = false;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;
  void PickUpObjects();
  void Describe(Describer& d) override;

 private:
  Coroutine Lift();
};

// Shows the grab button while something tagged "PickUp" is in reach, and hides
// it when any collider leaves. With a carrier, the tagged object in reach
// becomes what the carrier picks up (unless it already carries one).
class ActivatePickUpButton : public Behaviour {
 public:
  Ref<Button> grab;
  Ref<PickUpObject> carrier;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;
};

// On an enemy's trigger volume: while something is inside, the form-switch
// button's animator runs (its pulse); it stops when something leaves, and
// every frame while the enemy soldier is dead.
class AnimateButton : public Behaviour {
 public:
  Ref<GameObject> transformationButton;
  // The enemy whose volume this is; its Patrol says whether it is dead.
  Ref<GameObject> enemy;

  void Update() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  void SetPulse(bool on);
};

}  // namespace ironshift
