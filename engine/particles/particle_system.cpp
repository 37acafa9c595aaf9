/*
 * Emits, moves, collides and lays out particles for rendering, keeping them in world space in
 * parallel arrays where one index means the same particle throughout. Each enabled system
 * registers with the particle world, which steps it once a frame. A step emits first, then moves
 * and ages the particles, resolves hits, removes the dead and recolours the rest, and sends
 * collision messages last. That order matters: hits refer to particles by index, so nothing may be
 * removed between taking the start positions and handling the hits. Every path that adds or
 * removes a particle must change all eight arrays together.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace ironshift {
namespace {
// Slices of one system in one step; trimming whole loops keeps it to three.
constexpr int kMaxSlicesPerStep = 16;
}  // namespace


namespace {
// The world that systems register with, set by its constructor and cleared by its destructor. Code
// that only needs to unregister reads it through Active(), so shutting down never creates a new
// world.
ParticleWorld* gActive = nullptr;
// A bounced particle starts just off the surface so its next segment does not meet it again.
constexpr float kSkin = 1e-3f;
}  // namespace

// Binds each setting to a name for the describer. A setting added to the struct has to be added
// here too, or the describer is never told of it.
void ParticleMainModule::Describe(Describer& d) {
  d.Field("duration", duration);
  d.Field("looping", looping);
  d.Field("startDelay", startDelay);
  d.Field("startLifetime", startLifetime);
  d.Field("startSpeed", startSpeed);
  d.Field("startSize", startSize);
  d.Field("startLifetimeSpread", startLifetimeSpread);
  d.Field("startSpeedSpread", startSpeedSpread);
  d.Field("startSizeSpread", startSizeSpread);
  d.Field("startColor", startColor);
  d.Field("gravityModifier", gravityModifier);
  d.Field("drag", drag);
  d.Field("maxParticles", maxParticles);
  d.Field("playOnAwake", playOnAwake);
  d.Field("useUnscaledTime", useUnscaledTime);
}

void ParticleBurst::Describe(Describer& d) {
  d.Field("time", time);
  d.Field("count", count);
}

void ParticleEmissionModule::Describe(Describer& d) {
  d.Field("enabled", enabled);
  d.Field("rateOverTime", rateOverTime);
  d.Field("bursts", bursts);
}

void ParticleShapeModule::Describe(Describer& d) {
  d.Field("enabled", enabled);
  d.Field("shapeType", shapeType);
  d.Field("angle", angle);
  d.Field("radius", radius);
  d.Field("scale", scale);
}

void ColorKey::Describe(Describer& d) {
  d.Field("time", time);
  d.Field("color", color);
}

namespace {
// The value at t between the two keys it falls between (keys in time order).
template <class Key, class V, class Mix>
V AtTime(const std::vector<Key>& keys, float t, V Key::*value, Mix mix) {
  // The keys must not be empty, since front() is read at once; both callers check first. Times
  // before the first key take its value and times after the last key take the last value, with no
  // extrapolation.
  if (t <= keys.front().time) return keys.front().*value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // Stops at the first key at or after t. With sizes 1 at 0.2 and 3 at 0.6, t = 0.3 gives a
    // share of 0.25 and a size of 1.5. Two keys at the same time make a hard step: the first holds
    // up to that time, the second from just after it.
    if (t > keys[i].time) continue;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    return mix(a.*value, b.*value, span > 0 ? (t - a.time) / span : 1.0f);
  }
  return keys.back().*value;
}
}  // namespace

Color ParticleColorOverLifetimeModule::Evaluate(float t) const {
  // White is the neutral factor: the start colour is multiplied by this result, so a disabled or
  // empty module leaves it unchanged.
  if (!enabled || keys.empty()) return Color::white();
  return AtTime(keys, t, &ColorKey::color, [](Color a, Color b, float k) {
    return Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k);
  });
}

void ParticleColorOverLifetimeModule::Describe(Describer& d) {
  d.Field("enabled", enabled);
  d.Field("keys", keys);
}

void SizeKey::Describe(Describer& d) {
  d.Field("time", time);
  d.Field("size", size);
}

float ParticleSizeOverLifetimeModule::Evaluate(float t) const {
  // One is the neutral factor for the start size, as white is for colour.
  if (!enabled || keys.empty()) return 1.0f;
  return AtTime(keys, t, &SizeKey::size, [](float a, float b, float k) { return a + (b - a) * k; });
}

void ParticleSizeOverLifetimeModule::Describe(Describer& d) {
  d.Field("enabled", enabled);
  d.Field("keys", keys);
}

void ParticleSubEmitterModule::Describe(Describer& d) {
  d.Field("onCollision", onCollision);
  d.Field("count", count);
}

void ParticleCollisionModule::Describe(Describer& d) {
  d.Field("enabled", enabled);
  d.Field("collidesWith", collidesWith);
  d.Field("bounce", bounce);
  d.Field("dampen", dampen);
  d.Field("lifetimeLoss", lifetimeLoss);
  d.Field("collidesWithTriggers", collidesWithTriggers);
  d.Field("sendCollisionMessages", sendCollisionMessages);
}

void ParticleRendererModule::Describe(Describer& d) {
  d.Field("renderMode", renderMode);
  d.Field("blendMode", blendMode);
  d.Field("lengthScale", lengthScale);
  d.Field("speedScale", speedScale);
}

// ---- ParticleSystem ----------------------------------------------------------

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour(other),
      main(other.main),
      emission(other.emission),
      shape(other.shape),
      colorOverLifetime(other.colorOverLifetime),
      sizeOverLifetime(other.sizeOverLifetime),
      collision(other.collision),
      subEmitters(other.subEmitters),
      renderer(other.renderer) {}

ParticleSystem::~ParticleSystem() {
  // Goes through Active() because the world may already be gone when the system is destroyed.
  if (ParticleWorld* w = ParticleWorld::Active()) std::erase(w->systems_, Ref<ParticleSystem>(this));
}

void ParticleSystem::OnEnable() {
  if (!registered_) {
    ParticleWorld::Get().systems_.emplace_back(this);
    registered_ = true;
  }
  // Play on awake happens at the first enable only. Switching the system off and on again
  // registers it once more but does not restart it.
  if (!playedOnAwake_) {
    playedOnAwake_ = true;
    if (main.playOnAwake) Play();
  }
}

void ParticleSystem::OnDisable() {
  if (ParticleWorld* w = ParticleWorld::Active()) std::erase(w->systems_, Ref<ParticleSystem>(this));
  registered_ = false;
}

void ParticleSystem::Play() {
  // Calling Play during emission changes nothing, so the clock and bursts are not reset. Once
  // emission has ended it starts a fresh cycle, delay included, and particles still in the air are
  // kept.
  if (playing_ && emitting_) return;
  playing_ = true;
  emitting_ = true;
  time_ = 0.0f;
  delayLeft_ = std::max(0.0f, main.startDelay);
  emitDebt_ = 0.0f;
  burstDone_.assign(emission.bursts.size(), false);
}

void ParticleSystem::Stop() {
  playing_ = false;
  emitting_ = false;
}

// Drops the particles but leaves the clock, the emission debt and the playing state alone, so a
// playing system goes on emitting.
void ParticleSystem::Clear() {
  positions_.clear();
  velocities_.clear();
  colors_.clear();
  sizes_.clear();
  ages_.clear();
  lifetimes_.clear();
  startColors_.clear();
  startSizes_.clear();
}

namespace {
// A particle as wide as this share of its distance from the camera is drawn
// in full; one as wide as its distance (or with the camera inside it) not at all.
constexpr float kFullCover = 0.5f;
constexpr float kNoCover = 1.0f;
}  // namespace

// Works from the current arrays without changing them. When it returns false, out has not been
// written and must not be used.
bool ParticleSystem::Quad(std::size_t i, const ParticleView& view, ParticleQuad& out) const {
  if (i >= positions_.size()) return false;
  const Vector3 p = positions_[i];
  const float size = i < sizes_.size() ? sizes_[i] : 1.0f;
  Color c = i < colors_.size() ? colors_[i] : Color::white();
  Vector3 along = view.up, across = view.right;
  float length = size, shift = 0.0f;
  if (renderer.renderMode == ParticleRenderMode::Stretch && i < velocities_.size()) {
    // The motion as the camera sees it, across its view.
    const Vector3 v = velocities_[i];
    // Only the part of the velocity across the view counts. A particle flying straight at the
    // camera has almost none, so it keeps the plain square quad, which also avoids dividing by
    // zero.
    const float vr = Vector3::Dot(v, view.right), vu = Vector3::Dot(v, view.up);
    const float seen = std::sqrt(vr * vr + vu * vu);
    if (seen > 1e-4f) {
      along = (view.right * vr + view.up * vu) / seen;
      // At right angles to the streak within the view plane. For motion straight up the screen it
      // equals view.right, so the corner order matches that of a plain quad.
      across = (view.right * vu - view.up * vr) / seen;
      // Never shorter than the particle is wide. Size 0.2, lengthScale 1, speedScale 0.1 and a
      // seen speed of 10 give 1.2; the centre then moves back 0.5, leaving the front edge 0.1
      // ahead of the particle, just as in an unstretched quad.
      length = std::max(size, size * renderer.lengthScale + seen * renderer.speedScale);
      // The head at the particle, the streak trailing behind it.
      shift = (length - size) * 0.5f;
    }
  }
  const float distance = (p - view.position).magnitude();
  const float cover = std::max(length, size) / std::max(distance, 1e-4f);
  if (cover >= kNoCover) return false;
  // Alpha falls in a straight line between the two limits. A particle 1 wide at distance 1.25
  // covers 0.8, so it keeps (1 - 0.8) / 0.5 = 0.4 of its alpha.
  if (cover > kFullCover) c.a *= (kNoCover - cover) / (kNoCover - kFullCover);
  if (c.a <= 0.0f) return false;
  const Vector3 centre = p - along * shift;
  const Vector3 l = along * (length * 0.5f), w = across * (size * 0.5f);
  out.corners[0] = centre - w - l;
  out.corners[1] = centre - w + l;
  out.corners[2] = centre + w + l;
  out.corners[3] = centre + w - l;
  out.color = c;
  return true;
}

void ParticleSystem::Emit(int count) {
  // The budget is tested before each particle, so a request beyond it is cut short and the
  // remainder is forgotten. A zero or negative count emits nothing.
  for (int i = 0; i < count && particleCount() < main.maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  Transform* t = transform();
  Vector3 localPos{};
  Vector3 localDir = Vector3::forward();
  if (shape.enabled) {
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Cone: {
        Vector2 disc = Random::insideUnitCircle();
        localPos = Vector3(disc.x, disc.y, 0) * shape.radius;
        // Particles from the rim lean out by the full angle, those from the centre go straight.
        float angle = Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad;
        float spread = std::sin(angle);
        // The disc point sets both the start and the lean. At the rim of a 25 degree cone the
        // direction is sin 25 sideways and cos 25 forward, a lean of exactly 25 degrees.
        localDir = Vector3(disc.x * spread, disc.y * spread, std::cos(angle * disc.magnitude())).normalized();
        break;
      }
      case ParticleSystemShapeType::Sphere: {
        Vector3 p = Random::insideUnitSphere();
        localPos = p * shape.radius;
        // A point almost at the centre has no usable outward direction, so a random one is drawn
        // instead.
        localDir = p.sqrMagnitude() > 1e-8f ? p.normalized() : Random::onUnitSphere();
        break;
      }
      case ParticleSystemShapeType::Box:
        localPos = Vector3((Random::value() - 0.5f) * shape.scale.x, (Random::value() - 0.5f) * shape.scale.y,
                           (Random::value() - 0.5f) * shape.scale.z);
        break;
    }
  }
  // Converted to world space once, at birth. Moving the object later does not drag along particles
  // already in the air.
  Push(t->TransformPoint(localPos), t->TransformDirection(localDir));
}

void ParticleSystem::EmitAt(const Vector3& position, const Vector3& normal, int count) {
  // A normal too short to normalise falls back to straight up.
  const Vector3 n = normal.sqrMagnitude() > 1e-8f ? normal.normalized() : Vector3::up();
  const bool all = shape.enabled && shape.shapeType == ParticleSystemShapeType::Sphere;
  // Adding a random offset from a ball of radius sin(angle) to the unit normal tilts it by at most
  // that angle: at 25 degrees the radius is about 0.42. At 90 degrees the offset can cancel the
  // normal, which is why the loop falls back to n.
  const float spread = std::sin(Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad);
  for (int i = 0; i < count && particleCount() < main.maxParticles; ++i) {
    Vector3 dir = all ? Random::onUnitSphere() : n + Random::insideUnitSphere() * spread;
    if (dir.sqrMagnitude() < 1e-8f) dir = n;
    Push(position, dir.normalized());
  }
}

// Spreads take off at random no more than their share of a start value.
namespace {
// With value 2 and spread 0.5 the result lies between 1 and 2. A spread of zero or less returns
// the value without drawing a random number.
float Spread(float value, float spread) {
  return spread > 0.0f ? value * (1.0f - Mathf::Clamp01(spread) * Random::value()) : value;
}
}  // namespace

void ParticleSystem::Push(const Vector3& position, const Vector3& direction) {
  const float size = Spread(main.startSize, main.startSizeSpread);
  positions_.push_back(position);
  velocities_.push_back(direction * Spread(main.startSpeed, main.startSpeedSpread));
  startColors_.push_back(main.startColor);
  colors_.push_back(main.startColor);
  startSizes_.push_back(size);
  // The size curve is applied at birth because a particle may be drawn before its first step, as
  // when another system emits it through EmitAt.
  sizes_.push_back(size * sizeOverLifetime.Evaluate(0.0f));
  ages_.push_back(0.0f);
  // The floor keeps a new particle's lifetime above zero, since its age is later divided by it.
  lifetimes_.push_back(std::max(1e-4f, Spread(main.startLifetime, main.startLifetimeSpread)));
}

// Fills the gap with the last particle, so removal costs the same at any index but does not keep
// the order. An index held for the last particle is no longer valid afterwards. The arrays must
// not be empty.
void ParticleSystem::Remove(std::size_t i) {
  const std::size_t last = positions_.size() - 1;
  if (i != last) {
    positions_[i] = positions_[last];
    velocities_[i] = velocities_[last];
    colors_[i] = colors_[last];
    sizes_[i] = sizes_[last];
    ages_[i] = ages_[last];
    lifetimes_[i] = lifetimes_[last];
    startColors_[i] = startColors_[last];
    startSizes_[i] = startSizes_[last];
  }
  positions_.pop_back();
  velocities_.pop_back();
  colors_.pop_back();
  sizes_.pop_back();
  ages_.pop_back();
  lifetimes_.pop_back();
  startColors_.pop_back();
  startSizes_.pop_back();
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negated test so that NaN is refused along with negative steps. Zero is accepted:
  // it emits and moves nothing, but the rest of the step still runs.
  if (!(dt >= 0.0f) || !std::isfinite(dt)) return;
  // A negative maxParticles counts as zero, which avoids a huge value in the unsigned conversion.
  const std::size_t budget = static_cast<std::size_t>(std::max(0, main.maxParticles));
  while (positions_.size() > budget) Remove(positions_.size() - 1);

  if (playing_ && emitting_) {
    float run = dt;
    // The delay uses up only its part of the step. With 0.1 s left and a step of 0.25 s, emission
    // still runs for 0.15 s.
    if (delayLeft_ > 0) {
      float used = std::min(delayLeft_, run);
      delayLeft_ -= used;
      run -= used;
    }
    // A loop's whole cycles beyond the last two emit nothing that would
    // outlive the step: drop them, so a huge step still ends (and run keeps
    // shrinking, which it stops doing once it is 2^24 times a slice).
    const float cycle = std::max(1e-3f, main.duration);
    // Keeps one whole cycle plus the remainder: with a cycle of 5 s, a run of 23 s becomes 8 s.
    // Starting 4 s into a cycle, that is cut into slices of 1, 5 and 2 s.
    if (main.looping && run > 2.0f * cycle) run = cycle + std::fmod(run, cycle);
    for (int slices = 0; run > 0 && emitting_ && slices < kMaxSlicesPerStep; ++slices) {
      float duration = std::max(1e-3f, main.duration);
      // A slice never crosses the end of a cycle, so the clock and the burst flags can be reset
      // exactly at the boundary.
      float slice = std::min(run, duration - time_);
      float before = time_;
      time_ += slice;
      run -= slice;
      if (emission.enabled) {
        // Fractions of a particle carry over, so the rate holds at any frame rate: 10 a second
        // over 0.25 s gives 2.5, which emits 2 and keeps 0.5. Particles refused by the budget are
        // paid off as well and do not come out later in a rush.
        emitDebt_ += emission.rateOverTime * slice;
        int whole = Mathf::FloorToInt(emitDebt_);
        emitDebt_ -= static_cast<float>(whole);
        Emit(whole);
        for (std::size_t b = 0; b < emission.bursts.size(); ++b) {
          // Bursts may be added while the system plays, so the flags grow to match.
          if (b >= burstDone_.size()) burstDone_.resize(emission.bursts.size(), false);
          const ParticleBurst& burst = emission.bursts[b];
          // Both ends are included, so a burst at time 0 fires in the first slice and one at the
          // very end of the cycle still fires. A burst on the border of two slices falls in both,
          // and its flag stops the second firing.
          if (!burstDone_[b] && burst.time >= before && burst.time <= time_) {
            burstDone_[b] = true;
            Emit(burst.count);
          }
        }
      }
      if (time_ >= duration) {
        if (main.looping) {
          time_ = 0.0f;
          burstDone_.assign(emission.bursts.size(), false);
        } else {
          emitting_ = false;
        }
      }
    }
  }

  std::vector<Vector3> from;
  // Taken after emission and before the move, so entry i is where particle i starts this step and
  // lines up with positions_.
  if (collision.enabled) from = positions_;
  const Vector3 fall = Physics::gravity * (main.gravityModifier * dt);
  // Dividing, rather than subtracting a share, keeps the factor above zero however long the step
  // is, so drag can never reverse a particle. Drag 2 over 0.5 s halves the speed.
  const float slow = main.drag > 0.0f ? 1.0f / (1.0f + main.drag * dt) : 1.0f;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    velocities_[i] = (velocities_[i] + fall) * slow;
    positions_[i] += velocities_[i] * dt;
    ages_[i] += dt;
  }
  if (collision.enabled && !positions_.empty()) Collide(dt, from);

  // Runs backwards because Remove moves the last particle into the gap; that particle has already
  // been handled, so none is skipped or treated twice.
  for (std::size_t i = positions_.size(); i-- > 0;) {
    // Also guards the division below: a hit can push a lifetime to zero or less, and such a
    // particle is removed here first.
    if (ages_[i] >= lifetimes_[i]) {
      Remove(i);
      continue;
    }
    const float t = ages_[i] / lifetimes_[i];
    colors_[i] = startColors_[i] * colorOverLifetime.Evaluate(t);
    // With the module disabled, sizes_ keeps the value it was given at birth.
    if (sizeOverLifetime.enabled) sizes_[i] = startSizes_[i] * sizeOverLifetime.Evaluate(t);
  }
  // A cycle that does not loop counts as playing until its last particle has died.
  if (!emitting_ && positions_.empty()) playing_ = false;
  // Comes last because handlers run game code that may call back into this system, for example
  // Clear, when no loop is using the arrays any more.
  SendCollisionMessages();
}

void ParticleSystem::Collide(float dt, std::vector<Vector3>& from) {
  std::vector<SegmentHit> hits;
  PhysicsWorld::Get().CastSegments(from, positions_, collision.collidesWith, collision.collidesWithTriggers, hits);
  GameObject* self = gameObject();
  ParticleSystem* sub = subEmitters.onCollision.get();
  // A system set as its own sub emitter is ignored, so its hits do not add particles to the arrays
  // being worked on.
  if (sub == this) sub = nullptr;
  for (const SegmentHit& h : hits) {
    auto i = static_cast<std::size_t>(h.segment);
    Vector3 v = velocities_[i];
    Vector3 n = h.normal;
    Vector3 vn = n * Vector3::Dot(v, n);
    Vector3 vt = v - vn;
    // The velocity is split into a part along the surface and a part into it. A velocity of (3,
    // -4, 0) on a floor with bounce 0.5 and dampen 0.5 becomes (1.5, 2, 0).
    velocities_[i] = vt * (1.0f - Mathf::Clamp01(collision.dampen)) - vn * Mathf::Clamp01(collision.bounce);
    // The rest of the step goes along the new velocity.
    positions_[i] = h.point + n * kSkin + velocities_[i] * ((1.0f - h.fraction) * dt);
    lifetimes_[i] -= collision.lifetimeLoss * main.startLifetime;
    // Makes the death certain even if startLifetime was lowered after this particle was born, when
    // the subtraction alone might leave some life.
    if (collision.lifetimeLoss >= 1.0f) ages_[i] = lifetimes_[i];
    if (sub && sub->isActiveAndEnabled()) sub->EmitAt(h.point + n * kSkin, n, subEmitters.count);
    GameObject* hitObject = h.collider ? h.collider->gameObject() : nullptr;
    if (collision.sendCollisionMessages && hitObject && hitObject != self &&
        std::find(touched_.begin(), touched_.end(), Ref<GameObject>(hitObject)) == touched_.end())
      touched_.emplace_back(hitObject);
  }
}

namespace {
void SendParticleHit(GameObject* to, GameObject* other) {
  if (!to) return;
  // Receivers are gathered before any is called, since a handler may change the object's
  // components. Each one is then tested again, as an earlier handler may have destroyed or
  // disabled it.
  std::vector<Ref<Behaviour>> receivers;
  for (const auto& c : to->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->HasHook(kHookOnParticleCollision)) receivers.emplace_back(b);
  for (const Ref<Behaviour>& ref : receivers) {
    Behaviour* b = ref.get();
    if (!b || !b->isActiveAndEnabled()) continue;
    Engine::Guard(b, "OnParticleCollision", [&] { b->OnParticleCollision(other); });
  }
}
}  // namespace

void ParticleSystem::SendCollisionMessages() {
  if (touched_.empty()) return;
  std::vector<Ref<GameObject>> touched;
  // Takes the list and leaves touched_ empty, so hits recorded from now on belong to the next
  // round of messages.
  touched.swap(touched_);
  Ref<GameObject> self(gameObject());
  for (const Ref<GameObject>& other : touched) {
    if (!self || !other) continue;
    SendParticleHit(self.get(), other.get());
    // The first handler may have destroyed either object, so both are tested again before the
    // message goes the other way.
    if (!other || !self) continue;
    SendParticleHit(other.get(), self.get());
  }
}

void ParticleSystem::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Property("isPlaying", &ParticleSystem::isPlaying);
  d.Property("particleCount", &ParticleSystem::particleCount);
  // The same value is also described inside main, so the budget can be reached by either name.
  d.Field("maxParticles", main.maxParticles);
  d.Field("main", main);
  d.Field("emission", emission);
  d.Field("shape", shape);
  d.Field("colorOverLifetime", colorOverLifetime);
  d.Field("sizeOverLifetime", sizeOverLifetime);
  d.Field("collision", collision);
  d.Field("subEmitters", subEmitters);
  d.Field("renderer", renderer);
  d.Operation("Play", &ParticleSystem::Play);
  d.Operation("Stop", &ParticleSystem::Stop);
  d.Operation("Clear", &ParticleSystem::Clear);
  d.Operation("Emit", &ParticleSystem::Emit);
}

// ---- ParticleWorld -----------------------------------------------------------

ParticleWorld::ParticleWorld() { gActive = this; }

ParticleWorld::~ParticleWorld() {
  // Clears the pointer only if it is still this world, so destroying an older world does not
  // unhook a newer one.
  if (gActive == this) gActive = nullptr;
}

ParticleWorld* ParticleWorld::Active() { return gActive; }

ParticleWorld& ParticleWorld::Get() {
  if (gActive) return *gActive;
  // The constructor sets gActive, so later calls take the short path above.
  return Engine::Current().GetOrAddSystem<ParticleWorld>();
}

void ParticleWorld::OnAdvance() {
  // Hit handlers may switch systems off (a fire that goes out), so walk a copy.
  std::vector<Ref<ParticleSystem>> systems = systems_;
  for (const Ref<ParticleSystem>& ref : systems) {
    ParticleSystem* ps = ref.get();
    // The copy may hold systems that were destroyed or switched off earlier in this walk. Systems
    // enabled during the walk are not in it and get their first step next frame.
    if (!ps || !ps->isActiveAndEnabled()) continue;
    float dt = ps->main.useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    Engine::Guard(ps, "particle step", [&] { ps->Simulate(dt); });
  }
}

}  // namespace ironshift
