/*
 * Feeds touches on screen controls into the virtual axes and buttons of Input. The stick follows
 * one pointer at a time and passes its value through Apply, which moves the knob and writes both
 * axes together. The pad keeps no state and forwards each drag's delta. Stick and button reset
 * their input on enable and disable, so a control hidden while held does not leave it stuck.
 */
#include "engine/ui/touch_controls.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

void TouchJoystick::OnEnable() { Apply({}); }
void TouchJoystick::OnDisable() {
  // Forgetting the pointer makes later drags of the same finger fail the id check until a new
  // press.
  pointer_ = -2;
  Apply({});
}

float TouchJoystick::Radius() const {
  if (radius > 0.0f) return radius;
  const auto* rt = ComponentCast<RectTransform>(transform());
  return rt ? rt->rect().width * 0.5f : 1.0f;
}

void TouchJoystick::Apply(Vector2 v) {
  value_ = v;
  if (RectTransform* k = knob.get()) k->SetAnchoredPosition(v * Radius());
  if (!Engine::Exists()) return;
  Input::Virtual().SetAxis(horizontalAxis, v.x);
  Input::Virtual().SetAxis(verticalAxis, v.y);
}

void TouchJoystick::OnPointerDown(const PointerEventData& e) {
  // The latest press takes over the stick; the earlier finger's drags and release are then
  // ignored.
  pointer_ = e.pointerId;
  OnDrag(e);
}

void TouchJoystick::OnDrag(const PointerEventData& e) {
  if (e.pointerId != pointer_) return;
  const auto* rt = ComponentCast<RectTransform>(transform());
  if (!rt) return;
  const float r = Radius();
  // A rectangle of zero width gives radius 0, which must not reach the division below.
  if (r <= 0.0f) return;
  // Clamps the length, not each axis. With r = 100, an offset of (30, 40) gives (0.3, 0.4) and
  // (150, 0) gives (1, 0).
  const Vector2 offset = Vector2::ClampMagnitude(e.canvasPosition - rt->CanvasCenter(), r);
  Apply(offset / r);
}

void TouchJoystick::OnPointerUp(const PointerEventData& e) {
  if (e.pointerId != pointer_) return;
  pointer_ = -2;
  Apply({});
}

void TouchJoystick::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("horizontalAxis", horizontalAxis);
  d.Field("verticalAxis", verticalAxis);
  d.Field("radius", radius);
  d.Field("knob", knob);
  d.Property<Vector2>("value", [this] { return value_; });
}

void TouchPad::OnDrag(const PointerEventData& e) {
  Input::Virtual().AddAxisDelta(horizontalAxis, e.delta.x * sensitivity);
  Input::Virtual().AddAxisDelta(verticalAxis, e.delta.y * sensitivity);
}

void TouchPad::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("horizontalAxis", horizontalAxis);
  d.Field("verticalAxis", verticalAxis);
  d.Field("sensitivity", sensitivity);
}

void TouchButton::Set(bool held) {
  if (!Engine::Exists()) return;
  Input::Virtual().SetButton(buttonName, held);
  if (!alsoButtonName.empty()) Input::Virtual().SetButton(alsoButtonName, held);
}

void TouchButton::OnEnable() { Set(false); }
void TouchButton::OnDisable() {
  // A stale count would keep OnPointerUp from releasing the button after it is enabled again.
  pressCount = 0;
  Set(false);
}
void TouchButton::OnPointerDown(const PointerEventData&) { Set(true); }
void TouchButton::OnPointerUp(const PointerEventData&) {
  // Relies on pressCount still including the finger being lifted: at 2, another finger remains and
  // the button stays held.
  if (pressCount <= 1) Set(false);
}

void TouchButton::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("buttonName", buttonName);
  d.Field("alsoButtonName", alsoButtonName);
  d.Property<int>("pressCount", [this] { return pressCount; });
}

}  // namespace ironshift
