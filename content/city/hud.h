#pragma once

namespace ironshift {

class Transform;

// The gameplay HUD for a phone held sideways (16:9): "Canvas" > "HUD" with
// the movement "Joystick", the "LookPad" over the right half, the action
// "Buttons" (Jump, Fire, Fire1, Melee, Run, Walk, Crouch) and the "TopBar"
// with "ClockText", "ScoreText" and "CoinsText". Behaviours are wired in by
// the level flow.
Transform* BuildHud();

}  // namespace ironshift
