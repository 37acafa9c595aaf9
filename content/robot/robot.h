#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/vector3.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

// The robot form of the player: a mech of rigid parts on a humanoid skeleton
// with its ragdoll, its four weapons (in hand and in holster), its three
// animator controllers and its own orbit camera ("RobotCamera", tagged
// "MainCamera", made under cameraRig: not a child of the robot, so it stays
// when the robot is away). The root carries HeroCtrl, HeroCamera (whose cam is
// that camera), the animator, the capsule and rigid body, PlayerHealth and
// Shooter; it is tagged "Player" and is what the level manager keeps in
// PlayerMain. It takes off into its opening flight on its first step.
//
// Physics layers: the root is on 9 (collisions with 8 are switched off by
// HeroCtrl), the skeleton and its ragdoll shapes on 8.
GameObject* BuildRobot(Scene& scene, const Vector3& position, WeaponState weapon = WeaponState::Sword,
                       Transform* cameraRig = nullptr);

// The robot's figure alone under parent, standing idle with its weapons
// holstered: no body, camera or controller (the robot selection's stage).
GameObject* BuildRobotFigure(Transform* parent);

}  // namespace ironshift
