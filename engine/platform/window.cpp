/*
 * Opens an SDL window with an OpenGL 3.3 core context, shown or offscreen, and turns SDL events
 * into calls on the engine's input devices and the shared Screen values. Window forwards to Impl,
 * which owns the SDL handles and remembers what was last applied to the window. Open or
 * OpenOffscreen must succeed before PumpEvents or Present is used. Each PumpEvents drains the
 * whole event queue, then applies the cursor and resolution changes that game code left in Cursor
 * and Screen. Positions reach the input system in drawable pixels with y up, whatever SDL
 * reported.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

// The GL driver (Mesa's *_dri.so, or libgallium) stays loaded until the
// process ends. It keeps a few allocations of its own for its lifetime;
// unloaded when the last context goes, those show to the leak check as leaks
// from an unknown module, where its suppression by library name cannot reach
// them. A later context also need not load it again.
int PinGlDriver(struct dl_phdr_info* info, std::size_t, void*) {
  // The main program is usually listed with an empty name, and a null one is treated the same, so
  // neither matches.
  const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  const bool driver = name.ends_with("_dri.so") || name.find("/libgallium") != std::string_view::npos;
  // RTLD_NOLOAD loads nothing new: it only finds the library already in the process, and
  // RTLD_NODELETE then marks it as never to be unloaded. The handle is dropped on purpose, since
  // nothing closes it.
  if (driver) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Zero tells dl_iterate_phdr to go on to the next library; any other value would stop the walk.
  return 0;
}

// Finds the driver only once it is loaded, so Create calls this after the context exists.
void KeepGlDriverLoaded() { dl_iterate_phdr(PinGlDriver, nullptr); }

}  // namespace

namespace {

// Maps physical key positions, not the letters printed on them, so WASD stays in place on other
// layouts. Runs of keys are mapped by offset, which needs both enums to keep them in the same
// unbroken order: SDL_SCANCODE_C is A + 2 and gives KeyCode::A + 2. Keys without a counterpart
// give nullopt and are ignored by PumpEvents.
std::optional<KeyCode> KeyOf(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    // SDL places 0 after 9, outside the 1 to 9 run above, so it needs a case of its own.
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE:
    // The Back key of Android devices acts as Escape.
    case SDL_SCANCODE_AC_BACK: return KeyCode::Escape;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    case SDL_SCANCODE_INSERT: return KeyCode::Insert;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    default: return std::nullopt;
  }
}

// Names the face buttons by position, following the Xbox layout SDL reports: A is the bottom one,
// so South. Unmapped buttons give None, which PumpEvents drops.
GamepadButton ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
    default: return GamepadButton::None;
  }
}

}  // namespace

// Everything SDL hands out is owned here and released by Destroy, not by a destructor. The started
// flags record which subsystems came up, so a half-finished Create can be undone.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  bool controllersStarted = false;
  bool focus = true;
  bool fullscreen = false;
  bool offscreen = false;
  int width = 0, height = 0;
  // The last request count and cursor state passed to SDL; ApplyCursorAndResolution compares
  // against them so that SDL is called only on a change.
  int resolutionRequests = 0;
  CursorLockMode appliedLock = CursorLockMode::None;
  bool appliedVisible = true;
  // Open controllers by joystick instance id, which stays the same while a pad is connected,
  // unlike its device index.
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  std::map<SDL_FingerID, int> fingers;
  int nextFinger = 0;

  // On failure this returns with whatever was already made still in place; the caller must run
  // Destroy.
  bool Create(const std::string& title, int w, int h, Uint32 flags, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start the video system: ") + SDL_GetError();
      return false;
    }
    videoStarted = true;
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
      error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
      return false;
    }
    KeepGlDriverLoaded();
    width = w;
    height = h;
    return true;
  }

  // Releases in reverse order of creation: pads before their subsystem, the context before its
  // window, the window before video. Each handle and flag is cleared, so a second call does
  // nothing; that happens when opening fails and ~Window runs later.
  void Destroy() {
    for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
    controllers.clear();
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllersStarted = false;
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
  }

  // Offscreen, or with no window, the stored size is the answer; otherwise SDL gives the real
  // pixel count, which is larger than the window size on a high-DPI display.
  void Drawable(int& w, int& h) const {
    w = width;
    h = height;
    if (window && !offscreen) SDL_GL_GetDrawableSize(window, &w, &h);
  }

  // Window points to drawable pixels with y up.
  Vector2 ToScreen(float x, float y) const {
    // With an 800x600 window and a 1600x1200 drawable both scales are 2, so point (100, 50)
    // becomes (200, 1200 - 100) = (200, 1100). The max keeps a zero-sized window from dividing by
    // zero.
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    Drawable(dw, dh);
    const float sx = static_cast<float>(dw) / static_cast<float>(std::max(1, ww));
    const float sy = static_cast<float>(dh) / static_cast<float>(std::max(1, wh));
    return {x * sx, static_cast<float>(dh) - y * sy};
  }

  // Publishes the window's actual state to Screen, never below 1x1.
  void SyncScreen() {
    int w = 0, h = 0;
    Drawable(w, h);
    Screen::width = std::max(1, w);
    Screen::height = std::max(1, h);
    Screen::fullScreen = fullscreen;
    int ww = 1;
    SDL_GetWindowSize(window, &ww, nullptr);
    // 96 is the density at one pixel per point: 1600 pixels across an 800-point window give 192.
    Screen::dpi = 96.0f * static_cast<float>(Screen::width) / static_cast<float>(std::max(1, ww));
  }

  // Gives each touching finger a small number. With fingers 0 and 1 down, lifting 0 and touching
  // again gives 2, because 1 is still held; once all are up the count restarts at 0. Without
  // create an unknown finger gives -1.
  int FingerIndex(SDL_FingerID id, bool create) {
    auto it = fingers.find(id);
    if (it != fingers.end()) return it->second;
    if (!create) return -1;
    // Ids stay small and are reused once every finger is up, as phones number touches.
    if (fingers.empty()) nextFinger = 0;
    return fingers[id] = nextFinger++;
  }

  void ApplyCursorAndResolution() {
    if (offscreen) return;
    if (Cursor::lockState != appliedLock) {
      appliedLock = Cursor::lockState;
      // Locked uses relative mode, which hides the cursor and reports endless movement; Confined
      // only keeps it inside the window. Both calls are made on each change, so leaving one mode
      // switches it off.
      SDL_SetRelativeMouseMode(appliedLock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
      SDL_SetWindowGrab(window, appliedLock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    }
    if (Cursor::visible != appliedVisible) {
      appliedVisible = Cursor::visible;
      SDL_ShowCursor(appliedVisible ? SDL_ENABLE : SDL_DISABLE);
    }
    // A counter rather than a flag: several requests between two pumps are applied once, with the
    // latest values.
    if (Screen::resolutionRequests != resolutionRequests) {
      resolutionRequests = Screen::resolutionRequests;
      if (Screen::fullScreen != fullscreen) {
        fullscreen = Screen::fullScreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      }
      // In desktop fullscreen the size follows the desktop, so a requested size is used only when
      // windowed. SyncScreen then replaces the request with what the window reports.
      if (!fullscreen) SDL_SetWindowSize(window, Screen::width, Screen::height);
      SyncScreen();
    }
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() { impl_->Destroy(); }

// Looks only at environment variables and does not try to connect. A variable set to nothing
// counts as unset, and a named SDL driver is accepted without a display.
bool Window::DisplayAvailable(std::string& reason) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((x11 && *x11) || (wayland && *wayland) || (driver && *driver)) return true;
  reason = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
  // Touches arrive as finger events; the mouse copies SDL would make of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (!impl_->Create(title, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI,
                     error)) {
    impl_->Destroy();
    return false;
  }
  SDL_GL_SetSwapInterval(1);
  // Controllers are optional: if their subsystem fails, the window still opens.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl_->controllersStarted = true;
  // Requests made before the window opened count as already handled, so the first pump does not
  // resize it.
  impl_->resolutionRequests = Screen::resolutionRequests;
  impl_->SyncScreen();
  Log::InfoF("window open: ", Screen::width, "x", Screen::height, ", ",
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

bool Window::OpenOffscreen(int width, int height, std::string& error) {
  // Set before anything is created, since Drawable, Present, ToggleFullscreen and the cursor
  // handling all branch on it.
  impl_->offscreen = true;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (!impl_->Create("Ironshift", width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, error)) {
    impl_->Destroy();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  return true;
}

// A quit or close only clears the result; the remaining events are still handled before it
// returns.
bool Window::PumpEvents() {
  Impl& m = *impl_;
  // Without a running input system, device events are dropped, but window events, F11 and
  // controller connections are still handled.
  const bool feed = Engine::Exists() && Engine::Current().GetSystem<InputSystem>();
  auto devices = [] { return Input::Devices(); };
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m.focus) {
          m.focus = false;
          // Key releases after this go to another window, so held input is let go now, before the
          // focus callback runs.
          if (feed) devices().ReleaseAll();
          if (onFocusChanged) onFocusChanged(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !m.focus) {
          m.focus = true;
          if (onFocusChanged) onFocusChanged(true);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          m.width = e.window.data1;
          m.height = e.window.data2;
          m.SyncScreen();
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          open = false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // Ignoring repeats keeps a held F11 from flipping back and forth. The key is still passed
        // on to the input system below.
        if (down && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) ToggleFullscreen();
        if (!feed || e.key.repeat) break;
        if (auto k = KeyOf(e.key.keysym.scancode)) down ? devices().KeyDown(*k) : devices().KeyUp(*k);
        break;
      }
      case SDL_MOUSEMOTION:
        if (!feed || e.motion.which == SDL_TOUCH_MOUSEID) break;
        devices().MouseMove(m.ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        // Relative movement is sent apart from the position because a locked cursor has no useful
        // position. SDL counts y downward, hence the sign.
        devices().MouseMotion({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!feed || e.button.which == SDL_TOUCH_MOUSEID) break;
        // SDL numbers middle 2 and right 3; the input system gets left 0, right 1, middle 2. Other
        // buttons are ignored.
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) break;
        // The position goes first, so the press lands where the click happened even without a
        // motion event before it.
        devices().MouseMove(m.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        e.type == SDL_MOUSEBUTTONDOWN ? devices().MouseButtonDown(b) : devices().MouseButtonUp(b);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (feed) devices().MouseWheel({e.wheel.preciseX, e.wheel.preciseY});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (!feed) break;
        int w = 0, h = 0;
        m.Drawable(w, h);
        // SDL gives touches as fractions of the window with y down: (0.25, 0.25) on 1600x1200
        // becomes (400, 900).
        const Vector2 p(e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h));
        // Only a touch-down assigns a number, so moves and releases of a finger whose start was
        // not seen are skipped.
        const int id = m.FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        if (e.type == SDL_FINGERDOWN) {
          devices().FingerDown(id, p);
        } else if (e.type == SDL_FINGERMOTION) {
          devices().FingerMove(id, p);
        } else {
          devices().FingerUp(id, p);
          // Forgotten only after its release is delivered; an empty map is what lets the numbering
          // restart.
          m.fingers.erase(e.tfinger.fingerId);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // In this event which is a device index, while in the removal event it is an instance id,
        // so the id is looked up here for the map.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          if (m.controllers.count(id)) {
            // Opening a pad that is already open adds a reference to it; closing drops just that
            // one.
            SDL_GameControllerClose(c);
          } else {
            m.controllers[id] = c;
            Log::InfoF("controller connected: ", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed");
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = m.controllers.find(e.cdevice.which); it != m.controllers.end()) {
          SDL_GameControllerClose(it->second);
          m.controllers.erase(it);
          Log::Info("controller disconnected");
          // Whatever the pad held is let go rather than stuck on.
          if (feed)
            for (int a = 1; a < kGamepadAxisCount; ++a) devices().ControllerAxis(static_cast<GamepadAxis>(a), 0.0f);
          if (feed)
            for (int b = 1; b < kGamepadButtonCount; ++b)
              devices().ControllerButton(static_cast<GamepadButton>(b), false);
        }
        break;
      case SDL_CONTROLLERAXISMOTION: {
        if (!feed) break;
        // Axis values run from -32768 to 32767, so the lowest gives slightly less than -1 and
        // needs the clamp. Triggers rest at 0 and reach 1.
        float v = static_cast<float>(e.caxis.value) / 32767.0f;
        v = std::clamp(v, -1.0f, 1.0f);
        GamepadAxis a = GamepadAxis::None;
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX: a = GamepadAxis::LeftX; break;
          // SDL's stick y grows downward; the sign is turned so that pushing up is positive.
          case SDL_CONTROLLER_AXIS_LEFTY: a = GamepadAxis::LeftY; v = -v; break;
          case SDL_CONTROLLER_AXIS_RIGHTX: a = GamepadAxis::RightX; break;
          case SDL_CONTROLLER_AXIS_RIGHTY: a = GamepadAxis::RightY; v = -v; break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT: a = GamepadAxis::LeftTrigger; break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: a = GamepadAxis::RightTrigger; break;
          default: break;
        }
        if (a != GamepadAxis::None) devices().ControllerAxis(a, v);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (!feed) break;
        if (GamepadButton b = ButtonOf(e.cbutton.button); b != GamepadButton::None)
          devices().ControllerButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      default:
        break;
    }
  }
  // Runs after the queue is drained, so it works with the newest window size and focus state.
  m.ApplyCursorAndResolution();
  return open;
}

void Window::Present() {
  // An offscreen window has nowhere to show a frame, so there is no swap.
  if (!impl_->offscreen) SDL_GL_SwapWindow(impl_->window);
}

bool Window::hasFocus() const { return impl_->focus; }
bool Window::offscreen() const { return impl_->offscreen; }
bool Window::fullscreen() const { return impl_->fullscreen; }

int Window::drawableWidth() const {
  int w = 0, h = 0;
  impl_->Drawable(w, h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  impl_->Drawable(w, h);
  return h;
}

// Uses borderless desktop fullscreen, leaving the display mode alone. SyncScreen also updates
// Screen::fullScreen, so a later resolution request does not undo the toggle by accident.
void Window::ToggleFullscreen() {
  if (impl_->offscreen) return;
  impl_->fullscreen = !impl_->fullscreen;
  SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  impl_->SyncScreen();
}

}  // namespace ironshift
