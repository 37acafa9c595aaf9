#pragma once

#include <functional>
#include <vector>

#include "engine/core/engine.h"

namespace ironshift {

class Animator;
class Animation;
class GameObject;

// The animation stage of the frame: advances every enabled animator and
// legacy animation, in the order they were enabled. Added to the engine by the
// first one enabled.
class AnimatorSystem : public EngineSystem {
 public:
  ~AnimatorSystem() override;

  static AnimatorSystem& Get() { return Engine::Current().GetOrAddSystem<AnimatorSystem>(); }

  void OnAnimate(float deltaTime) override;

  // Whether an object is seen by a camera, for the culling modes. The
  // renderer installs one; without it everything counts as seen.
  std::function<bool(const GameObject&)> visibilityTest;

  void Add(Animator* animator);
  void Remove(Animator* animator);
  void Add(Animation* animation);
  void Remove(Animation* animation);
  std::size_t animatorCount() const { return animatorCount_; }

 private:
  std::vector<Animator*> animators_;
  std::vector<Animation*> animations_;
  std::size_t animatorCount_ = 0;
  bool animating_ = false;
};

}  // namespace ironshift
