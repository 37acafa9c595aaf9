#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace ironshift {

// Shows a special attack's effects at the moments its clip's events name, and
// opens the attack's damage window: the sphere collider on this object.
class Vexa_EffectEvent : public Behaviour {
 public:
  static constexpr float kDamageWindowSeconds = 0.5f;
  static constexpr float kFlyingEffectRise = 0.2f;

  Ref<GameObject> CharacterEffect;
  Ref<Transform> CharacterAttachPoint;
  Ref<GameObject> CharacterEffect2;
  Ref<Transform> CharacterAttachPoint2;
  Ref<GameObject> Effect;
  Ref<Transform> AttachPoint;
  Ref<GameObject> AdditionalEffect;
  Ref<Transform> AdditionalEffectAttachPoint;
  Ref<GameObject> FlyingEffectTemplate;
  Ref<GameObject> Sprint;
  // The attack's damage volume. Empty: the sphere collider on this object.
  // A character whose own object must not carry it (its body's layer meets
  // the water and the pick-ups) names one on an object and layer of its own.
  Ref<SphereCollider> damageWindow;

  void OnEnable() override;

  void ActivateEffect();
  void ActivateFlyingEffect();
  void ActivateAdditionalEffect();
  void ActivateCharacterEffect();
  void ActivateCharacterEffect2();

  void Describe(Describer& d) override;

 private:
  SphereCollider* Window() const;
  // Real time, so a window opened just before the pause still closes.
  Coroutine CloseDamageWindow();
};

// On a damage window (a trigger sphere switched on for a moment): each
// soldier or traffic car whose hit volume is inside while it is open is hurt
// once per opening.
class WindowDamage : public Behaviour {
 public:
  int32_t damage = 40;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  bool wasOpen_ = false;
  std::vector<Ref<Collider>> struck_;
};

// Spins a prop about its own axes.
class Rotator : public Behaviour {
 public:
  static constexpr Vector3 kDegreesPerSecond{15.0f, 30.0f, 45.0f};

  void Update() override;
};

// Sets one bool parameter of the animator when the state that carries it is left.
class ChangeBoolASB : public StateMachineBehaviour {
 public:
  std::string parameter;
  bool state = false;

  void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) override;
  void Describe(Describer& d) override;
  std::string className() const override { return "ChangeBoolASB"; }
};

// Hides its object a while after each time it is shown: an effect that an
// event switches on goes by itself, ready to be switched on again.
class TimedHide : public Behaviour {
 public:
  float lifetime = 1.0f;

  void OnEnable() override;
  void Describe(Describer& d) override;

 private:
  Coroutine HideLater();
};

// Removes its object a while after it appears: effects cloned at run time clean up after themselves.
class TimedDestroy : public Behaviour {
 public:
  float lifetime = 3.0f;

  void Start() override;
  void Describe(Describer& d) override;
};

// Removes its object at once when it falls below a height: a shot that leaves
// the world past its edge ends there instead of flying on beneath it.
class DestroyBelow : public Behaviour {
 public:
  float height = -20.0f;

  void Update() override;
  void Describe(Describer& d) override;
};

}  // namespace ironshift
