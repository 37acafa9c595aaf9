#pragma once

#include "engine/math/quaternion.h"

namespace ironshift {

// Every bone of the robot's skeleton, by name.
inline constexpr const char* kRobotBones[] = {
    "Hips",         "Spine",         "Chest",        "Neck",          "head",         "LeftUpperArm",
    "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",    "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot"};

// Height of the hips above the feet in the rest pose.
inline constexpr float kRobotHipsHeight = 1.0f;

// The hips bone is turned so that its own y axis runs along the body's
// right: the dive and flight tilt turns the hips about that axis and so
// pitches the body. Its forward still points out of the body's front.
inline Quaternion RobotHipsBind() { return Quaternion::Euler(0.0f, 0.0f, -90.0f); }

}  // namespace ironshift
