#pragma once

namespace ironshift {

// The size of the window (or of the headless frame) in pixels. The platform
// layer writes width and height when the window changes; SetResolution asks
// for a new size and takes effect at once headless.
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96.0f;
  static inline bool fullScreen = false;
  // Bumped on every SetResolution, so the platform layer sees a request.
  static inline int resolutionRequests = 0;

  // Sizes below one pixel are raised to one.
  static void SetResolution(int width, int height, bool fullScreen);
  static float aspect() { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
};

}  // namespace ironshift
