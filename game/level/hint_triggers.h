#pragma once

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"

namespace ironshift {

// Shows a hint for 3 seconds each time the player runs into the volume.
class SlowDownTriger : public Behaviour {
 public:
  Ref<GameObject> slowdownText;

  void OnTriggerEnter(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  Coroutine Flash();
};

class TiltHelp : public Behaviour {
 public:
  Ref<GameObject> tiltHelp;

  void OnTriggerEnter(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  Coroutine Flash();
};

// Swaps the city for the airport when the player enters; there is no way back.
class EnvironmentSwitch : public Behaviour {
 public:
  Ref<GameObject> city;
  Ref<GameObject> Airport;

  void OnTriggerEnter(Collider* other) override;
  void Describe(Describer& d) override;
};

// Designer data on trigger volumes; the game does nothing with it.
class PlayerTrigger : public Behaviour {
 public:
  float damageValue = 0.0f;
  bool once = false;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
