#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/describe.h"

namespace ironshift {

// The humanoid bones the IK solver and GetBoneTransform know.
IRONSHIFT_ENUM(HumanBodyBones, Hips, Spine, Chest, Neck, Head, LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg,
               RightLowerLeg, RightFoot, LeftUpperArm, LeftLowerArm, LeftHand, RightUpperArm, RightLowerArm, RightHand,
               LeftEye, RightEye, LastBone);

// The four limb ends that IK can pull to a goal.
IRONSHIFT_ENUM(AvatarIKGoal, LeftFoot, RightFoot, LeftHand, RightHand);

// Which transform plays which humanoid bone, by name (searched anywhere under
// the animator's object). The default map names each bone as the enumeration
// does ("Hips", "LeftUpperLeg", ...); a skeleton with other names sets them.
class Avatar {
 public:
  Avatar();
  static std::shared_ptr<const Avatar> Default();

  Avatar& SetBone(HumanBodyBones bone, std::string transformName);
  const std::string& BoneName(HumanBodyBones bone) const;

 private:
  std::array<std::string, static_cast<std::size_t>(HumanBodyBones::LastBone)> names_;
};

// The bones a layer animates, by transform name (or path). A bone entered with
// its children also covers every transform below it. An empty mask covers all.
class AvatarMask {
 public:
  struct Entry {
    std::string bone;
    bool withChildren = false;
  };

  AvatarMask& Add(std::string bone, bool withChildren = false);
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace ironshift
