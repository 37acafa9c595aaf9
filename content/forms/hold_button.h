#pragma once

#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ironshift {

// An on-screen button that reports being held: onHold runs with true when a
// finger goes down on it and with false when it lifts or the button is hidden.
class HoldButton : public Selectable {
 public:
  UiEvent<bool> onHold;
  // When set, holding the button also holds this button of the touch-input
  // package (the dragon's breath is the "Fire" its water cannon reads).
  std::string inputButton;

  bool held() const { return held_; }
  bool AnswersHeldFinger() const override { return true; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  void Set(bool on);
  bool held_ = false;
};

}  // namespace ironshift
