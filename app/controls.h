#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector2.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// What an on-screen control is, as a player tells it: a stick, a swipe zone,
// a button that holds an input, a button that does something once, one that
// does something while held, a switch.
enum class ControlKind { Joystick, LookPad, InputButton, ClickButton, HoldButton, Toggle };

// One control of the loaded scene's UI, learned from what it is and shows:
// the input names it feeds, the operations its press reaches, the words on
// it, and where a finger goes to press it.
struct Control {
  ControlKind kind = ControlKind::ClickButton;
  Ref<PointerTarget> target;
  // Axis names (stick, pad) or button names of the touch-input package it holds.
  std::vector<std::string> inputs;
  // Operations its click or its hold runs, by their names.
  std::vector<std::string> operations;
  // Its words, as shown (the first text on it or under it).
  std::string label;
  // Its middle in screen pixels (y up), and half its smaller side.
  Vector2 centre;
  float radius = 0.0f;
  // A finger on its middle would press it now: shown, enabled, interactable
  // and not covered.
  bool pressable = false;

  bool Feeds(std::string_view input) const;
  bool Reaches(std::string_view operation) const;
};

// Every control on the loaded scene's active objects, in hierarchy order (on
// inactive ones too when asked); disabled ones are not pressable.
std::vector<Control> LearnControls(bool includeHidden = false);

// Whether a finger at the control's middle reaches it now (see pressable).
// Lays the UI out first.
bool PressableNow(const PointerTarget* target);

}  // namespace ironshift
