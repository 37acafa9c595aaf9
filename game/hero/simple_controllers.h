#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphic.h"

namespace ironshift {

// Movement settings of the small character controller.
struct Humanoid {
  float Speed = 1.0f;  // units per second

  void Describe(Describer& d);
};

// A minimal rigid-body walker: the raw stick feeds the animator's
// "VelocityX" and "VelocityY" and, unless the animator moves it by root
// motion, moves the body along the world axes; "Grounded" says whether a ray
// straight down finds anything.
class CharacterController : public Behaviour {
 public:
  Humanoid Human;
  Ref<Rigidbody> Rb;
  Ref<Animator> Anim;
  Vector3 MoveInputs;

  void Start() override;
  void FixedUpdate() override;
  void Describe(Describer& d) override;
};

// A ball rolled by the stick that gathers "Pick Up" collectibles: the count
// shows as "Count: N", and twelve win.
class PlayerController : public Behaviour {
 public:
  static constexpr int32_t kToWin = 12;

  float speed = 0.0f;
  Ref<Text> countText;
  Ref<Text> winText;
  Ref<Rigidbody> rb;
  int32_t count = 0;
  Vector3 movement;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  void SetCountText();
};

}  // namespace ironshift
