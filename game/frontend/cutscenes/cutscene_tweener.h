#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace ironshift {

class TweenManager;

// One shot of a camera fly-through: from one placed transform to another.
struct TransitionTween {
  Ref<Transform> startingTransform;
  Ref<Transform> endingTransform;
  float tweenDuration = 3.0f;

  void Describe(Describer& d);
};

// Flies a camera through its shots in order, for as long as it is enabled:
// each shot moves and turns the camera from its start to its end; between
// shots the fader covers the screen (its TweenManager brings it in), the camera
// jumps to the next shot's start after one second of real time and the fader
// fades away again. Enabling it again starts over at shot 0.
class CutsceneTweener : public Behaviour {
 public:
  static constexpr float kHoldBetweenShots = 1.0f;

  Ref<Transform> cameraObject;
  std::vector<TransitionTween> CameraTransform;
  Ref<Image> fader;
  Ref<TweenManager> faderTweenManager;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  void PlaceAtStart();
  void ChangeCamera();
  Coroutine NextCamera();

  int32_t index = 0;
};

}  // namespace ironshift
