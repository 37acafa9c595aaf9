#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace ironshift {

class RectTransform;

// One pointer (a finger, or the mouse as pointer -1) as a UI element sees it.
struct PointerEventData {
  int pointerId = -1;
  Vector2 position;        // screen pixels, y up
  Vector2 delta;           // screen pixels since the last frame
  Vector2 canvasPosition;  // in the root canvas of the element receiving it
  Vector2 pressPosition;   // screen pixels where it went down
};

// A UI element that takes pointer events.
class PointerTarget : public Behaviour {
 public:
  virtual bool IsInteractable() const;
  // Whether a finger already on the screen presses this control when it
  // comes to take touches under the finger (a finger held through a change
  // of controls): true of controls that act while held (a held button, a
  // stick, a look pad), not of ones that act on a click.
  virtual bool AnswersHeldFinger() const { return false; }
  virtual void OnPointerDown(const PointerEventData& e) { (void)e; }
  virtual void OnPointerUp(const PointerEventData& e) { (void)e; }
  virtual void OnDrag(const PointerEventData& e) { (void)e; }
  // Down and up over this same element.
  virtual void OnPointerClick(const PointerEventData& e) { (void)e; }
  // Pointers pressing this element now.
  int pressCount = 0;
};

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;

  void Describe(Describer& d);
};

// An interactable control tinting its target graphic by state.
class Selectable : public PointerTarget {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // Its own flag and every UI group above it.
  bool IsInteractable() const override;
  Color CurrentTint() const;

  void Describe(Describer& d) override;
};

class Button : public Selectable {
 public:
  UiEvent<> onClick;

  // Runs the click listeners.
  void Press();
  void OnPointerClick(const PointerEventData& e) override;
  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom);

// A value between min and max, shown by stretching the fill rect and moved by
// dragging along the slider's rectangle.
class Slider : public Selectable {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  UiEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  float value() const { return value_; }
  float normalizedValue() const;
  // Each re-clamps the value (and tells the listeners when it moves).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);
  void SetValue(float v);
  void SetNormalizedValue(float t);
  void SetValueWithoutNotify(float v);

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void Describe(Describer& d) override;

  // Moves the fill and handle rects to the value.
  void UpdateVisuals();

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& e);

  float min_ = 0.0f;
  float max_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
};

// An on/off switch: a click flips it.
class Toggle : public Selectable {
 public:
  Ref<Graphic> graphic;  // shown while on
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEventData& e) override;
  void Describe(Describer& d) override;

 private:
  bool isOn_ = true;
};

}  // namespace ironshift
