#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_state_info.h"
#include "engine/core/describe.h"
#include "engine/core/value.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ironshift {

// How a curve moves between two keys: hold the earlier key, a straight line,
// or a smooth curve through the neighbouring keys (Catmull-Rom tangents).
IRONSHIFT_ENUM(Interpolation, Constant, Linear, Smooth);

// Key frames of one value over time, kept sorted by time. Before the first key
// it reads the first key; after the last, the last.
template <class T>
class Curve {
 public:
  Interpolation interpolation = Interpolation::Linear;

  // Adds a key, or replaces the key already at that time.
  Curve& Key(float time, const T& value);
  Curve& Linear() { return interpolation = Interpolation::Linear, *this; }
  Curve& Smooth() { return interpolation = Interpolation::Smooth, *this; }
  Curve& Constant() { return interpolation = Interpolation::Constant, *this; }

  bool empty() const { return times_.empty(); }
  int keyCount() const { return static_cast<int>(times_.size()); }
  float lastTime() const { return times_.empty() ? 0.0f : times_.back(); }
  const std::vector<float>& times() const { return times_; }
  const std::vector<T>& values() const { return values_; }

  T Evaluate(float time) const;
  // The same, with the key segment found once for several curves that share
  // their key times (see KeySegment).
  T EvaluateSegment(int index, float s) const;

 private:
  std::vector<float> times_;
  std::vector<T> values_;
};

// Where time falls among sorted key times: the segment's first key and the
// fraction 0..1 towards the next.
inline void KeySegment(const std::vector<float>& times, float time, int& index, float& s) {
  const std::size_t n = times.size();
  if (n < 2 || time <= times.front()) {
    index = 0;
    s = 0.0f;
    return;
  }
  if (time >= times.back()) {
    index = static_cast<int>(n - 1);
    s = 0.0f;
    return;
  }
  const auto it = std::upper_bound(times.begin(), times.end(), time);
  const std::size_t i = static_cast<std::size_t>(it - times.begin()) - 1;
  index = static_cast<int>(i);
  const float span = times[i + 1] - times[i];
  s = span > 0.0f ? (time - times[i]) / span : 0.0f;
}

// The curves of one bone. `bone` is a transform's name searched anywhere
// under the animated object, a path of names with '/' from that object, or
// empty for the animated object itself.
struct BoneCurves {
  std::string bone;
  Curve<Vector3> position;
  Curve<Quaternion> rotation;
  Curve<Vector3> scale;
};

// The character's own travel over the clip, in the character's space at the
// clip's start: where the root is and which way it faces at each time.
struct RootMotionCurves {
  Curve<Vector3> position;
  Curve<Quaternion> rotation;
  bool empty() const { return position.empty() && rotation.empty(); }
};

// At its time in the clip, calls the operation `functionName` with the
// parameter (nothing, a bool, an int, a float or a string) on the behaviours
// of the animated object.
struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  Value parameter;
};

// Animation data: bone curves, root motion, events, length and loop. Clips are
// shared assets (std::shared_ptr) played by any number of animators.
//
//   auto walk = AnimationClip::Create("Walk", 1.0f, true);
//   walk->Rotation("LeftUpperLeg").Smooth().Key(0, Quaternion::Euler(30, 0, 0)).Key(0.5f, Quaternion::Euler(-30, 0, 0));
//   walk->rootMotion.position.Key(0, {}).Key(1, {0, 0, 1.4f});
//   walk->AddEvent(0.5f, "FootStep", 1);
class AnimationClip {
 public:
  explicit AnimationClip(std::string name, float length = 0.0f, bool loop = false);
  static std::shared_ptr<AnimationClip> Create(std::string name, float length = 0.0f, bool loop = false);

  std::string name;
  bool loop = false;
  RootMotionCurves rootMotion;

  // The set length, or the time of the last key when none was set; never
  // below a tiny positive value, so normalized time is always defined.
  float length() const;
  void SetLength(float seconds);

  // The curve of a bone's channel, made on first use. The references stay
  // valid as more bones are added.
  Curve<Vector3>& Position(std::string_view bone) { return Bone(bone).position; }
  Curve<Quaternion>& Rotation(std::string_view bone) { return Bone(bone).rotation; }
  Curve<Vector3>& Scale(std::string_view bone) { return Bone(bone).scale; }
  BoneCurves& Bone(std::string_view bone);
  const BoneCurves* FindBone(std::string_view bone) const;
  const std::deque<BoneCurves>& bones() const { return bones_; }

  // Events stay sorted by time.
  AnimationClip& AddEvent(float time, std::string functionName, Value parameter = {});
  const std::vector<AnimationEvent>& events() const { return events_; }

  bool hasRootMotion() const { return !rootMotion.empty(); }

  // The root's displacement and turn from time t0 to time t1 (clip seconds,
  // t1 >= t0, unwrapped: a looping clip counts whole cycles), in the
  // character's space at t0.
  void RootMotionDelta(float t0, float t1, Vector3& deltaPosition, Quaternion& deltaRotation) const {
    RootMotionDelta(t0, t1, length(), deltaPosition, deltaRotation);
  }
  // The same with the clip's length already at hand.
  void RootMotionDelta(float t0, float t1, float clipLength, Vector3& deltaPosition, Quaternion& deltaRotation) const;

 private:
  float length_ = 0.0f;
  std::deque<BoneCurves> bones_;
  std::vector<AnimationEvent> events_;
};

// Clips are named in the dump; a clip field is set to null or left alone.
template <>
struct Reflect<std::shared_ptr<AnimationClip>> {
  static Value Get(const void* f);
  static bool Set(void* f, const Value& v, std::string& error);
  static bool Step(void*, std::string_view name, MemberRef&, std::string& error) {
    return reflect_detail::NoStep(name, error);
  }
  static void VisitRefs(void*, const std::function<void(ObjectHandle&)>&) {}
};

// ---------------------------------------------------------------------------

namespace curve_detail {

inline float Lerp(float a, float b, float s) { return a + (b - a) * s; }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float s) {
  return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
}
// Normalised straight-line blend along the shorter arc.
inline Quaternion Lerp(const Quaternion& a, const Quaternion& b, float s) {
  const float sign = Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  Quaternion q(a.x + (sign * b.x - a.x) * s, a.y + (sign * b.y - a.y) * s, a.z + (sign * b.z - a.z) * s,
               a.w + (sign * b.w - a.w) * s);
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n < 1e-12f) return a;
  const float inv = 1.0f / std::sqrt(n);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

inline Vector3 Hermite(const Vector3& p0, const Vector3& m0, const Vector3& p1, const Vector3& m1, float dt, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return p0 * h00 + m0 * (h10 * dt) + p1 * h01 + m1 * (h11 * dt);
}

inline Quaternion Hermite(const Quaternion& p0, const Quaternion& m0, const Quaternion& p1, const Quaternion& m1,
                          float dt, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * dt, h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * dt;
  Quaternion q(p0.x * h00 + m0.x * h10 + p1.x * h01 + m1.x * h11, p0.y * h00 + m0.y * h10 + p1.y * h01 + m1.y * h11,
               p0.z * h00 + m0.z * h10 + p1.z * h01 + m1.z * h11, p0.w * h00 + m0.w * h10 + p1.w * h01 + m1.w * h11);
  return q.normalized();
}

inline Vector3 Difference(const Vector3& a, const Vector3& b, float dt) { return (a - b) / dt; }
inline Quaternion Difference(const Quaternion& a, const Quaternion& b, float dt) {
  return {(a.x - b.x) / dt, (a.y - b.y) / dt, (a.z - b.z) / dt, (a.w - b.w) / dt};
}
inline Quaternion Align(const Quaternion& q, const Quaternion& to) {
  return Quaternion::Dot(q, to) < 0.0f ? Quaternion(-q.x, -q.y, -q.z, -q.w) : q;
}
inline Vector3 Align(const Vector3& v, const Vector3&) { return v; }

}  // namespace curve_detail

template <class T>
Curve<T>& Curve<T>::Key(float time, const T& value) {
  animation_detail::NoteAssetEdit();
  auto it = std::lower_bound(times_.begin(), times_.end(), time);
  const auto i = it - times_.begin();
  if (it != times_.end() && *it == time) {
    values_[static_cast<std::size_t>(i)] = value;
  } else {
    times_.insert(it, time);
    values_.insert(values_.begin() + i, value);
  }
  return *this;
}

template <class T>
T Curve<T>::Evaluate(float time) const {
  if (times_.empty()) return T{};
  int index = 0;
  float s = 0.0f;
  KeySegment(times_, time, index, s);
  return EvaluateSegment(index, s);
}

template <class T>
T Curve<T>::EvaluateSegment(int index, float s) const {
  const std::size_t i = static_cast<std::size_t>(index);
  const std::size_t n = values_.size();
  if (i + 1 >= n || s <= 0.0f || interpolation == Interpolation::Constant) return values_[std::min(i, n - 1)];
  const T& p0 = values_[i];
  const T p1 = curve_detail::Align(values_[i + 1], p0);
  if (interpolation == Interpolation::Linear) return curve_detail::Lerp(p0, p1, s);
  // Catmull-Rom tangents on uneven key spacing; one-sided at the ends.
  const float t0 = times_[i], t1 = times_[i + 1];
  const T prev = i > 0 ? curve_detail::Align(values_[i - 1], p0) : p0;
  const float tp = i > 0 ? times_[i - 1] : t0;
  const T next = i + 2 < n ? curve_detail::Align(values_[i + 2], p1) : p1;
  const float tn = i + 2 < n ? times_[i + 2] : t1;
  const T m0 = curve_detail::Difference(p1, prev, t1 - tp);
  const T m1 = curve_detail::Difference(next, p0, tn - t0);
  return curve_detail::Hermite(p0, m0, p1, m1, t1 - t0, s);
}

}  // namespace ironshift
