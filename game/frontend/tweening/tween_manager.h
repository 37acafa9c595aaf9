#pragma once

#include "engine/core/game_object.h"
#include "engine/tween/ease.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

// Animates a UI element each time it is shown: a slide along its anchored
// position, a scale pop followed by a shake, fades of it and its children,
// and the click sound when the slide lands. Everything but the shake runs in
// real time, so a panel shown over a paused game still comes in.
class TweenManager : public Behaviour {
 public:
  bool isScale = false;
  bool isScaleLoop = false;
  float startScale = 2.0f;
  float endScale = 1.0f;
  float delayDuration = 0.0f;
  bool isPosition = true;
  bool isLoopable = false;
  bool isSound = false;
  bool isX = false;
  float positionDelay = 0.0f;
  float startX = 0.0f;
  float endX = 0.0f;
  bool isY = true;
  float startY = 0.0f;
  float endY = 0.0f;
  bool isShake = false;
  float strength = 0.0f;
  float shakeDuration = 0.0f;
  bool isFade = false;
  bool isChild = true;
  bool isLoop = false;
  float fadeDelay = 0.0f;
  LoopType fadeLoopType = LoopType::Yoyo;
  float startFadeVal = 1.0f;
  float endFadeVal = 0.0f;
  float duration = 1.0f;
  Ease ease = Ease::Linear;

  void OnEnable() override;
  void Describe(Describer& d) override;

 private:
  void Shake();
  Ref<RectTransform> rect;
};

// Moves a 3D object into place along its local position, and scales it up to
// 1, each time it is enabled; in scaled time.
class TweenManager3D : public Behaviour {
 public:
  bool isScale = false;
  float startScale = 2.0f;
  bool isPosition = true;
  bool isX = false;
  float startX = 0.0f;
  float endX = 0.0f;
  bool isY = true;
  float startY = 0.0f;
  float endY = 0.0f;
  bool isZ = true;
  float startZ = 0.0f;
  float endZ = 0.0f;
  float duration = 1.0f;
  Ease ease = Ease::Linear;

  void OnEnable() override;
  void Describe(Describer& d) override;

 private:
  Ref<Transform> rect;
};

}  // namespace ironshift
