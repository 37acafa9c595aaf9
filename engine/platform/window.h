#pragma once

#include <memory>
#include <string>

#include "engine/math/color.h"

namespace ironshift {

// The desktop window with its OpenGL 3.3 context.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with the reason when there is no display to open a window on.
  static bool DisplayAvailable(std::string& reason);

  bool Open(const std::string& title, int width, int height, std::string& error);
  // Handles window events; false once the player has closed the window.
  bool PumpEvents();
  void Clear(const Color& color);
  void Present();
  bool hasFocus() const;
  int drawableWidth() const;
  int drawableHeight() const;
  void ToggleFullscreen();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ironshift
