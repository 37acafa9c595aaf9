#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/packages/camera_effects.h"
#include "engine/physics/rigidbody.h"
#include "game/creatures/fly_behaviour.h"
#include "game/hero/step_buttons.h"

namespace ironshift {

class HeroCtrl;
class LevelManager;

// A helicopter the robot can take. Parked, it shows the robot's Board
// control while the robot stands beside it on foot. Boarding puts the robot
// away and makes the helicopter the form in play: its own orbit camera comes
// on, its flight behaviours (the shared holder's list, FlyBehaviour among
// them) fly it on the stick relative to that camera, the look pad turns the
// camera and Jump climbs. Land takes it straight down; once it stands on the
// ground the robot steps out beside it, on its feet.
class HelicopterRide : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<GameObject> robot;
  Ref<Rigidbody> body;
  // The shared references of the flyer: its orbit camera and the behaviours
  // that fly it.
  Ref<BasicBehaviour> flight;
  // The helicopter's own camera, on only during a ride.
  Ref<GameObject> view;
  Ref<Transform> rotor;
  Ref<AudioSource> rotorSound;
  // What the robot's HUD shows that means nothing in a helicopter: put away
  // for the ride, each back as it was after it.
  std::vector<Ref<GameObject>> hiddenWhileRiding;

  // From the robot's middle to the helicopter's, on the ground.
  float boardDistance = 6.0f;
  // Upward acceleration while Jump is held, and the speed of the descent.
  float climbAcceleration = 16.0f;
  float descentSpeed = 5.0f;
  // Rotor turns per second in flight.
  float rotorSpeed = 6.0f;
  float drag = 2.0f;

  // Run-time state.
  bool riding = false;
  bool landing = false;
  float rotorTurn = 0.0f;

  // Whether the Board control has anything to do now.
  bool CanBoard() const;
  void Board();
  // Down to the ground, then out.
  void Land();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  enum Button : std::size_t { kClimb };
  StepButtons<1> buttons_{{"Jump"}};
  // The landing's last height, and how long it has not come down.
  float lastY_ = 0.0f;
  float heldUp_ = 0.0f;
  std::vector<bool> shownBefore_;
  void StepOut();
  void SetFlying(bool on);
  Vector3 GroundBeside() const;
  HeroCtrl* Hero() const;
};

}  // namespace ironshift
