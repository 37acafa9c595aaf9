#pragma once

#include <optional>
#include <string_view>

#include "engine/core/describe.h"

namespace ironshift {

// Keyboard keys and the mouse buttons as keys. Escape doubles as the device
// back key.
IRONSHIFT_ENUM(KeyCode, None, Backspace, Tab, Return, Escape, Space, Alpha0, Alpha1, Alpha2, Alpha3, Alpha4,
               Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T,
               U, V, W, X, Y, Z, UpArrow, DownArrow, LeftArrow, RightArrow, LeftShift, RightShift, LeftControl,
               RightControl, LeftAlt, RightAlt, Insert, Delete, Home, End, PageUp, PageDown, F1, F2, F3, F4, F5, F6,
               F7, F8, F9, F10, F11, F12, Minus, Equals, Comma, Period, Slash, Mouse0, Mouse1, Mouse2);

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Mouse2) + 1;

IRONSHIFT_ENUM(MouseAxis, None, X, Y, ScrollWheel);

// A game controller's analog inputs; sticks read -1..1 with y up, triggers 0..1.
IRONSHIFT_ENUM(GamepadAxis, None, LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger);
inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::RightTrigger) + 1;

// Face buttons by position: South is the bottom one.
IRONSHIFT_ENUM(GamepadButton, None, South, East, West, North, LeftShoulder, RightShoulder, Back, Start,
               LeftStick, RightStick, DpadUp, DpadDown, DpadLeft, DpadRight);
inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::DpadRight) + 1;

std::string_view KeyCodeName(KeyCode key);
// Accepts the enumeration names in any case and with spaces ("Left Shift",
// "leftshift"), a single digit or letter ("1", "a"), and "back" for Escape.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace ironshift
