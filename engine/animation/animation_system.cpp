/*
 * Runs the animation stage, animators first and then legacy animations, each in a guarded call,
 * and delivers clip events to an object's behaviours. The lists hold plain pointers that Add and
 * Remove keep up to date, and the destructor clears the back pointers. While the stage walks the
 * lists, a removal blanks its slot, and the blanks are swept out at the end.
 */
#include "engine/animation/animation_system.h"

#include <algorithm>

#include "engine/animation/animation.h"
#include "engine/animation/animation_events.h"
#include "engine/animation/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace ironshift {

AnimatorSystem::~AnimatorSystem() {
  // Animators outlive the system when the engine shuts down; let them forget it.
  for (Animator* a : animators_)
    if (a) a->system_ = nullptr;
  for (Animation* a : animations_)
    if (a) a->system_ = nullptr;
}

void AnimatorSystem::Add(Animator* animator) {
  animators_.push_back(animator);
  ++animatorCount_;
}

void AnimatorSystem::Remove(Animator* animator) {
  auto it = std::find(animators_.begin(), animators_.end(), animator);
  if (it == animators_.end()) return;
  // The count drops at once, while a blanked slot stays in the list until the stage ends.
  --animatorCount_;
  // While the stage walks the list, a slot is emptied rather than removed.
  if (animating_)
    *it = nullptr;
  else
    animators_.erase(it);
}

void AnimatorSystem::Add(Animation* animation) { animations_.push_back(animation); }

void AnimatorSystem::Remove(Animation* animation) {
  auto it = std::find(animations_.begin(), animations_.end(), animation);
  if (it == animations_.end()) return;
  if (animating_)
    *it = nullptr;
  else
    animations_.erase(it);
}

void AnimatorSystem::OnAnimate(float deltaTime) {
  animating_ = true;
  // Those enabled during the stage start next frame.
  const std::size_t animatorCount = animators_.size();
  // Walked by index, since an Add during the walk can move the vector's storage.
  for (std::size_t i = 0; i < animatorCount; ++i) {
    Animator* a = animators_[i];
    if (!a) continue;
    const float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : deltaTime;
    Engine::Guard(a, "animation", [&] { a->Update(dt); });
  }
  const std::size_t animationCount = animations_.size();
  for (std::size_t i = 0; i < animationCount; ++i) {
    Animation* a = animations_[i];
    if (!a) continue;
    Engine::Guard(a, "animation", [&] { a->Advance(deltaTime); });
  }
  animating_ = false;
  std::erase(animators_, nullptr);
  std::erase(animations_, nullptr);
}

namespace animation_detail {

void SendAnimationEvent(GameObject& target, const AnimationEvent& event) {
  // A handler may add or remove components; take the list as it stands.
  std::vector<Ref<Behaviour>> receivers;
  for (const auto& c : target.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) receivers.emplace_back(b);
  for (const Ref<Behaviour>& ref : receivers) {
    Behaviour* b = ref.get();
    // An earlier handler may have removed this receiver.
    if (!b) continue;
    MemberFinder finder(event.functionName);
    finder.Visit(*b);
    const OperationRef* op = finder.operation();
    if (!op) continue;
    Engine::Guard(b, "animation event", [&] {
      std::string error;
      // An operation that takes nothing is given an empty value, whatever parameter the event
      // carries. A failed call is logged and the next receiver still gets its turn.
      if (!op->invoke(op->arg == ArgKind::None ? Value() : event.parameter, error))
        Log::ErrorF("animation event '", event.functionName, "' on ", b->DebugName(), ": ", error);
    });
  }
}

}  // namespace animation_detail

}  // namespace ironshift
