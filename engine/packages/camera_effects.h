#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace ironshift {

// Orbits a target at a distance with look input, keeping the pitch within
// the vertical limits. The game feeds the look deltas (the "Mouse X" and
// "Mouse Y" axes) into lookX and lookY each frame; they are used up in LateUpdate.
class OrbitCamera : public Behaviour {
 public:
  Ref<Transform> target;
  float distance = 5.0f;
  // Degrees above (max) and below (min, negative) the horizon the camera may look from.
  float maxVerticalAngle = 30.0f;
  float minVerticalAngle = -60.0f;
  // Height of the orbit's centre above the target's position.
  float verticalOffset = 1.0f;
  float horizontalSpeed = 6.0f;  // degrees per unit of look input
  float verticalSpeed = 4.0f;
  float lookX = 0.0f;
  float lookY = 0.0f;
  // Solids on these layers between the orbit's centre and the camera pull it
  // in, to this far in front of them; none by default. The target's own
  // colliders never do.
  int32_t collisionLayers = 0;
  float collisionOffset = 0.3f;
  // Current orbit angles in degrees: around the target, and above the horizon.
  float angleH = 0.0f;
  float angleV = 0.0f;

  void LateUpdate() override;
  void Describe(Describer& d) override;
};

IRONSHIFT_ENUM(FogMode, Linear, Exponential, ExponentialSquared);

// Distance fog drawn over a camera's image while the component is enabled;
// the renderer reads it from the camera's object.
class CameraFog : public Behaviour {
 public:
  Color color{0.62f, 0.68f, 0.74f, 1.0f};
  FogMode mode = FogMode::Exponential;
  float density = 0.02f;
  float startDistance = 10.0f;
  float endDistance = 300.0f;

  // How much fog covers a point at that distance from the camera, 0..1.
  float Amount(float distance) const;
  // The enabled fog on the camera's object, or null.
  static CameraFog* On(const Component* camera);

  void Describe(Describer& d) override;
};

// One star of a burst, as the UI draws it.
struct BurstStar {
  Vector2 offset;   // from the effect's centre, in canvas units
  float scale = 0.0f;
  float rotation = 0.0f;  // degrees
  float alpha = 0.0f;
  void Describe(Describer& d);
};

// Stars flying out from a point and fading, replayed by Reset. Runs in real
// time, so it plays over a paused game. The first children of the object, if
// any, are moved, scaled and turned as the stars.
class StarBurstEffect : public Behaviour {
 public:
  // The scene's effect: the last one woken.
  static inline Ref<StarBurstEffect> instance;

  int starCount = 12;
  float duration = 1.5f;
  float radius = 220.0f;
  float startScale = 0.2f;
  float peakScale = 1.0f;
  float spin = 180.0f;  // degrees per second
  bool playOnEnable = true;
  bool loop = false;

  std::vector<BurstStar> stars;

  // Starts the burst over from its first moment.
  void Reset();
  void Stop();
  bool isPlaying() const { return playing_; }
  float elapsed() const { return elapsed_; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  void Pose();
  bool playing_ = false;
  float elapsed_ = 0.0f;
  std::vector<float> angles_;
};

// The shooter of the robot's weapon kit: its left hand reaches for the
// weapon's grip by IK while the switch is on. Power moves turn it off for
// their animation. The weight eases towards the switch so the hand never snaps.
class Shooter : public Behaviour {
 public:
  bool leftHandIK = true;
  Ref<Transform> leftHandTarget;
  float ikBlendSpeed = 8.0f;  // weight per second

  // What the IK pass applies, 0..1.
  float leftHandWeight() const { return weight_; }
  void SetLeftHandIK(bool on) { leftHandIK = on; }

  void Awake() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  float weight_ = 1.0f;
};

}  // namespace ironshift
