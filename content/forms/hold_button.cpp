#include "content/forms/hold_button.h"

#include "engine/core/describe.h"
#include "engine/input/input.h"

namespace ironshift {

void HoldButton::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) Set(true);
}

void HoldButton::OnPointerUp(const PointerEventData&) { Set(false); }

// A panel hidden under a finger must not leave its action running.
void HoldButton::OnDisable() { Set(false); }

void HoldButton::Describe(Describer& d) {
  Selectable::Describe(d);
  d.Field("inputButton", inputButton);
  d.Property<bool>("held", [this] { return held_; });
}

void HoldButton::Set(bool on) {
  if (held_ == on) return;
  held_ = on;
  if (!inputButton.empty()) Input::Virtual().SetButton(inputButton, on);
  onHold.Invoke(this, "onHold", on);
}

}  // namespace ironshift
