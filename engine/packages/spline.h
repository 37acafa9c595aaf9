#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector3.h"

namespace ironshift {

// A smooth path through control points (Catmull-Rom), in the path object's
// own space. Followers travel it by distance, so their speed is even.
class SplinePath : public Behaviour {
 public:
  std::vector<Vector3> points;
  // The last point joins back to the first.
  bool closed = false;

  // World length; 0 with fewer than two points.
  float length() const;
  // The world point and unit direction at a distance along the path (clamped
  // to the ends, or wrapped round a closed path).
  Vector3 PointAtDistance(float distance) const;
  Vector3 DirectionAtDistance(float distance) const;
  // By the curve's own parameter, 0..1 over the whole path.
  Vector3 Evaluate(float t) const;

  void Describe(Describer& d) override;

 private:
  int SegmentCount() const;
  Vector3 LocalPoint(int segment, float u) const;
  void Refresh() const;
  float ParameterAt(float distance) const;

  // Arc-length table, rebuilt when the points or the transform change.
  mutable std::vector<float> lengths_;
  mutable std::vector<Vector3> cachedPoints_;
  mutable bool cachedClosed_ = false;
  mutable Matrix4x4 cachedMatrix_;
};

IRONSHIFT_ENUM(SplineEnd, Stop, Loop, PingPong);

// Moves its object along a path at a speed (scaled time), facing along it.
// Traffic pauses it while the way ahead is blocked.
class SplineFollower : public Behaviour {
 public:
  Ref<SplinePath> path;
  float speed = 5.0f;  // units per second
  SplineEnd endMode = SplineEnd::Loop;
  bool faceAlongPath = true;
  // Distance travelled along the path.
  float distance = 0.0f;

  // Holds still until Resume; PauseFor resumes by itself after the seconds.
  void Pause();
  void PauseFor(float seconds);
  void Resume();
  bool paused() const { return paused_; }
  // 0..1 along the path.
  float progress() const;
  void SetProgress(float progress);
  // Stop mode only: the end has been reached.
  bool reachedEnd() const { return reachedEnd_; }

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  void Place();
  bool paused_ = false;
  float pauseLeft_ = 0.0f;
  float direction_ = 1.0f;
  bool reachedEnd_ = false;
};

}  // namespace ironshift
