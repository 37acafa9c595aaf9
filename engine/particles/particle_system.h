#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace ironshift {

class ParticleSystem;

IRONSHIFT_ENUM(ParticleSystemShapeType, Cone, Sphere, Box);
// How a particle's quad faces the camera: square to the view, or stretched
// back along its motion as a streak (sparks, tracers).
IRONSHIFT_ENUM(ParticleRenderMode, Billboard, Stretch);
// Blended over what is behind, or added to it as light (flames, flashes, sparks).
IRONSHIFT_ENUM(ParticleBlendMode, Alpha, Additive);

struct ParticleMainModule {
  // Seconds of one emission cycle.
  float duration = 5.0f;
  bool looping = true;
  float startDelay = 0.0f;
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  // Shares (0..1) of the start lifetime, speed and size each particle may be
  // short of, drawn at random: 0.5 gives sizes from half to the full size.
  float startLifetimeSpread = 0.0f;
  float startSpeedSpread = 0.0f;
  float startSizeSpread = 0.0f;
  Color startColor = Color::white();
  // Times Physics-style gravity (0, -9.81, 0).
  float gravityModifier = 0.0f;
  // Air drag on each particle: v <- v / (1 + drag * dt). Blasts fly out fast
  // and slow; smoke drifts.
  float drag = 0.0f;
  // The budget: emission stops at this count, and lowering it removes the excess.
  int32_t maxParticles = 1000;
  bool playOnAwake = true;
  // Unscaled time keeps effects running while the game is paused.
  bool useUnscaledTime = false;

  void Describe(Describer& d);
};

struct ParticleBurst {
  float time = 0.0f;
  int32_t count = 30;

  void Describe(Describer& d);
};

struct ParticleEmissionModule {
  bool enabled = true;
  // Particles a second.
  float rateOverTime = 10.0f;
  // Fired once per cycle when the cycle's clock passes their time.
  std::vector<ParticleBurst> bursts;

  void Describe(Describer& d);
};

// Where particles start and which way they go, in the system's own space
// (cones and boxes shoot along +z).
struct ParticleShapeModule {
  bool enabled = true;
  ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
  // Half angle of the cone, degrees.
  float angle = 25.0f;
  float radius = 1.0f;
  // Size of the box.
  Vector3 scale{1.0f, 1.0f, 1.0f};

  void Describe(Describer& d);
};

struct ColorKey {
  float time = 0.0f;  // 0 at birth, 1 at death
  Color color = Color::white();

  void Describe(Describer& d);
};

// A factor on the start colour across each particle's life, blended between keys.
struct ParticleColorOverLifetimeModule {
  bool enabled = false;
  std::vector<ColorKey> keys;

  Color Evaluate(float t) const;
  void Describe(Describer& d);
};

struct SizeKey {
  float time = 0.0f;  // 0 at birth, 1 at death
  float size = 1.0f;

  void Describe(Describer& d);
};

// A factor on the start size across each particle's life, blended between keys.
struct ParticleSizeOverLifetimeModule {
  bool enabled = false;
  std::vector<SizeKey> keys;

  float Evaluate(float t) const;
  void Describe(Describer& d);
};

// Another system that throws particles where this one's particles strike
// (spray where water lands, sparks where bolts hit).
struct ParticleSubEmitterModule {
  Ref<ParticleSystem> onCollision;
  // Particles per particle that strikes.
  int32_t count = 2;

  void Describe(Describer& d);
};

// Particles test their path against the physics world in one batch a step.
struct ParticleCollisionModule {
  bool enabled = false;
  int32_t collidesWith = ~0;
  // Share of the speed into the surface that is given back.
  float bounce = 0.5f;
  // Share of the speed along the surface that is lost.
  float dampen = 0.0f;
  // Share of the start lifetime a hit takes away; 1 makes a particle die on its first hit.
  float lifetimeLoss = 0.0f;
  bool collidesWithTriggers = false;
  // Sends OnParticleCollision to the system's object and to each object hit, once per step each.
  bool sendCollisionMessages = true;

  void Describe(Describer& d);
};

struct ParticleRendererModule {
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  ParticleBlendMode blendMode = ParticleBlendMode::Alpha;
  // A stretched particle reaches back along its motion by its size times
  // lengthScale plus its speed times speedScale (seconds of travel).
  float lengthScale = 1.0f;
  float speedScale = 0.0f;

  void Describe(Describer& d);
};

// What a camera needs to lay a particle's quad out: where it is and its axes.
struct ParticleView {
  Vector3 position, right, up;
};

// A particle's quad as drawn, corners in the order (-u,-v) (-u,+v) (+u,+v)
// (+u,-v) of its texture square, and its colour. A particle big enough at its
// distance to cover much of the view fades out as it nears the camera, so a
// blast at point blank never fills the screen.
struct ParticleQuad {
  Vector3 corners[4];
  Color color;
};

// A particle emitter simulated in world space. Particles live in flat arrays
// (position, velocity, colour, size, age, lifetime) a renderer reads as they are.
class ParticleSystem final : public Behaviour {
 public:
  ParticleSystem() = default;
  // Copies the settings; the copy starts with no particles.
  ParticleSystem(const ParticleSystem& other);
  ~ParticleSystem() override;

  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShapeModule shape;
  ParticleColorOverLifetimeModule colorOverLifetime;
  ParticleSizeOverLifetimeModule sizeOverLifetime;
  ParticleCollisionModule collision;
  ParticleSubEmitterModule subEmitters;
  ParticleRendererModule renderer;

  void Play();
  // Stops emitting; particles in the air live out their lives.
  void Stop();
  void Clear();
  void Emit(int count);
  // Particles from a world point, off a surface with that normal: straight
  // out along it, spread by the shape's angle (a sphere scatters them all round).
  void EmitAt(const Vector3& position, const Vector3& normal, int count);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(positions_.size()); }
  // Seconds into the current cycle.
  float time() const { return time_; }

  std::span<const Vector3> positions() const { return positions_; }
  std::span<const Vector3> velocities() const { return velocities_; }
  std::span<const Color> colors() const { return colors_; }
  std::span<const float> sizes() const { return sizes_; }
  // Particle i's quad seen from view; false when it is not to be drawn (faded out).
  bool Quad(std::size_t i, const ParticleView& view, ParticleQuad& out) const;

  // One simulation step of dt seconds; the particle world calls it every frame.
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;

  void Describe(Describer& d) override;

 private:
  void EmitOne();
  void Push(const Vector3& position, const Vector3& direction);
  void Remove(std::size_t i);
  void Collide(float dt, std::vector<Vector3>& from);
  void SendCollisionMessages();

  bool playing_ = false;
  bool emitting_ = false;
  bool registered_ = false;
  bool playedOnAwake_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  float emitDebt_ = 0.0f;
  std::vector<bool> burstDone_;

  std::vector<Vector3> positions_;
  std::vector<Vector3> velocities_;
  std::vector<Color> colors_;
  std::vector<float> sizes_;
  std::vector<float> ages_;
  std::vector<float> lifetimes_;
  std::vector<Color> startColors_;
  std::vector<float> startSizes_;
  std::vector<Ref<GameObject>> touched_;
};

// Advances every playing particle system in the OnAdvance stage of the frame,
// after LateUpdate, so effects started by game code this frame show this frame.
class ParticleWorld final : public EngineSystem {
 public:
  ParticleWorld();
  ~ParticleWorld() override;
  static ParticleWorld* Active();
  static ParticleWorld& Get();

  void OnAdvance() override;

  std::size_t systemCount() const { return systems_.size(); }
  // The enabled systems on active objects, in the order they were enabled.
  const std::vector<Ref<ParticleSystem>>& systems() const { return systems_; }

 private:
  friend class ParticleSystem;
  std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace ironshift
