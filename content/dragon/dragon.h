#pragma once

#include <memory>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/vector3.h"
#include "game/creatures/deer_controllers.h"

namespace ironshift {

// The dragon form at position, tagged "Player", with its follow-camera rig
// built beside it (a root named "DragonCamera": holder, pivot, arm, main
// camera) and wired as its camHolder. Returns the dragon's root; the rig is
// DeerControllers::camHolder's object.
GameObject* BuildDragon(Scene& scene, Vector3 position);

// The follow-camera rig alone: the holder carries CameraManagerAnim with the
// states "Normal", "Flying" and "Close".
GameObject* BuildDragonCamera(Scene& scene, Vector3 position);

// The dragon's sounds from its clips' events: its wings' beats in flight, its
// heavy tread, the swish of a bite or a claw.
class DragonSounds final : public Behaviour {
 public:
  Ref<AudioSource> source;

  void WingBeat();
  void FootStep(int foot);
  void Swipe();
  void Describe(Describer& d) override;
};

// The controller leaves the animator's "onAir" as it was at take-off while
// the dragon flies; this holds it up in flight, so the dragon hovers with its
// wings beating rather than walking on the air.
class DragonWings final : public Behaviour {
 public:
  Ref<DeerControllers> deer;
  Ref<Animator> animator;

  void Update() override;
  void Describe(Describer& d) override;
};

// Walk and run on "vertical" and "horizontal", a hover and a glide while
// "onAir", the attacks, creep, jump and death on their triggers. Shared.
std::shared_ptr<AnimatorController> DragonAnimatorController();

}  // namespace ironshift
