#pragma once

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/math/vector3.h"

namespace ironshift {

// A free-flying camera for looking around the level: F1 turns it on and off;
// on, it takes the screen from the view that had it, where that view stood,
// and W A S D move, Q and E go down and up (not below the world's floor),
// Shift goes faster and the mouse looks (the cursor is locked); off, the view
// it took over has the screen again. It runs in real time, so it also flies
// while the game is paused.
class DebugFlyCamera : public Behaviour {
 public:
  KeyCode toggleKey = KeyCode::F1;
  float speed = 18.0f;
  float fastMultiplier = 4.0f;
  // Degrees per pixel of mouse motion.
  float lookSensitivity = 0.15f;

  bool flying() const { return flying_; }
  void SetFlying(bool on);

  void Update() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  bool flying_ = false;
  // Its camera as it was before it took the screen.
  bool viewWasEnabled_ = false;
  float viewDepth_ = 0.0f;
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  CursorLockMode savedLock_ = CursorLockMode::None;
  bool savedVisible_ = true;
};

}  // namespace ironshift
