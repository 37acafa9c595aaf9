/*
 * Builds a small skeleton with an animator on it, the clips that pose it, and the fixture that
 * owns the engine they live in. MakeRig creates the bones from the hips outwards and sets the
 * controller last, when the whole skeleton exists. Rig::Bone turns a bone name into its path from
 * the root, and SpineYaw reads back the angle that YawClip wrote.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace ironshift::testing {

// A small humanoid: hips one unit up, a spine chain, straight legs and arms,
// bones named as the default avatar names them.
struct Rig {
  GameObject* root = nullptr;
  Animator* animator = nullptr;

  Transform* Bone(const std::string& name) const { return root->transform()->Find(BonePath(name)); }
  static std::string BonePath(const std::string& name);
};

inline Transform* AddBone(Transform* parent, const char* name, Vector3 local) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(local);
  return go->transform();
}

inline std::string Rig::BonePath(const std::string& name) {
  // Paths start below the root and must match the parents MakeRig gives the bones. A name not
  // listed is passed through unchanged, so a full path works too.
  static const std::pair<const char*, const char*> paths[] = {
      {"Hips", "Hips"},
      {"Spine", "Hips/Spine"},
      {"Chest", "Hips/Spine/Chest"},
      {"Neck", "Hips/Spine/Chest/Neck"},
      {"Head", "Hips/Spine/Chest/Neck/Head"},
      {"LeftUpperLeg", "Hips/LeftUpperLeg"},
      {"LeftLowerLeg", "Hips/LeftUpperLeg/LeftLowerLeg"},
      {"LeftFoot", "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot"},
      {"RightUpperLeg", "Hips/RightUpperLeg"},
      {"RightLowerLeg", "Hips/RightUpperLeg/RightLowerLeg"},
      {"RightFoot", "Hips/RightUpperLeg/RightLowerLeg/RightFoot"},
  };
  for (const auto& [n, p] : paths)
    if (name == n) return p;
  return name;
}

inline Rig MakeRig(std::shared_ptr<AnimatorController> controller, const char* name = "Hero") {
  Rig rig;
  rig.root = GameObject::Create(name);
  Transform* hips = AddBone(rig.root->transform(), "Hips", {0, 1, 0});
  Transform* spine = AddBone(hips, "Spine", {0, 0.2f, 0});
  Transform* chest = AddBone(spine, "Chest", {0, 0.2f, 0});
  Transform* neck = AddBone(chest, "Neck", {0, 0.2f, 0});
  AddBone(neck, "Head", {0, 0.1f, 0});
  // -1 makes the left leg and 1 the right, so the upper legs sit at x = -0.1 and 0.1. The feet end
  // 1 - 0.45 - 0.45 = 0.1 above the root.
  for (float side : {-1.0f, 1.0f}) {
    const std::string s = side < 0 ? "Left" : "Right";
    Transform* upper = AddBone(hips, (s + "UpperLeg").c_str(), {0.1f * side, 0, 0});
    Transform* lower = AddBone(upper, (s + "LowerLeg").c_str(), {0, -0.45f, 0});
    AddBone(lower, (s + "Foot").c_str(), {0, -0.45f, 0});
  }
  rig.animator = rig.root->AddComponent<Animator>();
  rig.animator->SetRuntimeAnimatorController(std::move(controller));
  return rig;
}

// A clip that holds the spine turned by `yaw` degrees about y.
inline std::shared_ptr<AnimationClip> YawClip(const std::string& name, float yaw, float length = 1.0f, bool loop = true) {
  auto clip = AnimationClip::Create(name, length, loop);
  clip->Rotation("Spine").Key(0, Quaternion::Euler(0, yaw, 0)).Key(length, Quaternion::Euler(0, yaw, 0));
  return clip;
}

// Every bone of the rig at rest, as a full-body clip keys them: the pose is
// rewritten each frame, so IK starts from it afresh.
inline std::shared_ptr<AnimationClip> RestClip(const std::string& name = "rest") {
  auto clip = AnimationClip::Create(name, 1.0f, true);
  for (const char* bone : {"Hips", "Spine", "Chest", "Neck", "Head", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
                           "RightUpperLeg", "RightLowerLeg", "RightFoot"})
    clip->Rotation(bone).Key(0, Quaternion::identity());
  clip->Position("Hips").Key(0, Vector3(0, 1, 0));
  return clip;
}

// Brings the angle into the range above -180 and up to 180, so that turns to either side compare
// directly: a spine set to -20 that reads as 340 comes back as -20.
inline float SpineYaw(const Rig& rig) {
  float y = rig.Bone("Spine")->localEulerAngles().y;
  return y > 180.0f ? y - 360.0f : y;
}

class AnimationTest : public ::testing::Test {
 protected:
  // Built anew for each test and before its body runs, so objects created there have an engine.
  Engine engine{EngineConfig{}};
  static constexpr float kFrame = 1.0f / 60.0f;
};

}  // namespace ironshift::testing
