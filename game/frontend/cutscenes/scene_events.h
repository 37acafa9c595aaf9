#pragma once

#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace ironshift {

// A short scripted moment, run each time its object is enabled (waits in
// scaled time): the controls (and the other groups listed with them) go away;
// delay2 s later object_off shows; delay s after that it gives way to
// object_on; hold s later the controls come back, all on the same frame.
// Either object may be left empty.
class cutscene_handler : public Behaviour {
 public:
  Ref<GameObject> object_off;
  Ref<GameObject> object_on;
  Ref<GameObject> controls;
  // Groups that go and come back with the controls (the form switches).
  std::vector<Ref<GameObject>> alsoHidden;
  float delay = 0.0f;
  float delay2 = 0.0f;
  float hold = 3.0f;

  void OnEnable() override;
  void Describe(Describer& d) override;

 private:
  Coroutine Play();
};

// Shows trans timeWait s (scaled) after its object is enabled.
class cutScene_handler : public Behaviour {
 public:
  Ref<GameObject> trans;
  float timeWait = 0.0f;

  void OnEnable() override;
  void Describe(Describer& d) override;

 private:
  Coroutine Play();
};

// Brings the enemy helicopter in 5 s (scaled) after its first frame: the
// helicopter's first child is put at this object's place, the helicopter
// shows, the switch to the car gives way to the one to the helicopter, and
// this object goes away.
class AfterAnimation : public Behaviour {
 public:
  static constexpr float kDelay = 5.0f;

  Ref<GameObject> TransformToHeliButton;
  Ref<GameObject> TransformToCarButton;
  Ref<GameObject> EnemyHeli;

  void Start() override;
  void Describe(Describer& d) override;

 private:
  Coroutine BringIn();
};

// A trigger volume that hides the form-switch button while the player
// (a collider whose object is tagged "Player") is inside it.
class detector : public Behaviour {
 public:
  Ref<GameObject> transform_button;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;
};

// Mirrors its own object's visibility onto cat_Attack.
class control_enabler : public Behaviour {
 public:
  Ref<GameObject> cat_Attack;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;
};

// Ours: holds scripted moments back until play begins. Shows its objects the
// first frame the panel it waits for (the level's instructions) is closed.
class ShowWhenClosed : public Behaviour {
 public:
  Ref<GameObject> panel;
  std::vector<Ref<GameObject>> show;

  void Update() override;
  void Describe(Describer& d) override;
};

}  // namespace ironshift
