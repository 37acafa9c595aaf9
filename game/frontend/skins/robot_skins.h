#pragma once

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace ironshift {

// In the gameplay scene, dresses a form in the robot chosen for play
// ("selectedRat", robot 1 when unset or not one of the robots): on the first
// frame every renderer in Smr wears entry N - 1 of SparrowMaterials. The forms
// are built of rigid parts rather than one skinned mesh, so Smr lists each
// part that wears the skin.
class RobotSkins : public Behaviour {
 public:
  std::vector<std::shared_ptr<Material>> SparrowMaterials;
  std::vector<Ref<Renderer>> Smr;

  void Start() override;
  void Describe(Describer& d) override;
};

// The same for the robot's own parts, from robotMaterials.
class RatTexturesHandler : public Behaviour {
 public:
  std::vector<std::shared_ptr<Material>> robotMaterials;
  std::vector<Ref<Renderer>> Smr;

  void Start() override;
  void Describe(Describer& d) override;
};

// On a transformation effect: each time it is shown, shows entry N - 1 of
// explosion, the chosen robot's own part of the effect; the others are left
// as they are.
class TransFormationTextures : public Behaviour {
 public:
  std::vector<Ref<GameObject>> explosion;

  void OnEnable() override;
  void Describe(Describer& d) override;
};

}  // namespace ironshift
