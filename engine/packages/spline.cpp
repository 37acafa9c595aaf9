/*
 * Draws a smooth curve through a list of points and moves objects along it at a steady speed.
 * Equal steps of the curve's parameter cover unequal distances, so SplinePath samples the curve
 * into a table of running world lengths, and ParameterAt uses it to turn a distance into a
 * parameter for Evaluate. Length and distance queries call Refresh first, which rebuilds the table
 * if the path has changed. SplineFollower keeps a distance, advances it in Update and has Place
 * put the object there.
 */
#include "engine/packages/spline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

namespace ironshift {
namespace {

constexpr int kSamplesPerSegment = 24;

bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

}  // namespace

int SplinePath::SegmentCount() const {
  const int n = static_cast<int>(points.size());
  if (n < 2) return 0;
  // A closed path has one more segment, from the last point back to the first: four points give 4
  // closed, 3 open.
  return closed ? n : n - 1;
}

// Catmull-Rom segment: u = 0 gives exactly p1 and u = 1 exactly p2, while p0 and p3 just shape the
// bend. Needs at least two points, which callers ensure through SegmentCount.
Vector3 SplinePath::LocalPoint(int segment, float u) const {
  const int n = static_cast<int>(points.size());
  auto at = [&](int i) -> Vector3 {
    // The second modulo handles negative indices: with four points, -1 becomes 3.
    if (closed) return points[((i % n) + n) % n];
    // Past the ends, mirror the neighbour so the curve leaves the ends straight.
    if (i < 0) return points[0] * 2.0f - points[1];
    if (i >= n) return points[n - 1] * 2.0f - points[n - 2];
    return points[i];
  };
  const Vector3 p0 = at(segment - 1), p1 = at(segment), p2 = at(segment + 1), p3 = at(segment + 2);
  const float u2 = u * u, u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

void SplinePath::Refresh() const {
  const Matrix4x4& m = transform()->localToWorldMatrix();
  // Lengths are in world units, so moving, turning or scaling the object also rebuilds the table.
  if (!lengths_.empty() && cachedPoints_ == points && cachedClosed_ == closed && SameMatrix(m, cachedMatrix_)) return;
  cachedPoints_ = points;
  cachedClosed_ = closed;
  cachedMatrix_ = m;
  // The leading zero keeps back() valid for a path without segments, whose length is then 0.
  lengths_.assign(1, 0.0f);
  const int segments = SegmentCount();
  Vector3 previous = segments > 0 ? m.MultiplyPoint(LocalPoint(0, 0.0f)) : Vector3::zero();
  for (int s = 0; s < segments; ++s) {
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      const Vector3 p = m.MultiplyPoint(LocalPoint(s, static_cast<float>(k) / kSamplesPerSegment));
      lengths_.push_back(lengths_.back() + Vector3::Distance(previous, p));
      previous = p;
    }
  }
}

float SplinePath::length() const {
  Refresh();
  return lengths_.back();
}

float SplinePath::ParameterAt(float distance) const {
  Refresh();
  const float total = lengths_.back();
  if (total <= 0.0f) return 0.0f;
  if (!std::isfinite(distance)) distance = 0.0f;
  // Repeat of a huge distance loses its precision; the clamp keeps the index
  // below in range whatever it returns.
  distance = Mathf::Clamp(closed ? Mathf::Repeat(distance, total) : distance, 0.0f, total);
  // Finds the first sample at or beyond the distance and interpolates from the one before. With
  // lengths 0, 2, 5 and distance 3, i is 2, f is 1/3 and the result is (1 + 1/3) / 2, about 0.67.
  // Distance 0 finds index 0, so i is raised to 1 to have a predecessor.
  const auto it = std::lower_bound(lengths_.begin(), lengths_.end(), distance);
  const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - lengths_.begin()));
  const float span = lengths_[i] - lengths_[i - 1];
  // The span is zero when the path starts with coinciding points.
  const float f = span > 0.0f ? (distance - lengths_[i - 1]) / span : 0.0f;
  return (static_cast<float>(i - 1) + f) / static_cast<float>(lengths_.size() - 1);
}

Vector3 SplinePath::Evaluate(float t) const {
  const int segments = SegmentCount();
  const Matrix4x4& m = transform()->localToWorldMatrix();
  if (segments == 0) return points.empty() ? transform()->position() : m.MultiplyPoint(points[0]);
  // A parameter that is not a number reads as the start, never as a segment
  // index out of range.
  const float x = (std::isfinite(t) ? Mathf::Clamp01(t) : 0.0f) * static_cast<float>(segments);
  // At t = 1 on three segments x is 3, one past the last; the clamp picks segment 2 with u = 1,
  // its end.
  const int s = std::clamp(Mathf::FloorToInt(x), 0, segments - 1);
  return m.MultiplyPoint(LocalPoint(s, x - static_cast<float>(s)));
}

Vector3 SplinePath::PointAtDistance(float distance) const { return Evaluate(ParameterAt(distance)); }

Vector3 SplinePath::DirectionAtDistance(float distance) const {
  const float total = length();
  if (total <= 0.0f) return transform()->forward();
  // The direction is the chord between two nearby points: 0.01 to each side on a path of length
  // 10, and at most 0.05. At an open end the clamps make it one-sided.
  const float step = std::min(0.05f, total * 0.001f);
  float a = distance - step, b = distance + step;
  if (!closed) {
    a = Mathf::Clamp(a, 0.0f, total);
    b = Mathf::Clamp(b, 0.0f, total);
  }
  const Vector3 d = PointAtDistance(b) - PointAtDistance(a);
  return d.sqrMagnitude() > 0.0f ? d.normalized() : transform()->forward();
}

void SplinePath::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("points", points);
  d.Field("closed", closed);
  d.Property("length", &SplinePath::length);
}

void SplineFollower::Pause() {
  paused_ = true;
  // Zero left while paused means no timer, so Update waits for Resume.
  pauseLeft_ = 0.0f;
}

void SplineFollower::PauseFor(float seconds) {
  paused_ = true;
  // A zero or negative time is raised to a tiny one, so it ends at the next Update instead of
  // reading as a pause without end. Infinity or NaN does become an open-ended pause.
  pauseLeft_ = std::isfinite(seconds) ? std::max(seconds, 1e-6f) : 0.0f;
}

void SplineFollower::Resume() {
  paused_ = false;
  pauseLeft_ = 0.0f;
}

float SplineFollower::progress() const {
  const SplinePath* p = path.get();
  const float total = p ? p->length() : 0.0f;
  if (total <= 0.0f) return 0.0f;
  // On a closed path a full lap reads as 0, not 1.
  return p->closed ? Mathf::Repeat(distance, total) / total : Mathf::Clamp01(distance / total);
}

void SplineFollower::SetProgress(float value) {
  const SplinePath* p = path.get();
  distance = p ? Mathf::Clamp01(value) * p->length() : 0.0f;
  reachedEnd_ = false;
  // The object jumps at once, even while paused.
  Place();
}

void SplineFollower::Start() { Place(); }

void SplineFollower::Update() {
  SplinePath* p = path.get();
  if (!p) return;
  if (paused_) {
    if (pauseLeft_ <= 0.0f) return;
    pauseLeft_ -= Time::deltaTime;
    if (pauseLeft_ > 0.0f) return;
    Resume();
  }
  const float total = p->length();
  if (total <= 0.0f) return;
  distance += speed * direction_ * Time::deltaTime;
  if (!p->closed) {
    switch (endMode) {
      case SplineEnd::Stop:
        // Both ends count, since a negative speed runs back to the start.
        if (distance >= total || distance <= 0.0f) reachedEnd_ = true;
        distance = Mathf::Clamp(distance, 0.0f, total);
        break;
      case SplineEnd::Loop:
        distance = Mathf::Repeat(distance, total);
        break;
      case SplineEnd::PingPong:
        if (distance > total) {
          // The overshoot is reflected: on a path of 10, 10.5 becomes 9.5, now heading back.
          distance = 2.0f * total - distance;
          direction_ = -direction_;
        } else if (distance < 0.0f) {
          distance = -distance;
          direction_ = -direction_;
        }
        break;
    }
  } else {
    // Kept small so the distance stays precise on a car that drives all session.
    distance = Mathf::Repeat(distance, total);
  }
  Place();
}

void SplineFollower::Place() {
  const SplinePath* p = path.get();
  if (!p || p->points.empty()) return;
  transform()->SetPosition(p->PointAtDistance(distance));
  if (faceAlongPath) {
    // Faces the way of travel: a negative speed or a ping-pong return leg turns the object round,
    // and both together cancel out.
    const Vector3 dir = p->DirectionAtDistance(distance) * (direction_ * (speed < 0.0f ? -1.0f : 1.0f));
    if (dir.sqrMagnitude() > 0.0f) transform()->SetRotation(Quaternion::LookRotation(dir));
  }
}

void SplineFollower::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("path", path);
  d.Field("speed", speed);
  d.Field("endMode", endMode);
  d.Field("faceAlongPath", faceAlongPath);
  d.Field("distance", distance);
  d.Property("paused", &SplineFollower::paused);
  // Writing progress goes through SetProgress, so it also moves the object and clears reachedEnd.
  d.Property("progress", &SplineFollower::progress, &SplineFollower::SetProgress);
  d.Property("reachedEnd", &SplineFollower::reachedEnd);
  d.Operation("Pause", &SplineFollower::Pause);
  d.Operation("PauseFor", &SplineFollower::PauseFor);
  d.Operation("Resume", &SplineFollower::Resume);
}

}  // namespace ironshift
