#pragma once

#include <memory>

#include "engine/animation/animator_controller.h"
#include "engine/animation/avatar.h"

namespace ironshift {

// The robot's three animator controllers, built once and shared by every
// robot: on foot and combat, swimming, flying.
struct RobotControllers {
  std::shared_ptr<AnimatorController> baseC;
  std::shared_ptr<AnimatorController> swim;
  std::shared_ptr<AnimatorController> fly;
};

const RobotControllers& GetRobotControllers();

// The robot skeleton's humanoid map: default names, with the head bone
// called "head" (the orbit camera's first-person anchor looks for it).
std::shared_ptr<const Avatar> RobotAvatar();

}  // namespace ironshift
