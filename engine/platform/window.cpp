#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace ironshift {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool focus = true;
  bool fullscreen = false;
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (impl_->window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::DisplayAvailable(std::string& reason) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((x11 && *x11) || (wayland && *wayland) || (driver && *driver)) return true;
  reason = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  impl_->context = SDL_GL_CreateContext(impl_->window);
  if (!impl_->context) {
    error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetSwapInterval(1);
  Log::InfoF("window open: ", width, "x", height, ", ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

bool Window::PumpEvents() {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) impl_->focus = false;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) impl_->focus = true;
    }
  }
  return open;
}

void Window::Clear(const Color& color) {
  glViewport(0, 0, drawableWidth(), drawableHeight());
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::Present() { SDL_GL_SwapWindow(impl_->window); }

bool Window::hasFocus() const { return impl_->focus; }

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void Window::ToggleFullscreen() {
  impl_->fullscreen = !impl_->fullscreen;
  SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace ironshift
