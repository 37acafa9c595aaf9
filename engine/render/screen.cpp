/*
 * Clamps and stores resolution requests, and exposes the screen to the describe system, where
 * setting one dimension keeps the other and still counts as a request.
 */
#include "engine/render/screen.h"

#include "engine/core/describe.h"

namespace ironshift {

void Screen::SetResolution(int w, int h, bool full) {
  width = w < 1 ? 1 : w;
  height = h < 1 ? 1 : h;
  fullScreen = full;
  ++resolutionRequests;
}

namespace {

// The initialiser exists for its side effect, registering the global during static initialisation.
[[maybe_unused]] const bool kScreenGlobal = [] {
  RegisterGlobal("Screen", [](Describer& d) {
    d.Property<int>("width", [] { return Screen::width; }, [](int v) { Screen::SetResolution(v, Screen::height, Screen::fullScreen); });
    d.Property<int>("height", [] { return Screen::height; }, [](int v) { Screen::SetResolution(Screen::width, v, Screen::fullScreen); });
    d.Field("fullScreen", Screen::fullScreen);
  });
  return true;
}();

}  // namespace
}  // namespace ironshift
