/*
 * Gathers device, virtual and scripted input and turns it into per-frame state that game code
 * queries through static functions. Device and script calls become events, and Apply folds an
 * event into the live state; virtual controls write their own maps directly. OnInput then takes
 * the frame's snapshot: it steps the keys and buttons, builds the touch list, runs the pointer
 * dispatcher and finally has ComputeNamed combine the sources into named buttons and axes. Named
 * queries read the result of the last OnInput, so input that arrives later shows up in the next
 * frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace ironshift {
namespace {

// Null when no engine runs or it has no input system; the queries below then answer with zero,
// false or empty instead of failing.
InputSystem* Current() { return Engine::Exists() ? Engine::Current().GetSystem<InputSystem>() : nullptr; }

// Picks the value of larger magnitude and keeps its sign: 0.5 and -0.8 give -0.8. On a tie the
// first argument wins.
float Stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Returns false so that callers can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// The scenario runner reads and sets the cursor state as Cursor.lockState and Cursor.visible.
[[maybe_unused]] const bool kCursorGlobal = [] {
  // Registered as a side effect of initialising the constant, so this runs during static
  // initialisation, with no call from elsewhere.
  RegisterGlobal("Cursor", [](Describer& d) {
    d.Field("lockState", Cursor::lockState);
    d.Field("visible", Cursor::visible);
  });
  return true;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Input

float Input::GetAxis(std::string_view name) {
  const InputSystem* s = Current();
  return s ? s->Axis(name, false) : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
  const InputSystem* s = Current();
  return s ? s->Axis(name, true) : 0.0f;
}
bool Input::GetButton(std::string_view name) {
  const InputSystem* s = Current();
  // The number selects the question: 0 is held, 1 went down this frame, 2 went up this frame. The
  // key and mouse queries use the same codes.
  return s && s->Button(name, 0);
}
bool Input::GetButtonDown(std::string_view name) {
  const InputSystem* s = Current();
  return s && s->Button(name, 1);
}
bool Input::GetButtonUp(std::string_view name) {
  const InputSystem* s = Current();
  return s && s->Button(name, 2);
}
bool Input::GetKey(KeyCode key) {
  const InputSystem* s = Current();
  return s && s->Key(key, 0);
}
bool Input::GetKeyDown(KeyCode key) {
  const InputSystem* s = Current();
  return s && s->Key(key, 1);
}
bool Input::GetKeyUp(KeyCode key) {
  const InputSystem* s = Current();
  return s && s->Key(key, 2);
}
bool Input::GetMouseButton(int button) {
  const InputSystem* s = Current();
  return s && s->MouseButton(button, 0);
}
bool Input::GetMouseButtonDown(int button) {
  const InputSystem* s = Current();
  return s && s->MouseButton(button, 1);
}
bool Input::GetMouseButtonUp(int button) {
  const InputSystem* s = Current();
  return s && s->MouseButton(button, 2);
}
Vector3 Input::mousePosition() {
  const InputSystem* s = Current();
  return s ? Vector3(s->mousePosition()) : Vector3();
}
Vector2 Input::mouseScrollDelta() {
  const InputSystem* s = Current();
  return s ? s->mouseScrollDelta() : Vector2();
}
bool Input::anyKey() {
  const InputSystem* s = Current();
  return s && s->anyKey();
}
bool Input::anyKeyDown() {
  const InputSystem* s = Current();
  return s && s->anyKeyDown();
}
int Input::touchCount() {
  const InputSystem* s = Current();
  return s ? static_cast<int>(s->touches().size()) : 0;
}
// The index is a place in this frame's touch list, not a finger id, and the same finger may move
// to another index once an earlier one has left. An index out of range gives a default Touch.
Touch Input::GetTouch(int index) {
  const InputSystem* s = Current();
  if (!s || index < 0 || index >= static_cast<int>(s->touches().size())) return Touch{};
  return s->touches()[static_cast<std::size_t>(index)];
}
std::vector<Touch> Input::touches() {
  const InputSystem* s = Current();
  return s ? s->touches() : std::vector<Touch>{};
}

const InputBindings& Input::bindings() {
  // A static gives the returned reference something lasting to refer to while there is no system.
  static const InputBindings defaults = InputBindings::Defaults();
  const InputSystem* s = Current();
  return s ? s->bindings() : defaults;
}
void Input::SetBindings(InputBindings bindings) { System().SetBindings(std::move(bindings)); }

InputSystem& Input::Install(Engine& engine) { return engine.GetOrAddSystem<InputSystem>(); }

// Unlike the queries, this adds the system if it is missing and throws without an engine, since a
// change to the input needs somewhere to go.
InputSystem& Input::System() {
  if (!Engine::Exists()) throw std::logic_error("input used with no engine running");
  return Install(Engine::Current());
}

// ---------------------------------------------------------------------------
// Script, virtual and device entry points

bool ScriptInput::Press(std::string_view button, std::string* error) {
  // The name is checked here because Apply would store whatever name it is given, and a misspelt
  // button would then go unnoticed. The button stays pressed until Release, Tap or Clear ends it.
  if (!system_.KnowsButton(button)) return Fail(error, "no input button named \"" + std::string(button) + "\"");
  system_.Deliver({InputEventKind::ScriptPress, 0, {}, std::string(button)});
  return true;
}

bool ScriptInput::Release(std::string_view button, std::string* error) {
  if (!system_.KnowsButton(button)) return Fail(error, "no input button named \"" + std::string(button) + "\"");
  system_.Deliver({InputEventKind::ScriptRelease, 0, {}, std::string(button)});
  return true;
}

// Holds the button for one OnInput. That frame reads as down and held, the next one as up,
// provided no other source holds the button.
bool ScriptInput::Tap(std::string_view button, std::string* error) {
  if (!system_.KnowsButton(button)) return Fail(error, "no input button named \"" + std::string(button) + "\"");
  system_.Deliver({InputEventKind::ScriptTap, 0, {}, std::string(button)});
  return true;
}

bool ScriptInput::Axis(std::string_view axis, float value, std::string* error) {
  if (!system_.KnowsAxis(axis)) return Fail(error, "no input axis named \"" + std::string(axis) + "\"");
  // Tested before clamping, because a NaN would pass through the comparisons of a clamp.
  if (!std::isfinite(value)) return Fail(error, "axis value must be a finite number");
  system_.Deliver({InputEventKind::ScriptAxis, 0, {Mathf::Clamp(value, -1.0f, 1.0f), 0.0f}, std::string(axis)});
  return true;
}

bool ScriptInput::Key(std::string_view keyName, bool down, std::string* error) {
  auto key = KeyCodeFromName(keyName);
  if (!key || *key == KeyCode::None) return Fail(error, "no key named \"" + std::string(keyName) + "\"");
  // Goes out as an ordinary key event, so scripted and physical presses share one state, and a
  // release from either side lets the key go.
  Key(*key, down);
  return true;
}

void ScriptInput::Key(KeyCode key, bool down) {
  if (key != KeyCode::None)
    system_.Deliver({down ? InputEventKind::KeyDown : InputEventKind::KeyUp, static_cast<int>(key), {}, {}});
}

// Ends scripted buttons, taps and axes. Keys pressed through Key() are ordinary key state and stay
// down.
void ScriptInput::Clear() { system_.Deliver({InputEventKind::ScriptClear, 0, {}, {}}); }

// The value stays in force until it is set again; OnInput doesn't reset it. A value that isn't
// finite counts as 0.
void VirtualInput::SetAxis(std::string_view axis, float value) {
  system_.virtualAxes_[std::string(axis)] = std::isfinite(value) ? Mathf::Clamp(value, -1.0f, 1.0f) : 0.0f;
}

// Deltas add up between two runs of OnInput, which empties the sums at its end: 0.2 and 0.3 give
// 0.5. The sum is not clamped.
void VirtualInput::AddAxisDelta(std::string_view axis, float delta) {
  if (std::isfinite(delta)) system_.virtualAxisDeltas_[std::string(axis)] += delta;
}

// No check of the name: one without a binding becomes a button of its own in ComputeNamed.
void VirtualInput::SetButton(std::string_view button, bool held) { system_.virtualButtons_[std::string(button)] = held; }

// Kept apart from the physical keys, so letting go of a virtual key doesn't release the real one.
// Key() joins the two.
void VirtualInput::SetKey(KeyCode key, bool held) { system_.virtualKeys_[InputSystem::KeyIndex(key)].Set(held); }

// In the device events below, the second field holds a key, button, finger id or axis according to
// the kind, and the third a position, a delta or, in x, an axis value.
void DeviceInput::KeyDown(KeyCode key) { system_.Deliver({InputEventKind::KeyDown, static_cast<int>(key), {}, {}}); }
void DeviceInput::KeyUp(KeyCode key) { system_.Deliver({InputEventKind::KeyUp, static_cast<int>(key), {}, {}}); }
void DeviceInput::MouseMove(Vector2 position) { system_.Deliver({InputEventKind::MouseMove, 0, position, {}}); }
void DeviceInput::MouseMotion(Vector2 delta) { system_.Deliver({InputEventKind::MouseMotion, 0, delta, {}}); }
void DeviceInput::MouseButtonDown(int button) { system_.Deliver({InputEventKind::MouseButtonDown, button, {}, {}}); }
void DeviceInput::MouseButtonUp(int button) { system_.Deliver({InputEventKind::MouseButtonUp, button, {}, {}}); }
void DeviceInput::MouseWheel(Vector2 delta) { system_.Deliver({InputEventKind::MouseWheel, 0, delta, {}}); }
void DeviceInput::FingerDown(int fingerId, Vector2 position) {
  system_.Deliver({InputEventKind::FingerDown, fingerId, position, {}});
}
void DeviceInput::FingerMove(int fingerId, Vector2 position) {
  system_.Deliver({InputEventKind::FingerMove, fingerId, position, {}});
}
void DeviceInput::FingerUp(int fingerId, Vector2 position) {
  system_.Deliver({InputEventKind::FingerUp, fingerId, position, {}});
}
void DeviceInput::FingerCancel(int fingerId) { system_.Deliver({InputEventKind::FingerCancel, fingerId, {}, {}}); }
void DeviceInput::ControllerAxis(GamepadAxis axis, float value) {
  system_.Deliver({InputEventKind::ControllerAxis, static_cast<int>(axis), {value, 0.0f}, {}});
}
void DeviceInput::ControllerButton(GamepadButton button, bool down) {
  system_.Deliver({down ? InputEventKind::ControllerButtonDown : InputEventKind::ControllerButtonUp,
                   static_cast<int>(button), {}, {}});
}
void DeviceInput::ReleaseAll() { system_.Deliver({InputEventKind::ReleaseAll, 0, {}, {}}); }

void InputSystem::Apply(const InputEvent& e) {
  // Gives null for code 0, which is no key, and for codes outside the table, so such events are
  // ignored.
  auto key = [&]() -> Digital* {
    return e.code > 0 && e.code < kKeyCodeCount ? &keys_[static_cast<std::size_t>(e.code)] : nullptr;
  };
  // Runs f on the live finger with the event's id and tells whether there was one. Fingers that
  // have ended but are still listed are passed over, so an id reused within a frame starts a new
  // touch.
  auto finger = [&](auto&& f) {
    for (Finger& each : fingers_)
      if (each.id == e.code && !each.ended && !each.canceled) return f(each), true;
    return false;
  };
  switch (e.kind) {
    case InputEventKind::KeyDown:
    case InputEventKind::KeyUp:
      if (Digital* k = key()) k->Set(e.kind == InputEventKind::KeyDown);
      break;
    case InputEventKind::MouseMove:
      // The motion must be worked out before the position is overwritten. Moves within a frame add
      // up: from x 10 to 14 and on to 20 gives 4 + 6 = 10.
      mouse_.motion += e.value - mouse_.position;
      mouse_.position = e.value;
      break;
    // Relative motion leaves the position alone.
    case InputEventKind::MouseMotion: mouse_.motion += e.value; break;
    case InputEventKind::MouseButtonDown:
    case InputEventKind::MouseButtonUp: {
      if (e.code < 0 || e.code > 2) break;
      const bool down = e.kind == InputEventKind::MouseButtonDown;
      mouse_.buttons[static_cast<std::size_t>(e.code)].Set(down);
      // Mouse buttons are keys as well, so GetKey and anyKey see them. This relies on the key
      // codes of the three buttons following each other from Mouse0.
      keys_[KeyIndex(KeyCode::Mouse0) + e.code].Set(down);
      break;
    }
    case InputEventKind::MouseWheel: mouse_.wheel += e.value; break;
    case InputEventKind::FingerDown:
      // A second down for a finger already touching only moves it. A new finger starts with both
      // positions at the touch point, so it has no movement yet.
      if (!finger([&](Finger& f) { f.position = e.value; }))
        fingers_.push_back(Finger{e.code, e.value, e.value, true, false, false});
      break;
    case InputEventKind::FingerMove: finger([&](Finger& f) { f.position = e.value; }); break;
    case InputEventKind::FingerUp:
      finger([&](Finger& f) {
        f.position = e.value;
        f.ended = true;
      });
      break;
    case InputEventKind::FingerCancel:
      // A finger that has already ended keeps its normal end.
      for (Finger& f : fingers_)
        if (f.id == e.code && !f.ended) f.canceled = true;
      break;
    case InputEventKind::ControllerAxis: {
      const auto i = static_cast<std::size_t>(e.code);
      // The signed code is tested first, as a negative one would have become a huge index in the
      // cast.
      if (e.code <= 0 || i >= gamepadAxes_.size()) break;
      gamepadAxes_[i] = std::isfinite(e.value.x) ? Mathf::Clamp(e.value.x, -1.0f, 1.0f) : 0.0f;
      break;
    }
    case InputEventKind::ControllerButtonDown:
    case InputEventKind::ControllerButtonUp: {
      const auto i = static_cast<std::size_t>(e.code);
      if (e.code <= 0 || i >= gamepadButtons_.size()) break;
      const bool down = e.kind == InputEventKind::ControllerButtonDown;
      gamepadButtons_[i].Set(down);
      // The controller's back button is the device back key.
      if (static_cast<GamepadButton>(e.code) == GamepadButton::Back) keys_[KeyIndex(KeyCode::Escape)].Set(down);
      break;
    }
    // Lets go of device state only: keys, mouse and gamepad buttons, gamepad axes and fingers.
    // Scripted and virtual input is left as it is.
    case InputEventKind::ReleaseAll:
      for (auto& k : keys_) k.level = false;
      for (auto& b : mouse_.buttons) b.level = false;
      for (auto& b : gamepadButtons_) b.level = false;
      gamepadAxes_.fill(0.0f);
      for (auto& f : fingers_) f.canceled = true;
      break;
    case InputEventKind::ScriptPress:
    case InputEventKind::ScriptRelease:
      scriptButtons_[e.name] = e.kind == InputEventKind::ScriptPress;
      // An explicit press or release overrides a pending tap; otherwise OnInput would let go of a
      // button that was tapped and then pressed in the same frame.
      scriptTaps_.erase(e.name);
      break;
    case InputEventKind::ScriptTap:
      scriptButtons_[e.name] = true;
      scriptTaps_[e.name] = true;
      break;
    case InputEventKind::ScriptAxis:
      scriptAxes_[e.name] = std::isfinite(e.value.x) ? Mathf::Clamp(e.value.x, -1.0f, 1.0f) : 0.0f;
      break;
    case InputEventKind::ScriptClear:
      // Set to false, not erased: ComputeNamed finds buttons without a binding through this map,
      // and must visit them once more to record the release.
      for (auto& [name, held] : scriptButtons_) held = false;
      scriptTaps_.clear();
      scriptAxes_.clear();
      break;
  }
}

// ---------------------------------------------------------------------------
// InputSystem

InputSystem::InputSystem() {
  // The cursor state is static and outlives a system, so each new system starts it afresh.
  Cursor::lockState = CursorLockMode::None;
  Cursor::visible = true;
  // Indexing creates the entry, which lets a query made before the first OnInput find the name
  // instead of reporting it as unknown.
  for (const auto& b : bindings_.buttons) namedButtons_[b.name];
  for (const auto& a : bindings_.axes) axes_[a.name];
}

// Names of the earlier bindings keep their entries, so they still count as known, and a name
// present in both sets keeps its current state.
void InputSystem::SetBindings(InputBindings bindings) {
  bindings_ = std::move(bindings);
  for (const auto& b : bindings_.buttons) namedButtons_[b.name];
  for (const auto& a : bindings_.axes) axes_[a.name];
}

// A name counts if it is bound, has been set by virtual input or already has an entry in the state
// map.
bool InputSystem::KnowsAxis(std::string_view name) const {
  return bindings_.FindAxis(name) || virtualAxes_.find(name) != virtualAxes_.end() ||
         axes_.find(name) != axes_.end();
}

bool InputSystem::KnowsButton(std::string_view name) const {
  return bindings_.FindButton(name) || virtualButtons_.find(name) != virtualButtons_.end() ||
         namedButtons_.find(name) != namedButtons_.end();
}

// The order of the steps matters: devices first, then the dispatcher, then the named state that
// depends on both, and last the reset of what lasts a single frame.
void InputSystem::OnInput() {
  anyKey_ = false;
  anyKeyDown_ = false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    keys_[i].Step();
    virtualKeys_[i].Step();
    // Index 0 stands for no key, so it is stepped but can't count as a key being pressed.
    if (i == 0) continue;
    anyKey_ = anyKey_ || keys_[i].held || virtualKeys_[i].held;
    anyKeyDown_ = anyKeyDown_ || (keys_[i].held && !keys_[i].prevHeld) ||
                  (virtualKeys_[i].held && !virtualKeys_[i].prevHeld);
  }
  for (auto& b : mouse_.buttons) b.Step();
  for (auto& b : gamepadButtons_) b.Step();

  // Takes over what gathered since the last frame and starts again from zero, so that queries see
  // one fixed value all frame.
  frameMouseDelta_ = mouse_.motion;
  frameWheel_ = mouse_.wheel;
  mouse_.motion = {};
  mouse_.wheel = {};

  frameTouches_.clear();
  for (Finger& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    // Began goes first even if the finger has ended or been canceled meanwhile; that phase is then
    // reported on the next frame. A Began touch keeps the default delta.
    if (f.began) {
      t.phase = TouchPhase::Began;
    } else if (f.canceled) {
      t.phase = TouchPhase::Canceled;
      t.deltaPosition = f.position - f.lastFramePosition;
    } else if (f.ended) {
      t.phase = TouchPhase::Ended;
      t.deltaPosition = f.position - f.lastFramePosition;
    } else {
      t.deltaPosition = f.position - f.lastFramePosition;
      t.phase = t.deltaPosition == Vector2() ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    frameTouches_.push_back(t);
  }
  // A finger that began and ended between two frames shows Began now and
  // Ended on the next frame, so a quick tap is never lost.
  std::erase_if(fingers_, [](const Finger& f) { return !f.began && (f.ended || f.canceled); });
  // Must come after the removal above, which uses the began flag to keep a quick tap for one more
  // frame.
  for (Finger& f : fingers_) {
    f.began = false;
    f.lastFramePosition = f.position;
  }

  // Runs before the named state is computed, so virtual buttons and axes it sets count in this
  // same frame.
  if (pointerDispatcher_) pointerDispatcher_();
  ComputeNamed();

  // Taps are let go only after ComputeNamed has seen them held. The next frame then finds the
  // button released and reports it as up.
  for (auto& [name, tapped] : scriptTaps_)
    if (tapped) scriptButtons_[name] = false;
  scriptTaps_.clear();
  virtualAxisDeltas_.clear();
}

// One held source is enough. The binding is null for a name known only to scripts or virtual
// input, and then just those two sources are asked.
bool InputSystem::ButtonSourcesHeld(const std::string& name, const ButtonBinding* b) const {
  if (auto it = scriptButtons_.find(name); it != scriptButtons_.end() && it->second) return true;
  if (auto it = virtualButtons_.find(name); it != virtualButtons_.end() && it->second) return true;
  if (!b) return false;
  auto key = [&](KeyCode k) {
    return k != KeyCode::None && (keys_[KeyIndex(k)].held || virtualKeys_[KeyIndex(k)].held);
  };
  if (key(b->key) || key(b->altKey)) return true;
  // A button number outside 0 to 2 means the binding has no mouse button.
  if (b->mouseButton >= 0 && b->mouseButton < 3 && mouse_.buttons[static_cast<std::size_t>(b->mouseButton)].held)
    return true;
  if (b->gamepadButton != GamepadButton::None && gamepadButtons_[static_cast<std::size_t>(b->gamepadButton)].held)
    return true;
  // An analog trigger counts as pressed once it is pulled past half way.
  if (b->gamepadTrigger != GamepadAxis::None && gamepadAxes_[static_cast<std::size_t>(b->gamepadTrigger)] > 0.5f)
    return true;
  return false;
}

// Opposite keys cancel out to 0, and holding both the main and the alternative key still gives 1,
// not 2.
float InputSystem::KeyTarget(const AxisBinding& a) const {
  auto key = [&](KeyCode k) {
    return k != KeyCode::None && (keys_[KeyIndex(k)].held || virtualKeys_[KeyIndex(k)].held);
  };
  float target = 0.0f;
  if (key(a.positiveKey) || key(a.altPositiveKey)) target += 1.0f;
  if (key(a.negativeKey) || key(a.altNegativeKey)) target -= 1.0f;
  return target;
}

void InputSystem::ComputeNamed() {
  for (const ButtonBinding& b : bindings_.buttons) {
    NamedButton& n = namedButtons_[b.name];
    // The old state must be saved before it is overwritten, as the down and up queries compare the
    // two.
    n.prevHeld = n.held;
    n.held = ButtonSourcesHeld(b.name, &b);
  }
  // Handles names without a binding. Bound ones are skipped because they were updated above, and a
  // second update in the same frame would copy held into prevHeld and lose the edge.
  auto unbound = [&](const std::string& name) {
    if (bindings_.FindButton(name)) return;
    NamedButton& n = namedButtons_[name];
    n.prevHeld = n.held;
    n.held = ButtonSourcesHeld(name, nullptr);
  };
  for (const auto& [name, held] : scriptButtons_) unbound(name);
  // A name in both maps is updated once, for the same reason.
  for (const auto& [name, held] : virtualButtons_)
    if (scriptButtons_.find(name) == scriptButtons_.end()) unbound(name);

  // The virtual value, the summed deltas and the scripted value compete and the strongest wins;
  // they are not added together.
  auto analog = [&](const std::string& name) {
    float v = 0.0f;
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) v = Stronger(v, it->second);
    if (auto it = virtualAxisDeltas_.find(name); it != virtualAxisDeltas_.end()) v = Stronger(v, it->second);
    if (auto it = scriptAxes_.find(name); it != scriptAxes_.end()) v = Stronger(v, it->second);
    return v;
  };

  // Unscaled time keeps the smoothing independent of the game's time scale.
  const float dt = Time::unscaledDeltaTime;
  // For axes that ask for it, the mouse counts only while the cursor is locked or one of its
  // buttons is held.
  const bool mouseLook = Cursor::lockState == CursorLockMode::Locked || mouse_.buttons[0].held ||
                         mouse_.buttons[1].held || mouse_.buttons[2].held;
  for (const AxisBinding& a : bindings_.axes) {
    AxisState& s = axes_[a.name];
    const float target = KeyTarget(a);
    if (target != 0.0f) {
      // With snap, reversing direction starts from the centre. At 0.6 with target -1, sensitivity
      // 3 and dt 0.02, the step is 0.06 and the result -0.06; without snap it would be 0.54.
      if (a.snap && s.smoothed * target < 0.0f) s.smoothed = 0.0f;
      s.smoothed = Mathf::MoveTowards(s.smoothed, target, a.sensitivity * dt);
    } else {
      // Reached with no key held and also with opposite keys held; the value then falls back to 0
      // at the gravity rate.
      s.smoothed = Mathf::MoveTowards(s.smoothed, 0.0f, a.gravity * dt);
    }
    float other = analog(a.name);
    if (a.mouseAxis != MouseAxis::None && (!a.mouseNeedsButtonOrLock || mouseLook)) {
      const float m = a.mouseAxis == MouseAxis::X   ? frameMouseDelta_.x
                      : a.mouseAxis == MouseAxis::Y ? frameMouseDelta_.y
                                                    : frameWheel_.y;
      // Motion is already a distance per frame, so it isn't multiplied by the frame time, and the
      // result may go beyond 1.
      other = Stronger(other, m * a.mouseSensitivity);
    }
    if (a.gamepadAxis != GamepadAxis::None) {
      const float g = gamepadAxes_[static_cast<std::size_t>(a.gamepadAxis)];
      // Inside the dead zone the stick is ignored; from its edge on the value is used as it is,
      // without rescaling. With a zone of 0.2, 0.19 is dropped and 0.2 stays 0.2.
      if (std::fabs(g) >= a.gamepadDeadZone) other = Stronger(other, g);
    }
    const float sign = a.invert ? -1.0f : 1.0f;
    // The two results differ only in the key part, smoothed or immediate. With smoothed 0.3,
    // target 1 and another source at -0.5, value is -0.5 and raw is 1 before any inversion.
    s.value = sign * Stronger(s.smoothed, other);
    s.raw = sign * Stronger(target, other);
  }
  auto unboundAxis = [&](const std::string& name) {
    if (bindings_.FindAxis(name)) return;
    AxisState& s = axes_[name];
    s.value = s.raw = analog(name);
  };
  // A name may turn up in more than one map here; computing it again gives the same result, as
  // axes keep no previous state.
  for (const auto& [name, v] : virtualAxes_) unboundAxis(name);
  for (const auto& [name, v] : virtualAxisDeltas_) unboundAxis(name);
  for (const auto& [name, v] : scriptAxes_) unboundAxis(name);
}

void InputSystem::ReportUnknown(std::string_view what, std::string_view name) const {
  // The kind is part of the key, so an axis and a button of the same name are reported separately.
  // Each is logged once, since a query may be repeated every frame.
  std::string key = std::string(what) + ":" + std::string(name);
  if (reported_.insert(key).second) Log::ErrorF("input ", what, " \"", name, "\" is not set up");
}

float InputSystem::Axis(std::string_view name, bool raw) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    ReportUnknown("axis", name);
    return 0.0f;
  }
  return raw ? it->second.raw : it->second.value;
}

// Any code other than 0 or 1 is answered as the up query.
bool InputSystem::Button(std::string_view name, int which) const {
  auto it = namedButtons_.find(name);
  if (it == namedButtons_.end()) {
    ReportUnknown("button", name);
    return false;
  }
  const NamedButton& b = it->second;
  if (which == 0) return b.held;
  if (which == 1) return b.held && !b.prevHeld;
  return !b.held && b.prevHeld;
}

bool InputSystem::Key(KeyCode key, int which) const {
  const int i = KeyIndex(key);
  if (i <= 0 || i >= kKeyCodeCount) return false;
  const Digital& k = keys_[static_cast<std::size_t>(i)];
  const Digital& v = virtualKeys_[static_cast<std::size_t>(i)];
  // The physical and virtual keys are joined before looking for an edge. Pressing one while the
  // other is already held is no new press, and the key goes up only when both are released.
  const bool held = k.held || v.held;
  const bool prev = k.prevHeld || v.prevHeld;
  if (which == 0) return held;
  if (which == 1) return held && !prev;
  return !held && prev;
}

bool InputSystem::MouseButton(int button, int which) const {
  // Numbers outside 0 to 2 read as not pressed, without a report.
  if (button < 0 || button > 2) return false;
  const Digital& b = mouse_.buttons[static_cast<std::size_t>(button)];
  if (which == 0) return b.held;
  if (which == 1) return b.held && !b.prevHeld;
  return !b.held && b.prevHeld;
}

}  // namespace ironshift
