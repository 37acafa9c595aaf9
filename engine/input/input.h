#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/describe.h"
#include "engine/core/engine.h"
#include "engine/input/input_bindings.h"
#include "engine/input/key_code.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace ironshift {

IRONSHIFT_ENUM(CursorLockMode, None, Locked, Confined);

// The pointer cursor: plain state the platform layer applies to the window.
struct Cursor {
  static inline CursorLockMode lockState = CursorLockMode::None;
  static inline bool visible = true;
};

IRONSHIFT_ENUM(TouchPhase, Began, Moved, Stationary, Ended, Canceled);

// One finger on the screen this frame; positions in screen pixels, y up.
struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class InputSystem;

// One thing a device or a script told the input package, in the order it
// arrived: what a recorded session keeps and its replay hands back.
IRONSHIFT_ENUM(InputEventKind, KeyDown, KeyUp, MouseMove, MouseMotion, MouseButtonDown, MouseButtonUp, MouseWheel,
               FingerDown, FingerMove, FingerUp, FingerCancel, ControllerAxis, ControllerButtonDown,
               ControllerButtonUp, ReleaseAll, ScriptPress, ScriptRelease, ScriptTap, ScriptAxis, ScriptClear);
struct InputEvent {
  InputEventKind kind = InputEventKind::KeyDown;
  // The key, mouse button, finger, controller axis or controller button.
  int code = 0;
  // A position, a motion, a wheel step, or an axis value in x.
  Vector2 value;
  // A script's button or axis name.
  std::string name;
};

// Entry points for the scenario runner: press NAME, release NAME, tap NAME,
// axis NAME VALUE, key NAME down|up. Each returns false with a reason when the
// name is not one the input package knows.
class ScriptInput {
 public:
  explicit ScriptInput(InputSystem& system) : system_(system) {}
  bool Press(std::string_view button, std::string* error = nullptr);
  bool Release(std::string_view button, std::string* error = nullptr);
  // Held for the next frame only.
  bool Tap(std::string_view button, std::string* error = nullptr);
  // Holds the value until changed; 0 gives the axis back to the devices.
  bool Axis(std::string_view axis, float value, std::string* error = nullptr);
  bool Key(std::string_view keyName, bool down, std::string* error = nullptr);
  void Key(KeyCode key, bool down);
  // Lets go of everything the script holds.
  void Clear();

 private:
  InputSystem& system_;
};

// What on-screen controls feed into names: a joystick's axes, a touch pad's
// swipe deltas, a button held by a finger.
class VirtualInput {
 public:
  explicit VirtualInput(InputSystem& system) : system_(system) {}
  void SetAxis(std::string_view axis, float value);
  // Adds to the axis for this frame only (swipe deltas).
  void AddAxisDelta(std::string_view axis, float delta);
  void SetButton(std::string_view button, bool held);
  void SetKey(KeyCode key, bool held);

 private:
  InputSystem& system_;
};

// The device-event entry the platform layer calls as events arrive. Screen
// positions in pixels with y up; controller sticks -1..1 with y up.
class DeviceInput {
 public:
  explicit DeviceInput(InputSystem& system) : system_(system) {}
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  void MouseMove(Vector2 position);
  // Relative motion, for a locked cursor whose position does not move.
  void MouseMotion(Vector2 delta);
  void MouseButtonDown(int button);
  void MouseButtonUp(int button);
  void MouseWheel(Vector2 delta);
  void FingerDown(int fingerId, Vector2 position);
  void FingerMove(int fingerId, Vector2 position);
  void FingerUp(int fingerId, Vector2 position);
  void FingerCancel(int fingerId);
  void ControllerAxis(GamepadAxis axis, float value);
  void ControllerButton(GamepadButton button, bool down);
  // Lets go of everything held (window focus lost).
  void ReleaseAll();

 private:
  InputSystem& system_;
};

// The touch-input package: named axes and buttons, keys, mouse and touches as
// of this frame. Read anywhere; with no input system installed everything
// reads at rest.
class Input {
 public:
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();
  static bool anyKey();
  static bool anyKeyDown();
  static int touchCount();
  // An empty touch when index is out of range.
  static Touch GetTouch(int index);
  static std::vector<Touch> touches();
  static bool touchSupported() { return true; }

  static const InputBindings& bindings();
  static void SetBindings(InputBindings bindings);

  // Installs the input system on the engine when it is not there yet.
  static InputSystem& Install(Engine& engine);
  static InputSystem& System();
  static ScriptInput Script() { return ScriptInput(System()); }
  static VirtualInput Virtual() { return VirtualInput(System()); }
  static DeviceInput Devices() { return DeviceInput(System()); }
};

// Owns the input state of one engine. In the input stage it applies what
// arrived since the last frame, lets the pointer dispatcher (the UI) feed its
// on-screen controls, then computes every name's held, pressed and released.
class InputSystem : public EngineSystem {
 public:
  InputSystem();
  void OnInput() override;

  // Called in the input stage after touches and mouse are up to date and
  // before named states are computed.
  void SetPointerDispatcher(std::function<void()> dispatch) { pointerDispatcher_ = std::move(dispatch); }

  // Hears every device and script event as it arrives, before it takes effect.
  void SetEventListener(std::function<void(const InputEvent&)> listener) { eventListener_ = std::move(listener); }
  // An event takes effect as if a device or the script had sent it now.
  void Apply(const InputEvent& e);

  const InputBindings& bindings() const { return bindings_; }
  void SetBindings(InputBindings bindings);
  bool KnowsAxis(std::string_view name) const;
  bool KnowsButton(std::string_view name) const;

  // Frame results.
  float Axis(std::string_view name, bool raw) const;
  bool Button(std::string_view name, int which) const;  // 0 held, 1 down, 2 up
  bool Key(KeyCode key, int which) const;
  bool MouseButton(int button, int which) const;
  Vector2 mousePosition() const { return mouse_.position; }
  Vector2 mouseScrollDelta() const { return frameWheel_; }
  // Mouse motion this frame in pixels.
  Vector2 mouseDelta() const { return frameMouseDelta_; }
  const std::vector<Touch>& touches() const { return frameTouches_; }
  bool anyKey() const { return anyKey_; }
  bool anyKeyDown() const { return anyKeyDown_; }

 private:
  friend class ScriptInput;
  friend class VirtualInput;
  friend class DeviceInput;

  // One digital input seen between frames: its level now and whether it went
  // down since the last frame, so a press and release inside one frame still
  // shows as a press.
  struct Digital {
    bool level = false;
    bool wentDown = false;
    bool held = false;
    bool prevHeld = false;
    void Set(bool down) {
      if (down && !level) wentDown = true;
      level = down;
    }
    void Step() {
      prevHeld = held;
      held = level || wentDown;
      wentDown = false;
    }
  };
  struct Finger {
    int id = 0;
    Vector2 position;
    Vector2 lastFramePosition;
    bool began = true;
    bool ended = false;
    bool canceled = false;
  };
  struct MouseState {
    Vector2 position{0, 0};
    Vector2 motion{0, 0};
    Vector2 wheel{0, 0};
    std::array<Digital, 3> buttons{};
  };
  struct NamedButton {
    bool held = false;
    bool prevHeld = false;
  };
  struct AxisState {
    float smoothed = 0.0f;
    float value = 0.0f;
    float raw = 0.0f;
  };
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using NameMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

  void Deliver(const InputEvent& e) {
    if (eventListener_) eventListener_(e);
    Apply(e);
  }
  void ComputeNamed();
  bool ButtonSourcesHeld(const std::string& name, const ButtonBinding* binding) const;
  float KeyTarget(const AxisBinding& a) const;
  static int KeyIndex(KeyCode key) { return static_cast<int>(key); }
  void ReportUnknown(std::string_view what, std::string_view name) const;

  InputBindings bindings_ = InputBindings::Defaults();
  std::array<Digital, kKeyCodeCount> keys_{};
  std::array<Digital, kKeyCodeCount> virtualKeys_{};
  MouseState mouse_;
  std::vector<Finger> fingers_;
  std::array<float, kGamepadAxisCount> gamepadAxes_{};
  std::array<Digital, kGamepadButtonCount> gamepadButtons_{};

  NameMap<bool> scriptButtons_;
  NameMap<bool> scriptTaps_;
  NameMap<float> scriptAxes_;
  NameMap<bool> virtualButtons_;
  NameMap<float> virtualAxes_;
  NameMap<float> virtualAxisDeltas_;

  NameMap<NamedButton> namedButtons_;
  NameMap<AxisState> axes_;
  std::vector<Touch> frameTouches_;
  Vector2 frameMouseDelta_;
  Vector2 frameWheel_;
  bool anyKey_ = false;
  bool anyKeyDown_ = false;
  std::function<void()> pointerDispatcher_;
  std::function<void(const InputEvent&)> eventListener_;
  mutable std::unordered_set<std::string> reported_;
};

}  // namespace ironshift
