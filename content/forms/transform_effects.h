#pragma once

#include <memory>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/game_object.h"

namespace ironshift {

// Restarts the effect's sparks and its whoosh each time the effect object is shown.
class TransformBurst : public Behaviour {
 public:
  void OnEnable() override;
  // The clip's event as the plates lock into the new form.
  void Clank();
  void Describe(Describer& d) override;
};

// A transformation effect: a burst of armour plates, sparks and light at the
// form's place, with a whoosh and its own camera ("EffectCamera", drawn over
// the gameplay cameras) that frames it while it plays. Its animator plays whichever of the two controllers the level
// manager gives it; each runs 2.5 s and ends with the plates folded into the
// new form's outline.
struct TransformEffect {
  GameObject* object = nullptr;
  Animator* animator = nullptr;
  // forward: from the robot into the other form; back: into the robot again.
  std::shared_ptr<AnimatorController> forward;
  std::shared_ptr<AnimatorController> back;
};

// The robot-to-dragon effect (forward is transAnim2, back is transAnim1),
// built inactive.
TransformEffect BuildDragonTransformer();

// The robot-to-car effect (forward is transAnim3, back is transAnim4), built
// inactive.
TransformEffect BuildCarTransformer();

}  // namespace ironshift
