// The animator's IK: goals and look-at set in OnAnimatorIK, solved on the
// bones after the hook returns.

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/animation/animator_runtime.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"

namespace ironshift {

namespace {

using HB = HumanBodyBones;

// A limb as three joints; SolveTwoBone turns the first two and keeps both segment lengths.
struct Limb {
  HB upper, lower, end;
};

// In AvatarIKGoal order, so one index picks both the goal and its limb. SolveIK also relies on the
// legs coming first: g < 2 means a leg.
constexpr Limb kLimbs[4] = {
    {HB::LeftUpperLeg, HB::LeftLowerLeg, HB::LeftFoot},
    {HB::RightUpperLeg, HB::RightLowerLeg, HB::RightFoot},
    {HB::LeftUpperArm, HB::LeftLowerArm, HB::LeftHand},
    {HB::RightUpperArm, HB::RightLowerArm, HB::RightHand},
};

// NaN becomes 0, so a bad weight switches its effect off instead of spreading into bone rotations.
float Weight(float w) { return std::isnan(w) ? 0.0f : Mathf::Clamp01(w); }

// Keeps the index inside the four goals: a value past the end, or a negative one made huge by the
// cast, lands on 3, the right hand.
std::size_t GoalIndex(AvatarIKGoal goal) {
  return std::min(static_cast<std::size_t>(goal), std::size_t{3});
}

// Turns a bone in world space, keeping its position.
void TurnWorld(Transform* t, const Quaternion& q) { t->SetRotation((q * t->rotation()).normalized()); }

// Bends upper and lower so that end reaches as close to target as the limb's
// lengths allow, keeping the side the limb bends to now; a straight limb
// bends towards hint.
void SolveTwoBone(Transform* upper, Transform* lower, Transform* end, const Vector3& target, const Vector3& hint) {
  const Vector3 a = upper->position();
  const Vector3 b = lower->position();
  const Vector3 c = end->position();
  const float l1 = Vector3::Distance(a, b);
  const float l2 = Vector3::Distance(b, c);
  const Vector3 toTarget = target - a;
  const float reach = toTarget.magnitude();
  // A segment without length, or a target on the upper joint, gives no direction to work with, so
  // the limb keeps its pose.
  if (l1 < 1e-5f || l2 < 1e-5f || reach < 1e-5f) return;
  const Vector3 dir = toTarget / reach;
  // The small margins keep the triangle from going flat and dist above zero for the division
  // below. With lengths 0.5 and 0.4, a target 2 away is treated as 0.8999 away.
  const float dist = Mathf::Clamp(reach, std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);

  // The part of the upper segment that stands off the line from root to end: the side the joint is
  // on now.
  Vector3 bend = Vector3::ProjectOnPlane(b - a, (c - a).normalized());
  if (bend.sqrMagnitude() < 1e-8f) bend = hint;
  bend = Vector3::ProjectOnPlane(bend, dir);
  // The hint may itself lie along dir. Up and right can't both do so, which leaves Normalize a
  // usable vector.
  if (bend.sqrMagnitude() < 1e-10f) bend = Vector3::ProjectOnPlane(hint, dir);
  if (bend.sqrMagnitude() < 1e-10f) bend = Vector3::ProjectOnPlane(Vector3::up(), dir);
  if (bend.sqrMagnitude() < 1e-10f) bend = Vector3::ProjectOnPlane(Vector3::right(), dir);
  bend.Normalize();

  // Law of cosines: how far along dir the middle joint lies, then how far out. With both lengths
  // 0.5 and dist 0.6, along is 0.3 and out is 0.4. The max stops rounding from putting a negative
  // under the root.
  const float along = (l1 * l1 - l2 * l2 + dist * dist) / (2.0f * dist);
  const float out = std::sqrt(std::max(0.0f, l1 * l1 - along * along));
  const Vector3 knee = a + dir * along + bend * out;

  // Turning upper carries lower and end with it, so their positions are read again before lower is
  // turned.
  TurnWorld(upper, Quaternion::FromToRotation(b - a, knee - a));
  const Vector3 kneeNow = lower->position();
  const Vector3 endNow = end->position();
  TurnWorld(lower, Quaternion::FromToRotation(endNow - kneeNow, a + dir * dist - kneeNow));
}

}  // namespace

// Starts each pass from the animated pose with zero weights, so getters return that pose until a
// setter runs, and a goal must be weighted again in every pass to take effect.
void Animator::BeginIKPass() {
  Runtime& rt = *rt_;
  for (std::size_t g = 0; g < 4; ++g) {
    Runtime::IKGoal& goal = rt.goals[g];
    goal.positionWeight = 0.0f;
    goal.rotationWeight = 0.0f;
    if (Transform* end = rt.human[static_cast<std::size_t>(kLimbs[g].end)].get()) {
      goal.position = end->position();
      goal.rotation = end->rotation();
    } else {
      goal.position = transform()->position();
      goal.rotation = transform()->rotation();
    }
  }
  // Zero weight alone disables the look; its position and shares keep their last values.
  rt.lookAt.weight = 0.0f;
  Transform* hips = rt.human[static_cast<std::size_t>(HB::Hips)].get();
  rt.bodyPosition = hips ? hips->position() : transform()->position();
  rt.bodyRotation = hips ? hips->rotation() : transform()->rotation();
  rt.bodyPositionSet = false;
  rt.bodyRotationSet = false;
}

// Works from the hips outwards: body, then look, then limbs. The limbs come last because hip and
// spine turns move the hands and feet, which would pull them off their goals.
void Animator::SolveIK() {
  Runtime& rt = *rt_;
  auto bone = [&](HB b) { return rt.human[static_cast<std::size_t>(b)].get(); };

  if (Transform* hips = bone(HB::Hips)) {
    if (rt.bodyPositionSet) hips->SetPosition(rt.bodyPosition);
    if (rt.bodyRotationSet) hips->SetRotation(rt.bodyRotation);
  }

  const Runtime::LookAt& look = rt.lookAt;
  Transform* head = bone(HB::Head);
  if (look.weight > 0.0f && head) {
    // The look turns from the way the character faces.
    const Vector3 facing = transform()->forward();
    Vector3 wanted = (look.position - head->position()).normalized();
    // A target right at the head has no direction, so the look is skipped.
    if (wanted.sqrMagnitude() > 0.0f) {
      // Clamp 0 allows 180 degrees, 0.5 allows 90, and 1 allows no turn.
      const float maxAngle = 180.0f * (1.0f - Weight(look.clamp));
      if (Vector3::Angle(facing, wanted) > maxAngle)
        wanted = Vector3::RotateTowards(facing, wanted, maxAngle * Mathf::Deg2Rad, 0.0f).normalized();
      const Quaternion turn = Quaternion::FromToRotation(facing, wanted);
      // Spine turns carry the head, and head turns the eyes, so each stage adds only what the
      // earlier ones left. At weight 1 with body 0.3, head 0.8 and eyes 1, the shares are 0.3, 0.5
      // and 0.2.
      const float body = look.weight * Weight(look.body);
      const float headShare = std::max(0.0f, look.weight * Weight(look.head) - body);
      const float eyes = std::max(0.0f, look.weight * Weight(look.eyes) - body - headShare);
      // Splits a share evenly over the bones present: 0.3 gives spine and chest 0.15 each, or all
      // of it to one if the other is missing.
      auto spread = [&](std::initializer_list<Transform*> chain, float share) {
        int count = 0;
        for (Transform* t : chain) count += t ? 1 : 0;
        if (count == 0 || share <= 0.0f) return;
        const Quaternion step = Quaternion::Slerp(Quaternion::identity(), turn, share / static_cast<float>(count));
        for (Transform* t : chain)
          if (t) TurnWorld(t, step);
      };
      spread({bone(HB::Spine), bone(HB::Chest)}, body);
      spread({bone(HB::Neck), head}, headShare);
      if (eyes > 0.0f) {
        // Both eyes take the full step, since neither carries the other.
        const Quaternion step = Quaternion::Slerp(Quaternion::identity(), turn, eyes);
        if (Transform* e = bone(HB::LeftEye)) TurnWorld(e, step);
        if (Transform* e = bone(HB::RightEye)) TurnWorld(e, step);
      }
    }
  }

  const Vector3 forward = transform()->forward();
  for (std::size_t g = 0; g < 4; ++g) {
    const Runtime::IKGoal& goal = rt.goals[g];
    Transform* upper = bone(kLimbs[g].upper);
    Transform* lower = bone(kLimbs[g].lower);
    Transform* end = bone(kLimbs[g].end);
    if (!upper || !lower || !end) continue;
    if (goal.positionWeight > 0.0f) {
      const Vector3 target = Vector3::Lerp(end->position(), goal.position, goal.positionWeight);
      // Knees bend forwards, elbows backwards.
      SolveTwoBone(upper, lower, end, target, g < 2 ? forward : -forward);
    }
    // Comes after the position solve, which swings the end bone along with its limb.
    if (goal.rotationWeight > 0.0f)
      end->SetRotation(Quaternion::Slerp(end->rotation(), goal.rotation, goal.rotationWeight));
  }
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) { rt_->goals[GoalIndex(goal)].position = position; }
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return rt_->goals[GoalIndex(goal)].position; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  rt_->goals[GoalIndex(goal)].positionWeight = Weight(weight);
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return rt_->goals[GoalIndex(goal)].positionWeight; }
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
  rt_->goals[GoalIndex(goal)].rotation = rotation.normalized();
}
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return rt_->goals[GoalIndex(goal)].rotation; }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  rt_->goals[GoalIndex(goal)].rotationWeight = Weight(weight);
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return rt_->goals[GoalIndex(goal)].rotationWeight; }

void Animator::SetLookAtPosition(const Vector3& position) { rt_->lookAt.position = position; }

// SolveIK uses the overall weight as stored, so the clamp here is what bounds it. The other shares
// are scaled by it.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  Runtime::LookAt& l = rt_->lookAt;
  l.weight = Weight(weight);
  l.body = Weight(bodyWeight);
  l.head = Weight(headWeight);
  l.eyes = Weight(eyesWeight);
  l.clamp = Weight(clampWeight);
}

// During the pass this returns the pending value, including one just set, which the hips don't
// have until SolveIK.
Vector3 Animator::bodyPosition() const {
  if (rt_->inIKPass) return rt_->bodyPosition;
  Transform* hips = GetBoneTransform(HB::Hips);
  return hips ? hips->position() : transform()->position();
}

// Only recorded here; SolveIK moves the hips. BeginIKPass overwrites a value set before the pass.
void Animator::SetBodyPosition(const Vector3& position) {
  rt_->bodyPosition = position;
  rt_->bodyPositionSet = true;
}

Quaternion Animator::bodyRotation() const {
  if (rt_->inIKPass) return rt_->bodyRotation;
  Transform* hips = GetBoneTransform(HB::Hips);
  return hips ? hips->rotation() : transform()->rotation();
}

void Animator::SetBodyRotation(const Quaternion& rotation) {
  rt_->bodyRotation = rotation.normalized();
  rt_->bodyRotationSet = true;
}

Vector3 Animator::pivotPosition() const {
  Transform* left = GetBoneTransform(HB::LeftFoot);
  Transform* right = GetBoneTransform(HB::RightFoot);
  if (left && right) return (left->position() + right->position()) * 0.5f;
  return transform()->position();
}

// The lookup is made for its side effect of binding the bones before the scale is read.
float Animator::humanScale() const {
  GetBoneTransform(HB::Hips);
  return rt_->humanScale;
}

bool Animator::isHuman() const { return GetBoneTransform(HB::Hips) != nullptr; }

// LastBone and anything beyond it give null. Bones are bound on first use, hence the const_cast.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  const auto i = static_cast<std::size_t>(bone);
  if (i >= kHumanBoneCount) return nullptr;
  if (!rt_->bonesBound && gameObject()) const_cast<Animator*>(this)->BindBones();
  return rt_->human[i].get();
}

}  // namespace ironshift
