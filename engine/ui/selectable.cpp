/*
 * Implements the controls that react to presses, drags and clicks, and the rule for when they may.
 * Interactability combines the component's enabled state, the state of its UI groups and, for a
 * Selectable, its own flag. Slider changes funnel through Set, which clamps, stores, moves the
 * visuals and then notifies; a pointer reaches it as a 0..1 fraction of the slider's length.
 * Toggle likewise stores its state before telling listeners, so they read the new value.
 */
#include "engine/ui/selectable.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

bool PointerTarget::IsInteractable() const {
  return isActiveAndEnabled() && GroupStateOf(this).interactable;
}

void ColorBlock::Describe(Describer& d) {
  d.Field("normalColor", normalColor);
  d.Field("highlightedColor", highlightedColor);
  d.Field("pressedColor", pressedColor);
  d.Field("disabledColor", disabledColor);
  d.Field("colorMultiplier", colorMultiplier);
}

bool Selectable::IsInteractable() const { return interactable && PointerTarget::IsInteractable(); }

Color Selectable::CurrentTint() const {
  // The order matters: a control disabled while pressed shows the disabled colour.
  const Color c = !IsInteractable() ? colors.disabledColor : pressCount > 0 ? colors.pressedColor : colors.normalColor;
  return c * colors.colorMultiplier;
}

void Selectable::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("interactable", interactable);
  d.Field("targetGraphic", targetGraphic);
  d.Field("colors", colors);
}

void Button::Press() {
  // Checked here rather than in OnPointerClick, so the described Press operation obeys it as well.
  if (!IsInteractable()) return;
  onClick.Invoke(this, "onClick");
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Describe(Describer& d) {
  Selectable::Describe(d);
  d.Field("onClick", onClick.persistentCalls);
  d.Operation("Press", &Button::Press);
}

float Slider::Clamped(float v) const {
  // Clamping cannot repair a NaN, so non-finite input falls back to min_, which SetMinValue keeps
  // finite.
  if (!std::isfinite(v)) v = min_;
  // Ordering the ends lets min_ exceed max_: a slider from 10 to 0 still clamps to 0..10.
  const float lo = std::fmin(min_, max_), hi = std::fmax(min_, max_);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // An empty range has no fraction to compute; returning 0 avoids dividing by zero.
  if (Mathf::Approximately(min_, max_)) return 0.0f;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::Set(float v, bool notify) {
  const float clamped = Clamped(v);
  // An unchanged value moves no visuals and tells no listener. This also ends the recursion when a
  // listener sets the same value again, since value_ is stored before the call.
  if (clamped == value_) return;
  value_ = clamped;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(this, "onValueChanged", value_);
}

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) return;
  min_ = v;
  // Passing the current value through Set again pulls it into the new range, and listeners hear of
  // it if that moved it.
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) return;
  max_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  Set(value_, true);
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
// Over 10..30, t = 0.25 gives 15. Whole-number rounding comes later in Clamped, so over 0..5, t =
// 0.5 gives 2.5 and then 3.
void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(min_, max_, Mathf::Clamp01(t))); }

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  if (RectTransform* fill = fillRect.get()) {
    Vector2 lo(0, 0), hi(1, 1);
    if (horizontal) {
      // At t = 0.3, LeftToRight fills anchors 0 to 0.3 and RightToLeft fills 0.7 to 1.
      if (reversed) lo.x = 1.0f - t; else hi.x = t;
    } else {
      if (reversed) lo.y = 1.0f - t; else hi.y = t;
    }
    fill->SetAnchors(lo, hi);
  }
  if (RectTransform* handle = handleRect.get()) {
    const float p = reversed ? 1.0f - t : t;
    Vector2 lo(0, 0), hi(1, 1);
    // Equal anchors along the slide axis make the handle's length there its own sizeDelta, while
    // across the axis it stretches with its parent.
    if (horizontal) lo.x = hi.x = p; else lo.y = hi.y = p;
    handle->SetAnchors(lo, hi);
  }
}

void Slider::SetFromPointer(const PointerEventData& e) {
  const auto* rt = ComponentCast<RectTransform>(transform());
  if (!rt) return;
  Vector2 c[4];
  rt->GetCanvasCorners(c);
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  // Corner 0 is bottom-left, 3 bottom-right and 1 top-left, so the axis follows a rotated slider.
  const Vector2 axis = horizontal ? c[3] - c[0] : c[1] - c[0];
  const float len2 = axis.sqrMagnitude();
  if (len2 <= 0.0f) return;
  // Projects the pointer on the axis; dividing by the squared length gives a fraction. From (100,
  // 50) to (300, 50), a pointer at (150, 60) gives 50 * 200 / 40000 = 0.25, whatever its height.
  float t = Mathf::Clamp01(Vector2::Dot(e.canvasPosition - c[0], axis) / len2);
  if (reversed) t = 1.0f - t;
  SetNormalizedValue(t);
}

// A press alone already moves the value to the pointer, before any drag.
void Slider::OnPointerDown(const PointerEventData& e) { SetFromPointer(e); }
void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

void Slider::Describe(Describer& d) {
  Selectable::Describe(d);
  d.Property("minValue", &Slider::minValue, &Slider::SetMinValue);
  d.Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
  d.Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers);
  d.Property("value", &Slider::value, &Slider::SetValue);
  d.Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue);
  d.Field("fillRect", fillRect);
  d.Field("handleRect", handleRect);
  d.Field("direction", direction);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  // Runs even when the state is unchanged, so this call can bring the graphic back in line with
  // isOn_; SetIsOn returns early in that case.
  if (Graphic* g = graphic.get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(this, "onValueChanged", isOn_);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Describe(Describer& d) {
  Selectable::Describe(d);
  d.Property("isOn", &Toggle::isOn, &Toggle::SetIsOn);
  d.Field("graphic", graphic);
}

}  // namespace ironshift
