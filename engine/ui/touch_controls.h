#pragma once

#include <string>

#include "engine/math/vector2.h"
#include "engine/ui/selectable.h"

namespace ironshift {

class RectTransform;

// An on-screen stick: a finger dragging from the centre gives -1..1 on two
// axes from the knob's offset, up to radius canvas units.
class TouchJoystick : public PointerTarget {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  // 0 uses half the rectangle's width.
  float radius = 0.0f;
  Ref<RectTransform> knob;

  Vector2 value() const { return value_; }
  bool AnswersHeldFinger() const override { return true; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void Describe(Describer& d) override;

 private:
  void Apply(Vector2 v);
  float Radius() const;
  int pointer_ = -2;
  Vector2 value_;
};

// A look zone: a finger swiping over it gives per-frame deltas on two axes.
class TouchPad : public PointerTarget {
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  // Axis units per screen pixel of swipe.
  float sensitivity = 0.1f;

  bool AnswersHeldFinger() const override { return true; }

  void OnDrag(const PointerEventData& e) override;
  void Describe(Describer& d) override;
};

// A button of the touch-input package held while a finger is on it.
class TouchButton : public PointerTarget {
 public:
  std::string buttonName = "Fire";
  // Held together with buttonName when set: one key on screen for two names.
  std::string alsoButtonName;

  bool AnswersHeldFinger() const override { return true; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void Describe(Describer& d) override;

 private:
  void Set(bool held);
};

}  // namespace ironshift
