/*
 * Turns keys into their enumeration names and loosely typed names back into keys. Case, spaces,
 * underscores and hyphens don't matter, as input and enumeration names are folded alike before
 * comparing.
 */
#include "engine/input/key_code.h"

#include <cctype>
#include <string>

namespace ironshift {
namespace {

std::string Folded(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '_' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  const auto& names = EnumNamesOf(key);
  const auto i = static_cast<std::size_t>(key);
  return i < names.size() ? std::string_view(names[i]) : std::string_view("None");
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  const std::string folded = Folded(name);
  // Input made only of separators, such as "- _", also ends here.
  if (folded.empty()) return std::nullopt;
  if (folded.size() == 1) {
    const char c = folded[0];
    // "7" gives Alpha0 + 7, which is Alpha7; this needs the digits, and below the letters, to stay
    // consecutive in the enumeration.
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
  }
  if (folded == "back" || folded == "esc") return KeyCode::Escape;
  if (folded == "enter") return KeyCode::Return;
  if (folded == "shift") return KeyCode::LeftShift;
  if (folded == "up") return KeyCode::UpArrow;
  if (folded == "down") return KeyCode::DownArrow;
  if (folded == "left") return KeyCode::LeftArrow;
  if (folded == "right") return KeyCode::RightArrow;
  const auto& names = EnumNamesOf(KeyCode::None);
  // The index doubles as the key's value, so the enumeration must count up from 0 without gaps.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Folded(names[i]) == folded) return static_cast<KeyCode>(i);
  return std::nullopt;
}

}  // namespace ironshift
