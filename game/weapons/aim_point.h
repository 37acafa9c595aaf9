#pragma once

#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"

namespace ironshift {

// The solid volume that weapons strike on a target: the first enabled collider
// that is not a trigger on the object itself, else below it; null when none.
Collider* HitVolumeOf(const GameObject* target);

// Where a shot at the target flies: its origin raised by height, as the aiming
// rules say, but kept inside the target's hit volume, so a rule written for a
// form about four units tall still lands on a shorter one (the robot, the car,
// a soldier). A target tall enough keeps the rule's point unchanged.
Vector3 AimPointOn(const GameObject* target, float height);

}  // namespace ironshift
