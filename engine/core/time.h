#pragma once

namespace ironshift {

// The frame clock, written by the engine at the start of every frame (and of
// every physics step, where deltaTime reads the fixed step).
struct Time {
  static inline float time = 0.0f;
  static inline float unscaledTime = 0.0f;
  static inline float deltaTime = 0.0f;
  static inline float unscaledDeltaTime = 0.0f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float fixedTime = 0.0f;
  static inline float timeScale = 1.0f;
  // The frame clamps the scale to 0..kMaxTimeScale: a hundred times real time
  // is already more than any step of the game is made for.
  static constexpr float kMaxTimeScale = 100.0f;
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline float realtimeSinceStartup = 0.0f;
  static inline int frameCount = 0;
  static inline bool inFixedTimeStep = false;
  // Double-precision clocks for waits that must not drift in long sessions.
  static inline double timeAsDouble = 0.0;
  static inline double unscaledTimeAsDouble = 0.0;

  static void Reset();
};

}  // namespace ironshift
