#pragma once

// Internal to the animation module.

#include "engine/animation/animation_clip.h"

namespace ironshift {

class GameObject;

namespace animation_detail {
// Runs the event's operation, with its parameter, on every behaviour of the
// object that lists it in Describe. An object with none ignores the event.
void SendAnimationEvent(GameObject& target, const AnimationEvent& event);
}  // namespace animation_detail

}  // namespace ironshift
