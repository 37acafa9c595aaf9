#pragma once

#include "engine/core/game_object.h"

namespace ironshift {

// On a form whose camera is its own object (on the camera rig, so a switch
// can move and show it while the form is away): the camera still goes off
// whenever the form is put away for good or for a while (the mech takes its
// place, the level ends, a switch plays its effect under its own camera) and
// comes back with it.
class FormCamera : public Behaviour {
 public:
  Ref<GameObject> view;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;
};

}  // namespace ironshift
