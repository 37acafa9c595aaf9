#pragma once

#include <memory>

#include "content/models/humanoid.h"
#include "engine/animation/animation_clip.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"

namespace ironshift {

// A city dweller on the shared humanoid skeleton: shirt, trousers, shoes,
// skin and hair, in few parts (people on the pavements are many and matter
// little).
struct CivilianLook {
  Color shirt{0.3f, 0.45f, 0.7f, 1.0f};
  Color trousers{0.2f, 0.2f, 0.24f, 1.0f};
  Color skin{0.78f, 0.58f, 0.45f, 1.0f};
  Color hair{0.15f, 0.1f, 0.07f, 1.0f};
};

// The index-th person's look: clothes, skin and hair by turns.
CivilianLook CivilianLookFor(int index);

// Builds the person under `person` (the object that carries its animator) as
// a child "Model", facing +z, its feet at the origin.
HumanoidBones BuildCivilianModel(GameObject* person, const CivilianLook& look);

// "Idle" (standing, weight shifting), "Walk" (an easy stroll), "Run" (fleeing,
// arms pumping) and "Cower" (crouched, arms over the head).
struct CivilianClips {
  std::shared_ptr<AnimationClip> idle, walk, run, cower;
};
const CivilianClips& GetCivilianClips();

}  // namespace ironshift
