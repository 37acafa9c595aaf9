/*
 * Builds the shared humanoid skeleton and turns poses into clips for it. The hips carry a bind
 * rotation, but poses and proportions are written as if they did not; the skeleton and
 * LocalRotation cancel it in the same way, and must stay in step.
 */
#include "content/models/humanoid.h"

#include "content/robot/robot_skeleton.h"
#include "engine/core/game_object.h"

namespace ironshift {

namespace {

// Takes the parent's layer, so the root's layer has to be set beforehand.
Transform* Bone(Transform* parent, const std::string& name, Vector3 local, Quaternion rotation = Quaternion::identity()) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = parent->gameObject()->layer;
  go->transform()->SetLocalPositionAndRotation(local, rotation);
  return go->transform();
}

// With bind B, hips turned by h and spine by s give h * B * inverse(B) * s, which is h * s: the
// bind drops out. Bones further down need no correction.
Quaternion LocalRotation(const std::string& bone, const Vector3& e) {
  const Quaternion q = Quaternion::Euler(e);
  if (bone == "Hips") return q * RobotHipsBind();
  if (bone == "Spine" || bone == "LeftUpperLeg" || bone == "RightUpperLeg") return Quaternion::Inverse(RobotHipsBind()) * q;
  return q;
}

std::string Mirrored(const std::string& bone) {
  if (bone.rfind("Left", 0) == 0) return "Right" + bone.substr(4);
  if (bone.rfind("Right", 0) == 0) return "Left" + bone.substr(5);
  return bone;
}

}  // namespace

HumanoidBones BuildHumanoidSkeleton(Transform* root, const HumanoidProportions& p) {
  HumanoidBones b;
  const Quaternion unbind = Quaternion::Inverse(RobotHipsBind());
  b.hips = Bone(root, "Hips", {0, kRobotHipsHeight, 0}, RobotHipsBind());
  b.hipsFrame = Bone(b.hips, "HipsParts", {}, unbind);
  // Offsets directly under the hips are turned back too, so "up" remains up.
  b.spine = Bone(b.hips, "Spine", unbind * Vector3(0, p.spine, 0), unbind);
  b.chest = Bone(b.spine, "Chest", {0, p.chest, 0});
  b.neck = Bone(b.chest, "Neck", {0, p.neck, 0});
  b.head = Bone(b.neck, "head", {0, p.head, 0});
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;
    const std::string n = s == 0 ? "Left" : "Right";
    b.upperArm[s] = Bone(b.chest, n + "UpperArm", {p.shoulder * side, p.shoulderHeight, 0});
    b.lowerArm[s] = Bone(b.upperArm[s], n + "LowerArm", {0, -p.upperArm, 0});
    b.hand[s] = Bone(b.lowerArm[s], n + "Hand", {0, -p.lowerArm, 0});
    b.upperLeg[s] = Bone(b.hips, n + "UpperLeg", unbind * Vector3(p.hip * side, -0.05f, 0), unbind);
    b.lowerLeg[s] = Bone(b.upperLeg[s], n + "LowerLeg", {0, -p.upperLeg, 0});
    b.foot[s] = Bone(b.lowerLeg[s], n + "Foot", {0, -p.lowerLeg, 0});
  }
  return b;
}

HumanPose MirrorPose(const HumanPose& pose) {
  HumanPose m;
  m.dy = pose.dy;
  // A mirror across the body keeps pitch and flips yaw and roll: left arm (10, 5, -6) becomes
  // right arm (10, -5, 6).
  for (const auto& [bone, e] : pose.rot) m.rot[Mirrored(bone)] = {e.x, -e.y, -e.z};
  return m;
}

std::shared_ptr<AnimationClip> MakeHumanClip(const std::string& name, float length, bool loop,
                                             const std::vector<PoseKey>& keys, Vector3 travel) {
  auto clip = AnimationClip::Create(name, length, loop);
  for (const PoseKey& k : keys) {
    // Every bone is keyed at every time; one the pose omits returns to zero, not to its previous
    // angle.
    for (const char* bone : kRobotBones) {
      auto it = k.pose.rot.find(bone);
      const Vector3 e = it == k.pose.rot.end() ? Vector3() : it->second;
      clip->Rotation(bone).Smooth().Key(k.time, LocalRotation(bone, e));
    }
    clip->Position("Hips").Smooth().Key(k.time, Vector3(0.0f, kRobotHipsHeight + k.pose.dy, 0.0f));
  }
  if (travel != Vector3()) clip->rootMotion.position.Linear().Key(0.0f, Vector3()).Key(length, travel);
  return clip;
}

}  // namespace ironshift
