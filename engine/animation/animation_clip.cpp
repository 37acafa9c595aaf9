/*
 * Builds and edits the data that players sample, and works out the root's travel between two
 * times. Adding a bone or an event and setting the length go through NoteAssetEdit, which marks
 * that assets have changed. RootMotionDelta cuts an interval at the loop's seams, measures each
 * piece with Segment and chains the pieces with Compose. The Reflect functions show a clip by its
 * name and let a clip field be cleared.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace ironshift {

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name(std::move(name)), loop(loop), length_(length) {}

std::shared_ptr<AnimationClip> AnimationClip::Create(std::string name, float length, bool loop) {
  return std::make_shared<AnimationClip>(std::move(name), length, loop);
}

float AnimationClip::length() const {
  float len = length_;
  // A length of zero or less means none was set, so it is worked out on each call from the last
  // key and the latest event: keys up to 1.2 and an event at 1.5 give 1.5.
  if (len <= 0.0f) {
    for (const BoneCurves& b : bones_)
      len = std::max({len, b.position.lastTime(), b.rotation.lastTime(), b.scale.lastTime()});
    len = std::max({len, rootMotion.position.lastTime(), rootMotion.rotation.lastTime()});
    for (const AnimationEvent& e : events_) len = std::max(len, e.time);
  }
  return std::max(len, 1e-4f);
}

BoneCurves& AnimationClip::Bone(std::string_view bone) {
  for (BoneCurves& b : bones_)
    if (b.bone == bone) return b;
  animation_detail::NoteAssetEdit();
  BoneCurves& b = bones_.emplace_back();
  b.bone = std::string(bone);
  return b;
}

const BoneCurves* AnimationClip::FindBone(std::string_view bone) const {
  for (const BoneCurves& b : bones_)
    if (b.bone == bone) return &b;
  return nullptr;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string functionName, Value parameter) {
  animation_detail::NoteAssetEdit();
  // upper_bound lands after events of equal time, so those keep the order they were added in.
  auto it = std::upper_bound(events_.begin(), events_.end(), time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events_.insert(it, AnimationEvent{time, std::move(functionName), std::move(parameter)});
  return *this;
}

namespace {

void RootAt(const RootMotionCurves& root, float t, Vector3& p, Quaternion& q) {
  p = root.position.empty() ? Vector3::zero() : root.position.Evaluate(t);
  q = root.rotation.empty() ? Quaternion::identity() : root.rotation.Evaluate(t);
}

// The travel from a to b within one cycle, in the space the root has at a.
void Segment(const RootMotionCurves& root, float a, float b, Vector3& dp, Quaternion& dq) {
  Vector3 pa, pb;
  Quaternion qa, qb;
  if (root.rotation.empty()) {
    pa = root.position.Evaluate(a);
    pb = root.position.Evaluate(b);
    dp = pb - pa;
    dq = Quaternion::identity();
    return;
  }
  RootAt(root, a, pa, qa);
  RootAt(root, b, pb, qb);
  // Curve samples are unit length: the conjugate is the inverse.
  const Quaternion inv(-qa.x, -qa.y, -qa.z, qa.w);
  // Undoing the rotation at a takes the travel out of the clip's space, which lets Compose chain
  // pieces that start at different headings.
  dp = inv * (pb - pa);
  dq = inv * qb;
}

// Appends the travel (p2, q2), given in the space reached after (dp, dq).
void Compose(Vector3& dp, Quaternion& dq, const Vector3& p2, const Quaternion& q2) {
  dp = dp + dq * p2;
  dq = dq * q2;
}

}  // namespace

void AnimationClip::SetLength(float seconds) {
  length_ = seconds;
  animation_detail::NoteAssetEdit();
}

void AnimationClip::RootMotionDelta(float t0, float t1, float len, Vector3& deltaPosition,
                                    Quaternion& deltaRotation) const {
  deltaPosition = Vector3::zero();
  deltaRotation = Quaternion::identity();
  if (rootMotion.empty() || t0 == t1) return;
  // Time run backwards is the inverse of the forward travel: undo the turn, then take the move
  // back as seen through that undone turn.
  if (t1 < t0) {
    Vector3 p;
    Quaternion q;
    RootMotionDelta(t1, t0, len, p, q);
    deltaRotation = Quaternion::Inverse(q);
    deltaPosition = -(deltaRotation * p);
    return;
  }
  if (!loop) {
    Segment(rootMotion, std::clamp(t0, 0.0f, len), std::clamp(t1, 0.0f, len), deltaPosition, deltaRotation);
    return;
  }
  // With len 1, going from 0.8 to 2.3 gives cycles 0 and 2, a = 0.8 and b = 0.3: the tail from 0.8
  // to 1, one whole cycle, then the head from 0 to 0.3.
  const double c0 = std::floor(static_cast<double>(t0) / len);
  const double c1 = std::floor(static_cast<double>(t1) / len);
  const float a = t0 - static_cast<float>(c0) * len;
  const float b = t1 - static_cast<float>(c1) * len;
  if (c0 == c1) {
    Segment(rootMotion, a, b, deltaPosition, deltaRotation);
    return;
  }
  Vector3 p;
  Quaternion q;
  Segment(rootMotion, a, len, deltaPosition, deltaRotation);
  // A frame never spans many cycles in play; the cap keeps a huge step bounded.
  const int whole = static_cast<int>(std::min(c1 - c0 - 1.0, 64.0));
  if (whole > 0) {
    Segment(rootMotion, 0.0f, len, p, q);
    for (int i = 0; i < whole; ++i) Compose(deltaPosition, deltaRotation, p, q);
  }
  Segment(rootMotion, 0.0f, b, p, q);
  Compose(deltaPosition, deltaRotation, p, q);
  // Rounding in the chained products would otherwise pull the turn away from unit length.
  deltaRotation.Normalize();
}

Value Reflect<std::shared_ptr<AnimationClip>>::Get(const void* f) {
  const auto& clip = *static_cast<const std::shared_ptr<AnimationClip>*>(f);
  return clip ? Value(clip->name) : Value();
}

bool Reflect<std::shared_ptr<AnimationClip>>::Set(void* f, const Value& v, std::string& error) {
  // Null empties the field; any other value leaves it as it was and fills in the error.
  if (v.IsNull()) return static_cast<std::shared_ptr<AnimationClip>*>(f)->reset(), true;
  error = "a clip can only be cleared (null) by name; clips are assets made in content code";
  return false;
}

}  // namespace ironshift
