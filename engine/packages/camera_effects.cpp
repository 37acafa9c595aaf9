/*
 * Holds four separate components: a camera orbiting a target, fog that turns distance into an
 * amount, a burst of stars posed on child transforms, and a blend weight for left-hand IK. The
 * orbit camera spends its look input once a frame, then casts a ray back from the pivot to stay in
 * front of obstacles. In the star burst, Reset sizes and starts the state, Update advances the
 * time, and Pose works out the stars from their angles and the elapsed time and writes them to the
 * children.
 */
#include "engine/packages/camera_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace ironshift {

void OrbitCamera::LateUpdate() {
  const float lo = std::min(minVerticalAngle, maxVerticalAngle);
  const float hi = std::max(minVerticalAngle, maxVerticalAngle);
  // Look input is an amount for this frame, so it is not multiplied by the delta time. The heading
  // wraps: 350 plus 20 gives 10.
  if (std::isfinite(lookX)) angleH = Mathf::Repeat(angleH + lookX * horizontalSpeed, 360.0f);
  if (std::isfinite(lookY)) angleV += lookY * verticalSpeed;
  angleV = Mathf::Clamp(angleV, lo, hi);
  // Cleared before the target test, so input that comes in without a target does not pile up.
  lookX = lookY = 0.0f;
  Transform* t = target.get();
  if (!t) return;
  // Looking from above means pitching down, and a positive pitch looks down.
  const Quaternion rotation = Quaternion::Euler(angleV, angleH, 0.0f);
  const Vector3 pivot = t->position() + Vector3::up() * verticalOffset;
  const Vector3 back = -(rotation * Vector3::forward());
  float reach = std::max(0.0f, distance);
  if (collisionLayers != 0 && reach > 0.0f) {
    for (const RaycastHit& hit : Physics::RaycastAll(pivot, back, reach, collisionLayers, QueryTriggerInteraction::Ignore)) {
      const Transform* hitTransform = hit.collider ? hit.collider->transform() : nullptr;
      // The pivot can lie inside the target's own colliders, so those are skipped. Stopping at the
      // first other hit needs the hits ordered nearest first.
      if (!hitTransform || hitTransform == t || hitTransform->IsChildOf(t)) continue;
      // A wall at 3 with an offset of 0.2 puts the camera at 2.8; the floor of 0 keeps it from
      // passing the pivot.
      reach = std::max(0.0f, hit.distance - collisionOffset);
      break;
    }
  }
  transform()->SetPositionAndRotation(pivot + back * reach, rotation);
}

void OrbitCamera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("target", target);
  d.Field("distance", distance);
  d.Field("maxVerticalAngle", maxVerticalAngle);
  d.Field("minVerticalAngle", minVerticalAngle);
  d.Field("verticalOffset", verticalOffset);
  d.Field("horizontalSpeed", horizontalSpeed);
  d.Field("verticalSpeed", verticalSpeed);
  d.Field("lookX", lookX);
  d.Field("lookY", lookY);
  d.Field("collisionLayers", collisionLayers);
  d.Field("collisionOffset", collisionOffset);
  d.Field("angleH", angleH);
  d.Field("angleV", angleV);
}

float CameraFog::Amount(float distance) const {
  distance = std::max(0.0f, distance);
  switch (mode) {
    case FogMode::Linear:
      // An empty or reversed range has no usable slope, so it becomes a hard edge at endDistance.
      if (endDistance <= startDistance) return distance >= endDistance ? 1.0f : 0.0f;
      return Mathf::Clamp01((distance - startDistance) / (endDistance - startDistance));
    case FogMode::Exponential:
      return 1.0f - std::exp(-std::max(0.0f, density) * distance);
    case FogMode::ExponentialSquared: {
      // With density 0.1 at distance 10, x is 1 and the amount is 1 - 1/e, about 0.63.
      const float x = std::max(0.0f, density) * distance;
      return 1.0f - std::exp(-x * x);
    }
  }
  return 0.0f;
}

CameraFog* CameraFog::On(const Component* camera) {
  if (!camera) return nullptr;
  for (CameraFog* fog : camera->GetComponents<CameraFog>())
    if (fog->enabled()) return fog;
  return nullptr;
}

void CameraFog::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("color", color);
  d.Field("mode", mode);
  d.Field("density", density);
  d.Field("startDistance", startDistance);
  d.Field("endDistance", endDistance);
}

void BurstStar::Describe(Describer& d) {
  d.Field("offset", offset);
  d.Field("scale", scale);
  d.Field("rotation", rotation);
  d.Field("alpha", alpha);
}

void StarBurstEffect::Awake() { instance = Ref<StarBurstEffect>(this); }

void StarBurstEffect::OnEnable() {
  if (playOnEnable) Reset();
}

void StarBurstEffect::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void StarBurstEffect::Reset() {
  const int count = std::clamp(starCount, 0, 256);
  // Pose indexes angles_ by star, so both lists get the same length here.
  angles_.resize(count);
  // Evenly round the circle, each nudged so no two bursts look alike.
  for (int i = 0; i < count; ++i)
    angles_[i] = 360.0f * static_cast<float>(i) / static_cast<float>(std::max(1, count)) + Random::Range(-10.0f, 10.0f);
  stars.assign(count, BurstStar{});
  elapsed_ = 0.0f;
  playing_ = true;
  Pose();
}

void StarBurstEffect::Stop() {
  playing_ = false;
  for (BurstStar& s : stars) s.alpha = 0.0f;
  Pose();
}

void StarBurstEffect::Update() {
  if (!playing_) return;
  // Unscaled time, so the burst goes on while the time scale is 0.
  elapsed_ += Time::unscaledDeltaTime;
  if (elapsed_ >= duration) {
    if (loop && duration > 0.0f) {
      // Carries the overshoot into the next round: 1.05 with a duration of 1 goes on at 0.05.
      elapsed_ = std::fmod(elapsed_, duration);
    } else {
      elapsed_ = std::max(0.0f, duration);
      playing_ = false;
    }
  }
  Pose();
}

void StarBurstEffect::Pose() {
  // A duration of 0 or less counts as finished, which also avoids dividing by it.
  const float p = duration > 0.0f ? Mathf::Clamp01(elapsed_ / duration) : 1.0f;
  // Fast at first, then easing out: half the time covers 0.75 of the radius.
  const float out = p * (2.0f - p);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    BurstStar& s = stars[i];
    const float r = angles_[i] * Mathf::Deg2Rad;
    s.offset = Vector2(std::cos(r), std::sin(r)) * (radius * out);
    // The sine is 0 at both ends and 1 halfway, so the scale goes from startScale to peakScale and
    // back.
    s.scale = Mathf::LerpUnclamped(startScale, peakScale, std::sin(p * Mathf::PI));
    s.rotation = Mathf::Repeat(angles_[i] + spin * elapsed_, 360.0f);
    s.alpha = playing_ || p < 1.0f ? 1.0f - p * p : 0.0f;
  }
  Transform* t = transform();
  const int n = std::min(t->childCount(), static_cast<int>(stars.size()));
  for (int i = 0; i < n; ++i) {
    Transform* child = t->GetChild(i);
    const BurstStar& s = stars[i];
    child->SetLocalPosition(Vector3(s.offset.x, s.offset.y, 0.0f));
    // Alpha is not passed on to the child, so a fully faded star is hidden by a scale of 0.
    child->SetLocalScale(Vector3::one() * (s.alpha > 0.0f ? s.scale : 0.0f));
    child->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, s.rotation));
  }
}

void StarBurstEffect::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("starCount", starCount);
  d.Field("duration", duration);
  d.Field("radius", radius);
  d.Field("startScale", startScale);
  d.Field("peakScale", peakScale);
  d.Field("spin", spin);
  d.Field("playOnEnable", playOnEnable);
  d.Field("loop", loop);
  d.Field("stars", stars);
  d.Property("isPlaying", &StarBurstEffect::isPlaying);
  d.Property("elapsed", &StarBurstEffect::elapsed);
  d.Operation("Reset", &StarBurstEffect::Reset);
  d.Operation("Stop", &StarBurstEffect::Stop);
}

void Shooter::Awake() { weight_ = leftHandIK ? 1.0f : 0.0f; }

void Shooter::Update() {
  // The speed is weight per second: 5 blends fully in 0.2 s. A negative speed counts as 0, so the
  // weight holds.
  weight_ = Mathf::MoveTowards(weight_, leftHandIK ? 1.0f : 0.0f, std::max(0.0f, ikBlendSpeed) * Time::deltaTime);
}

void Shooter::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("leftHandIK", leftHandIK);
  d.Field("leftHandTarget", leftHandTarget);
  d.Field("ikBlendSpeed", ikBlendSpeed);
  d.Property("leftHandWeight", &Shooter::leftHandWeight);
  d.Operation("SetLeftHandIK", &Shooter::SetLeftHandIK);
}

}  // namespace ironshift
