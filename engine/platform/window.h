#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ironshift {

// The desktop window with its OpenGL 3.3 context, or an invisible one on
// SDL's offscreen driver for headless frames. Pumping its events feeds the
// keyboard, mouse, fingers and game controllers into the input system.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with the reason when there is no display to open a window on.
  static bool DisplayAvailable(std::string& reason);

  // Resizable, high-DPI aware; Screen follows its drawable size.
  bool Open(const std::string& title, int width, int height, std::string& error);
  // An invisible window on the offscreen driver (EGL), for rendering without a display.
  bool OpenOffscreen(int width, int height, std::string& error);

  // Handles window events and hands device events to Input::Devices() when
  // an input system is running; false once the player has closed the window.
  bool PumpEvents();
  void Present();
  bool hasFocus() const;
  bool offscreen() const;
  bool fullscreen() const;
  int drawableWidth() const;
  int drawableHeight() const;
  void ToggleFullscreen();

  // Called with false when the window loses focus and true when it gets it back.
  std::function<void(bool focused)> onFocusChanged;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ironshift
