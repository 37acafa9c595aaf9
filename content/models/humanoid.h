#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace ironshift {

// The shared humanoid skeleton (the robot's bones, content/robot/robot_skeleton.h)
// built at a body's own proportions, and clips authored for it pose by pose.

struct HumanoidProportions {
  // From the body's centre line to a shoulder joint, and to a hip joint.
  float shoulder = 0.23f;
  float hip = 0.11f;
  float upperArm = 0.31f;
  float lowerArm = 0.28f;
  float upperLeg = 0.45f;
  float lowerLeg = 0.45f;
  // Hips to spine to chest to neck to head.
  float spine = 0.1f;
  float chest = 0.2f;
  float neck = 0.3f;
  float head = 0.08f;
  // The shoulder joint above the chest bone.
  float shoulderHeight = 0.24f;
};

// Index 0 is the left side, 1 the right.
struct HumanoidBones {
  Transform* hips = nullptr;
  // Under the hips, turned back from their bind: parts hang here in the body's axes.
  Transform* hipsFrame = nullptr;
  Transform* spine = nullptr;
  Transform* chest = nullptr;
  Transform* neck = nullptr;
  Transform* head = nullptr;
  Transform* upperArm[2] = {};
  Transform* lowerArm[2] = {};
  Transform* hand[2] = {};
  Transform* upperLeg[2] = {};
  Transform* lowerLeg[2] = {};
  Transform* foot[2] = {};
};

// The bones under root, named as the robot's, the hips at the robot's hips height.
HumanoidBones BuildHumanoidSkeleton(Transform* root, const HumanoidProportions& p = {});

// A pose in the body's frame: Euler degrees per bone (a positive x swings a
// hanging limb backward and tips the head and the body forward), and the
// hips' drop or rise.
struct HumanPose {
  std::map<std::string, Vector3> rot;
  float dy = 0.0f;
  HumanPose& R(const std::string& bone, float x, float y = 0.0f, float z = 0.0f) {
    rot[bone] = {x, y, z};
    return *this;
  }
  // Adds to a bone's turn.
  HumanPose& Add(const std::string& bone, float x, float y = 0.0f, float z = 0.0f) {
    rot[bone] = rot[bone] + Vector3(x, y, z);
    return *this;
  }
  HumanPose& Down(float d) {
    dy = d;
    return *this;
  }
};

// The same pose for the other side of the body.
HumanPose MirrorPose(const HumanPose& pose);

struct PoseKey {
  float time;
  HumanPose pose;
};

// A clip through the key poses, every bone keyed at every key (so clips
// blend with no bone left behind), smooth between keys; `travel` is the
// root's way over the clip, for characters moved by their animation.
std::shared_ptr<AnimationClip> MakeHumanClip(const std::string& name, float length, bool loop,
                                             const std::vector<PoseKey>& keys, Vector3 travel = {});

}  // namespace ironshift
