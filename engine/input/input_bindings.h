#pragma once

#include <string>
#include <vector>

#include "engine/core/describe.h"
#include "engine/core/value.h"
#include "engine/input/key_code.h"

namespace ironshift {

// One named axis and every device that feeds it. Keys are smoothed towards
// their target by sensitivity and back to rest by gravity (units a second);
// analog sources are read as they are.
struct AxisBinding {
  std::string name;
  KeyCode positiveKey = KeyCode::None;
  KeyCode negativeKey = KeyCode::None;
  KeyCode altPositiveKey = KeyCode::None;
  KeyCode altNegativeKey = KeyCode::None;
  float sensitivity = 3.0f;
  float gravity = 3.0f;
  // Jumps to rest first when the pressed direction flips.
  bool snap = true;
  MouseAxis mouseAxis = MouseAxis::None;
  // Pointer pixels (or wheel steps) to axis units.
  float mouseSensitivity = 0.1f;
  // Mouse motion counts only while a mouse button is held or the cursor is locked.
  bool mouseNeedsButtonOrLock = true;
  GamepadAxis gamepadAxis = GamepadAxis::None;
  float gamepadDeadZone = 0.19f;
  bool invert = false;

  void Describe(Describer& d);
};

// One named button and every device that holds it.
struct ButtonBinding {
  std::string name;
  KeyCode key = KeyCode::None;
  KeyCode altKey = KeyCode::None;
  // 0 left, 1 right, 2 middle; -1 none.
  int mouseButton = -1;
  GamepadButton gamepadButton = GamepadButton::None;
  // A trigger held past half way counts as the button.
  GamepadAxis gamepadTrigger = GamepadAxis::None;

  void Describe(Describer& d);
};

// The whole mapping from devices to names. Plain data, so a settings screen
// can change it and the game can save it as JSON.
struct InputBindings {
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;

  // W A S D and the arrows for the stick, mouse motion for the look axes, the
  // wheel for scrolling, and the game's buttons on keys, mouse and controller.
  static InputBindings Defaults();

  const AxisBinding* FindAxis(std::string_view name) const;
  const ButtonBinding* FindButton(std::string_view name) const;

  Value ToValue() const;
  std::string ToJson() const { return ToValue().ToJson(); }
  // Replaces out only when the whole text is valid; error names what is not.
  static bool FromValue(const Value& value, InputBindings& out, std::string& error);
  static bool FromJson(std::string_view text, InputBindings& out, std::string& error);
};

}  // namespace ironshift
