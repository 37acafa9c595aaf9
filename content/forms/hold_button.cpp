#include "content/forms/hold_button.h"

namespace ironshift {

void HoldButton::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) Set(true);
}

void HoldButton::OnPointerUp(const PointerEventData&) { Set(false); }

// A panel hidden under a finger must not leave its action running.
void HoldButton::OnDisable() { Set(false); }

void HoldButton::Set(bool on) {
  if (held_ == on) return;
  held_ = on;
  onHold.Invoke(this, "onHold", on);
}

}  // namespace ironshift
