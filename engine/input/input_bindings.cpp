/*
 * Supplies the stock mapping from devices to names, finds entries by name, and converts a mapping
 * to and from a Value tree for JSON. Loading runs from FromJson through FromValue to
 * ListFromValue, once per list, and stops at the first problem with a message. The result is built
 * in a local mapping and moved to the caller's only after both lists parse, so a failed load
 * leaves the caller's mapping as it was.
 */
#include "engine/input/input_bindings.h"

namespace ironshift {

void AxisBinding::Describe(Describer& d) {
  d.Field("name", name);
  d.Field("positiveKey", positiveKey);
  d.Field("negativeKey", negativeKey);
  d.Field("altPositiveKey", altPositiveKey);
  d.Field("altNegativeKey", altNegativeKey);
  d.Field("sensitivity", sensitivity);
  d.Field("gravity", gravity);
  d.Field("snap", snap);
  d.Field("mouseAxis", mouseAxis);
  d.Field("mouseSensitivity", mouseSensitivity);
  d.Field("mouseNeedsButtonOrLock", mouseNeedsButtonOrLock);
  d.Field("gamepadAxis", gamepadAxis);
  d.Field("gamepadDeadZone", gamepadDeadZone);
  d.Field("invert", invert);
}

void ButtonBinding::Describe(Describer& d) {
  d.Field("name", name);
  d.Field("key", key);
  d.Field("altKey", altKey);
  d.Field("mouseButton", mouseButton);
  d.Field("gamepadButton", gamepadButton);
  d.Field("gamepadTrigger", gamepadTrigger);
}

// Fields the helper lambdas don't set keep the struct's initial values, so Horizontal gets
// sensitivity 3 and dead zone 0.19.
InputBindings InputBindings::Defaults() {
  InputBindings b;
  auto keys = [](std::string name, KeyCode pos, KeyCode neg, KeyCode altPos, KeyCode altNeg, GamepadAxis pad) {
    AxisBinding a;
    a.name = std::move(name);
    a.positiveKey = pos;
    a.negativeKey = neg;
    a.altPositiveKey = altPos;
    a.altNegativeKey = altNeg;
    a.gamepadAxis = pad;
    return a;
  };
  b.axes.push_back(keys("Horizontal", KeyCode::D, KeyCode::A, KeyCode::RightArrow, KeyCode::LeftArrow,
                        GamepadAxis::LeftX));
  b.axes.push_back(keys("Vertical", KeyCode::W, KeyCode::S, KeyCode::UpArrow, KeyCode::DownArrow,
                        GamepadAxis::LeftY));
  auto mouse = [](std::string name, MouseAxis axis, GamepadAxis pad) {
    AxisBinding a;
    a.name = std::move(name);
    a.mouseAxis = axis;
    a.gamepadAxis = pad;
    return a;
  };
  b.axes.push_back(mouse("Mouse X", MouseAxis::X, GamepadAxis::RightX));
  b.axes.push_back(mouse("Mouse Y", MouseAxis::Y, GamepadAxis::RightY));
  AxisBinding wheel = mouse("Mouse ScrollWheel", MouseAxis::ScrollWheel, GamepadAxis::None);
  // The field starts out true, which would tie scrolling to a held mouse button or a locked
  // cursor.
  wheel.mouseNeedsButtonOrLock = false;
  b.axes.push_back(wheel);

  auto button = [](std::string name, KeyCode key, int mouseButton, GamepadButton pad,
                   GamepadAxis trigger = GamepadAxis::None) {
    ButtonBinding bb;
    bb.name = std::move(name);
    bb.key = key;
    bb.mouseButton = mouseButton;
    bb.gamepadButton = pad;
    bb.gamepadTrigger = trigger;
    return bb;
  };
  // Having no mouse button is -1 because 0 is the left button.
  b.buttons.push_back(button("Jump", KeyCode::Space, -1, GamepadButton::South));
  b.buttons.push_back(button("Fire", KeyCode::None, 0, GamepadButton::None, GamepadAxis::RightTrigger));
  b.buttons.push_back(button("Fire1", KeyCode::None, 1, GamepadButton::None, GamepadAxis::LeftTrigger));
  b.buttons.push_back(button("c", KeyCode::C, -1, GamepadButton::North));
  b.buttons.push_back(button("Walk", KeyCode::Q, -1, GamepadButton::LeftShoulder));
  b.buttons.push_back(button("Run", KeyCode::R, -1, GamepadButton::RightShoulder));
  b.buttons.push_back(button("Melee Attack", KeyCode::E, -1, GamepadButton::West));
  return b;
}

// Exact, case-sensitive match; with duplicate names the first entry wins. The pointer goes into
// the vector, so don't keep it across a change to axes.
const AxisBinding* InputBindings::FindAxis(std::string_view name) const {
  for (const AxisBinding& a : axes)
    if (a.name == name) return &a;
  return nullptr;
}

const ButtonBinding* InputBindings::FindButton(std::string_view name) const {
  for (const ButtonBinding& b : buttons)
    if (b.name == name) return &b;
  return nullptr;
}

namespace {

template <class T>
Value ListToValue(const std::vector<T>& list) {
  Value::Array out;
  for (const T& item : list) out.push_back(Reflect<T>::Get(&item));
  return Value(std::move(out));
}

template <class T>
bool ListFromValue(const Value* v, const char* what, std::vector<T>& out, std::string& error) {
  // An absent list is valid and leaves out untouched. FromValue passes an empty one, so input with
  // only "axes" ends up with no buttons, not the default ones.
  if (!v) return true;
  const Value::Array* arr = v->AsArray();
  // The comma operator stores the message first, then returns false; the later error returns work
  // the same way.
  if (!arr) return error = std::string(what) + ": expected an array", false;
  for (std::size_t i = 0; i < arr->size(); ++i) {
    const Value::Record* rec = (*arr)[i].AsRecord();
    if (!rec) return error = std::string(what) + "." + std::to_string(i) + ": expected an object", false;
    // Each item starts from the struct's defaults, so a button given only a name still has
    // mouseButton -1.
    T item;
    for (const auto& [name, value] : *rec) {
      MemberFinder finder(name);
      finder.Visit(item);
      std::string why;
      // A misspelt field fails the load instead of being ignored. In the second axis, an unknown
      // field foo reports "axes.1: no field foo", since indexes count from 0.
      if (!finder.member())
        return error = std::string(what) + "." + std::to_string(i) + ": no field " + name, false;
      if (!finder.member()->Set(value, why))
        return error = std::string(what) + "." + std::to_string(i) + "." + name + ": " + why, false;
    }
    // Checked after the loop because the name may come at any position in the record, or not at
    // all.
    if (item.name.empty()) return error = std::string(what) + "." + std::to_string(i) + ": a name is needed", false;
    out.push_back(std::move(item));
  }
  return true;
}

}  // namespace

Value InputBindings::ToValue() const {
  Value::Record r;
  r.emplace_back("axes", ListToValue(axes));
  r.emplace_back("buttons", ListToValue(buttons));
  return Value(std::move(r));
}

bool InputBindings::FromValue(const Value& value, InputBindings& out, std::string& error) {
  const Value::Record* rec = value.AsRecord();
  if (!rec) return error = "input bindings: expected an object", false;
  const Value* axesValue = nullptr;
  const Value* buttonsValue = nullptr;
  // Only notes where each list is, so axes are parsed before buttons whatever their order in the
  // input. The pointers refer into value, which outlives their use here.
  for (const auto& [name, v] : *rec) {
    if (name == "axes")
      axesValue = &v;
    else if (name == "buttons")
      buttonsValue = &v;
    else
      return error = "input bindings: unknown entry " + name, false;
  }
  InputBindings parsed;
  if (!ListFromValue(axesValue, "axes", parsed.axes, error)) return false;
  if (!ListFromValue(buttonsValue, "buttons", parsed.buttons, error)) return false;
  out = std::move(parsed);
  return true;
}

bool InputBindings::FromJson(std::string_view text, InputBindings& out, std::string& error) {
  std::string parseError;
  auto v = Value::ParseJson(text, &parseError);
  if (!v) return error = "input bindings: " + parseError, false;
  return FromValue(*v, out, error);
}

}  // namespace ironshift
