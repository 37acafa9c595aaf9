#pragma once

#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/math/vector3.h"
#include "game/level/level_manager.h"

namespace ironshift {

IRONSHIFT_ENUM(PedestrianMood, Strolling, Pausing, Fleeing, Cowering);

// A person walking a stretch of pavement to and fro. No part of the game's
// rules: it steps aside for the player passing close, and runs from shots
// and blasts nearby, then cowers until it has been quiet a while.
class Pedestrian final : public Behaviour {
 public:
  // The ends of its stretch, and the way to the buildings (away from the road).
  Vector3 from;
  Vector3 to;
  Vector3 aside{0.0f, 0.0f, -1.0f};
  float walkSpeed = 1.3f;
  float runSpeed = 4.5f;
  // How near the player comes before it steps aside, and how far it steps.
  float keepAway = 2.5f;
  float stepAside = 1.1f;
  // How near a shot or a blast must be to scare it.
  float hearing = 30.0f;
  // Where on its stretch it starts (0 at from, 1 at to).
  float startAlong = 0.0f;
  // Holds its own: asking for the scene's would make one in a scene without.
  Ref<LevelManager> level;

  PedestrianMood mood() const { return mood_; }

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  void Play(const char* state);
  Vector3 Along() const;

  PedestrianMood mood_ = PedestrianMood::Strolling;
  bool towardTo_ = true;
  float along_ = 0.0f;  // 0 at from, 1 at to
  float offset_ = 0.0f;
  float timer_ = 0.0f;
  float sinceLook_ = 0.0f;
  float calm_ = 0.0f;
  const char* playing_ = nullptr;
};

}  // namespace ironshift
