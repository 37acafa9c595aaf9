/*
 * Builds blasts, impacts, smoke trails and fires from particle systems, and holds the behaviours
 * that look after them once they run. The builders mostly make children with System, give them a
 * Burst or a steady rate, then shape them with Begin, Fade and Grow. Templates add a timed
 * removal, while a trail detaches itself and follows its old parent until that is gone. DressFire
 * hands its systems to a FireLife, which records their full rates in Start and scales them in
 * Update as the flames' particle budget drops. Street alarms stand apart: a shared ring of places
 * and times, written by Raise and searched by Near.
 */
#include "content/effects/effects.h"

#include <algorithm>
#include <array>

#include "content/assets/asset_library.h"
#include "content/models/model_kit.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/effects/effect_events.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift {

// Callers pass brace lists, so the order of ParticleStart's fields matters; gravity and drag
// become 0 when left off. A spread is a share taken off: lifetime 0.5 with spread 0.45 gives lives
// from 0.275 to 0.5 seconds. The start lifetime is therefore the longest a particle lives, which
// the cleanup times below count on.
void Begin(ParticleSystem* ps, const ParticleStart& s) {
  ps->main.startSpeed = s.speed;
  ps->main.startSpeedSpread = s.speedSpread;
  ps->main.startLifetime = s.lifetime;
  ps->main.startLifetimeSpread = s.lifetimeSpread;
  ps->main.startSize = s.size;
  ps->main.startSizeSpread = s.sizeSpread;
  ps->main.startColor = s.color;
  ps->main.gravityModifier = s.gravity;
  ps->main.drag = s.drag;
}

// Key times run from 0 at birth to 1 at death. Factors above 1 lighten: the blast smoke's red of
// 0.17 ends at 0.17 * 1.6, about 0.27. A second call replaces the whole list.
void Fade(ParticleSystem* ps, std::vector<ColorKey> keys) {
  ps->colorOverLifetime.enabled = true;
  ps->colorOverLifetime.keys = std::move(keys);
}

// Factors on the start size, by share of life: the fireball of a scale 1 blast starts at 1.2 *
// 0.35 = 0.42, reaches 1.2 a quarter of the way through and ends at 1.62.
void Grow(ParticleSystem* ps, std::vector<SizeKey> keys) {
  ps->sizeOverLifetime.enabled = true;
  ps->sizeOverLifetime.keys = std::move(keys);
}

void Glowing(ParticleSystem* ps) { ps->renderer.blendMode = ParticleBlendMode::Additive; }

// Sets the additive blend itself, so callers need no Glowing of their own. The streak follows the
// speed: a blast spark leaving at 15 units a second with 0.04 seconds reaches back 0.6 units, and
// shortens as drag slows it.
void Streaking(ParticleSystem* ps, float seconds) {
  Glowing(ps);
  ps->renderer.renderMode = ParticleRenderMode::Stretch;
  ps->renderer.lengthScale = 1.0f;
  ps->renderer.speedScale = seconds;
}

namespace {

// A system on a child of parent, emitting along the child's forward; one-shot
// systems throw their particles when the child is enabled.
ParticleSystem* System(GameObject* parent, const char* name, Vector3 euler = {}, Vector3 at = {}) {
  GameObject* go = GameObject::Create(name, parent->transform());
  // The layer is copied by hand at creation, so set the parent's layer before adding effects to
  // it.
  go->layer = parent->layer;
  go->transform()->SetLocalPosition(at);
  go->transform()->SetLocalEulerAngles(euler);
  ParticleSystem* ps = go->AddComponent<ParticleSystem>();
  // Silent until the caller gives it a Burst or a rate; the steam of a fire keeps this 0 and is
  // emitted by hand.
  ps->emission.rateOverTime = 0.0f;
  return ps;
}

// One burst of count as soon as the system plays.
void Burst(ParticleSystem* ps, int count, float delay = 0.0f) {
  ps->main.looping = false;
  ps->main.duration = 0.2f;
  ps->main.startDelay = delay;
  // Assigned, not appended, so calling Burst again replaces the earlier one. The delay holds back
  // the whole system, and the burst stays at time 0 of its run.
  ps->emission.bursts = {{0.0f, count}};
}

// A single bright particle for a moment: how a flash of light shows.
void Flash(GameObject* parent, float size, float seconds, Color color) {
  ParticleSystem* ps = System(parent, "Flash");
  Burst(ps, 1);
  ps->shape.enabled = false;
  Glowing(ps);
  // No speed, spread, gravity or drag: the one particle stays put and has exactly the size and
  // duration asked for.
  Begin(ps, {0.0f, 0.0f, seconds, 0.0f, size, 0.0f, color});
  Fade(ps, {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  Grow(ps, {{0.0f, 0.6f}, {0.25f, 1.0f}, {1.0f, 0.9f}});
}

}  // namespace

void AddSound(GameObject* go, const char* clip, float reach, float volume) {
  // Without a clip no AudioSource is added at all, so looks and impacts may leave their sound
  // null.
  if (!clip) return;
  AudioSource* source = go->AddComponent<AudioSource>();
  source->SetClip(AssetLibrary::FindSound(clip));
  // Heard once, at the player's sound volume as it stands when the level begins.
  source->SetVolume(volume * SavedSoundVolume());
  source->playOnAwake = true;
  source->spatialBlend = 1.0f;
  // Full volume anywhere within reach; the fading starts beyond it.
  source->minDistance = reach;
}

// The layers are staggered by their delays: fireball, sparks, flash and debris at once, tongues
// after 0.04 seconds, smoke after 0.15. Sizes, speeds and counts mostly grow with the scale while
// lifetimes stay fixed, so a blast of any scale is over in the same time. The sound goes on go
// itself, the systems on its children.
void AddBlast(GameObject* go, const BlastLook& look) {
  const float s = look.scale;
  // The fireball: a hot white-yellow core of flame that swells, reddens and
  // is gone in about half a second.
  ParticleSystem* fire = System(go, "Fireball");
  // The cast drops the fraction: a scale of 1.6 gives 12 + 9.6 = 21 particles.
  Burst(fire, static_cast<int>(12 + 6 * s));
  fire->shape.shapeType = ParticleSystemShapeType::Sphere;
  fire->shape.radius = 0.3f * s;
  Glowing(fire);
  Begin(fire, {3.2f * s, 0.7f, 0.5f, 0.45f, 1.2f * s, 0.4f, Color(1.0f, 0.72f, 0.38f, 0.8f), -0.4f, 5.0f});
  Fade(fire, {{0.0f, Color(1, 1, 0.9f, 1)},
              {0.2f, Color(1, 0.75f, 0.35f, 0.9f)},
              {0.55f, Color(0.85f, 0.32f, 0.1f, 0.5f)},
              {1.0f, Color(0.4f, 0.1f, 0.04f, 0)}});
  Grow(fire, {{0.0f, 0.35f}, {0.25f, 1.0f}, {1.0f, 1.35f}});

  // Tongues of flame licking up out of it a moment longer.
  ParticleSystem* tongues = System(go, "Flames", {-90, 0, 0});
  Burst(tongues, static_cast<int>(6 + 4 * s), 0.04f);
  tongues->shape.angle = 50.0f;
  tongues->shape.radius = 0.4f * s;
  Glowing(tongues);
  Begin(tongues, {2.2f * s, 0.5f, 0.75f, 0.4f, 0.9f * s, 0.4f, Color(1.0f, 0.6f, 0.25f, 0.7f), -0.6f, 2.5f});
  Fade(tongues, {{0.0f, Color(1, 0.9f, 0.6f, 1)}, {0.4f, Color(1, 0.5f, 0.15f, 0.7f)}, {1.0f, Color(0.5f, 0.1f, 0.03f, 0)}});
  Grow(tongues, {{0.0f, 0.6f}, {0.4f, 1.0f}, {1.0f, 0.4f}});

  // Dark smoke that billows up after the flames and thins as it rises.
  ParticleSystem* smoke = System(go, "Smoke");
  Burst(smoke, static_cast<int>(7 + 5 * s), 0.15f);
  smoke->shape.shapeType = ParticleSystemShapeType::Sphere;
  smoke->shape.radius = 0.5f * s;
  Begin(smoke, {1.6f * s, 0.6f, 2.4f, 0.35f, 1.5f * s, 0.35f, Color(0.17f, 0.16f, 0.15f, 0.55f), -0.3f, 1.8f});
  Fade(smoke, {{0.0f, Color(1, 1, 1, 0)}, {0.12f, Color(1, 1, 1, 0.9f)}, {0.5f, Color(1.3f, 1.3f, 1.3f, 0.5f)},
               {1.0f, Color(1.6f, 1.6f, 1.6f, 0)}});
  Grow(smoke, {{0.0f, 0.5f}, {1.0f, 2.6f}});

  // Sparks flung out fast, streaking, falling as they cool.
  ParticleSystem* sparks = System(go, "Sparks");
  Burst(sparks, static_cast<int>(18 + 12 * s));
  sparks->shape.shapeType = ParticleSystemShapeType::Sphere;
  sparks->shape.radius = 0.2f * s;
  Streaking(sparks, 0.04f);
  // Sparks thicken only above scale 1.25, where s * 0.8 passes 1: a scale of 1 keeps 0.07, 1.8
  // gives about 0.1. Smaller blasts don't get thinner sparks.
  Begin(sparks, {15.0f * s, 0.6f, 0.7f, 0.5f, 0.07f * std::max(1.0f, s * 0.8f), 0.3f, Color(1.0f, 0.85f, 0.45f, 1.0f),
                 1.5f, 1.0f});
  Fade(sparks, {{0.0f, Color(1, 1, 1, 1)}, {0.6f, Color(1, 0.65f, 0.3f, 0.9f)}, {1.0f, Color(1, 0.35f, 0.15f, 0)}});

  // The flash of light: brief, wide and soft.
  Flash(go, 6.0f * s, 0.12f, Color(1.0f, 0.82f, 0.55f, 0.55f));

  if (look.debris) {
    // Up and out, falling back and bouncing along the ground.
    ParticleSystem* chunks = System(go, "Debris", {-90, 0, 0});
    Burst(chunks, static_cast<int>(8 + 4 * s));
    chunks->shape.angle = 65.0f;
    chunks->shape.radius = 0.5f * s;
    // Drag is left at 0, so gravity and the bounces alone bring the chunks down.
    Begin(chunks, {9.0f * s, 0.55f, 2.0f, 0.3f, 0.3f, 0.5f, Color(0.12f, 0.11f, 0.1f, 1.0f), 2.0f});
    chunks->collision.enabled = true;
    chunks->collision.bounce = 0.3f;
    chunks->collision.dampen = 0.4f;
    // Landing chunks raise no OnParticleCollision on what they hit.
    chunks->collision.sendCollisionMessages = false;
    // Solid until 85% of life, up to 1.7 of the 2 seconds, so the chunks can land before they
    // fade.
    Fade(chunks, {{0.0f, Color(1, 1, 1, 1)}, {0.85f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  }
  AddSound(go, look.sound, look.reach, 1.0f);
}

GameObject* BlastTemplate(const std::string& name, const BlastLook& look) {
  GameObject* go = GameObject::CreateTemplate(name);
  AddBlast(go, look);
  // Must outlast the slowest layer: smoke starts at 0.15 seconds and lives up to 2.4, ending by
  // 2.55. Raise this if a delay or lifetime above grows past it.
  go->AddComponent<TimedDestroy>()->lifetime = 3.5f;
  return go;
}

GameObject* ImpactTemplate(const std::string& name, Color color, const char* sound, float scale) {
  // Laid along the template's up: a clone turned to the surface's normal
  // throws its sparks off the surface.
  GameObject* go = GameObject::CreateTemplate(name);
  ParticleSystem* sparks = System(go, "Sparks", {-90, 0, 0});
  // At scale 0.8 this gives 8 + 4 = 12 sparks; the added 4 keeps small impacts from looking bare.
  Burst(sparks, static_cast<int>(10 * scale + 4));
  sparks->shape.angle = 60.0f;
  sparks->shape.radius = 0.05f;
  Streaking(sparks, 0.03f);
  Begin(sparks, {8.0f * scale, 0.6f, 0.3f, 0.5f, 0.045f * scale, 0.3f, color, 1.5f, 1.0f});
  Fade(sparks, {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 0.6f, 0.4f, 0)}});

  ParticleSystem* puff = System(go, "Smoke", {-90, 0, 0});
  Burst(puff, 3);
  puff->shape.angle = 30.0f;
  puff->shape.radius = 0.1f;
  Begin(puff, {1.2f, 0.5f, 0.8f, 0.3f, 0.45f * scale, 0.0f, Color(0.45f, 0.44f, 0.42f, 0.5f), -0.2f, 1.5f});
  Fade(puff, {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  Grow(puff, {{0.0f, 0.6f}, {1.0f, 2.6f}});

  Flash(go, 1.2f * scale, 0.06f, Color(1.0f, 0.9f, 0.65f, 0.7f));
  AddSound(go, sound, 4.0f, 0.5f);
  // Longer than the puff's 0.8 seconds, the longest life here.
  go->AddComponent<TimedDestroy>()->lifetime = 1.0f;
  return go;
}

// Without a parent the target stays empty, and the first LateUpdate then winds the trail down.
void TrailFollow::Start() {
  Transform* parent = transform()->parent();
  if (!parent) return;
  target = parent;
  // Read before detaching: once the parent is gone, localPosition would be a world position and no
  // longer an offset from the target.
  offset = transform()->localPosition();
  transform()->SetParent(nullptr, true);
}

// Runs late so the target has made its move for the frame. A target that is destroyed or merely
// switched off counts as gone.
void TrailFollow::LateUpdate() {
  if (Transform* t = target.get(); t && t->gameObject()->activeInHierarchy()) {
    // TransformPoint turns the offset with the target, so the trail stays at the same spot on its
    // body as it steers.
    transform()->SetPositionAndRotation(t->TransformPoint(offset), t->rotation());
    return;
  }
  if (gone_) return;
  // Latched so that stopping and the delayed Destroy are set going once, not every frame of the
  // wait.
  gone_ = true;
  float longest = 0.0f;
  for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>()) {
    // Stop ends new emission while living particles play out. The wait is the longest start
    // lifetime plus 0.1: 2.5 seconds for a smoke trail, with or without its flame.
    ps->Stop();
    longest = std::max(longest, ps->main.startLifetime);
  }
  Destroy(gameObject(), longest + 0.1f);
}

// Leaves out gone_, which is only run-time state.
void TrailFollow::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("target", target);
  d.Field("offset", offset);
}

// Both systems hang under one Trail child, so TrailFollow moves and stops them together. Returns
// the smoke, not the flame, for the caller to adjust.
ParticleSystem* AddSmokeTrail(GameObject* parent, Vector3 local, float size, bool flame) {
  GameObject* trail = GameObject::Create("Trail", parent->transform());
  trail->layer = parent->layer;
  trail->transform()->SetLocalPosition(local);
  trail->AddComponent<TrailFollow>();
  // Out of the back.
  ParticleSystem* smoke = System(trail, "Smoke", {0, 180, 0});
  smoke->main.playOnAwake = true;
  smoke->emission.rateOverTime = 70.0f;
  // Room for the steady state: 70 a second living up to 2.4 seconds is at most about 168 alive.
  smoke->main.maxParticles = 260;
  smoke->shape.angle = 6.0f;
  smoke->shape.radius = 0.05f;
  Begin(smoke, {1.5f, 0.6f, 2.4f, 0.3f, size, 0.3f, Color(0.86f, 0.86f, 0.84f, 0.75f), -0.02f, 1.2f});
  Fade(smoke,
       {{0.0f, Color(1, 1, 1, 0.9f)}, {0.4f, Color(0.85f, 0.85f, 0.85f, 0.55f)}, {1.0f, Color(0.7f, 0.7f, 0.7f, 0)}});
  Grow(smoke, {{0.0f, 0.5f}, {1.0f, 4.0f}});
  if (flame) {
    ParticleSystem* fire = System(trail, "Flame", {0, 180, 0});
    fire->main.playOnAwake = true;
    fire->emission.rateOverTime = 50.0f;
    fire->shape.angle = 4.0f;
    fire->shape.radius = 0.04f;
    Glowing(fire);
    Begin(fire, {5.0f, 0.0f, 0.12f, 0.0f, size * 1.1f, 0.0f, Color(1.0f, 0.75f, 0.3f, 0.95f)});
    Fade(fire, {{0.0f, Color(1, 1, 0.9f, 1)}, {1.0f, Color(1, 0.35f, 0.1f, 0)}});
    Grow(fire, {{0.0f, 1.0f}, {1.0f, 0.3f}});
  }
  return smoke;
}

// The systems sit under a holder that KeepUpright levels each frame; turning go's own transform
// instead would turn the wreck itself.
void AddBurning(GameObject* go, Vector3 at, float size) {
  GameObject* holder = GameObject::Create("Burning", go->transform());
  holder->layer = go->layer;
  holder->transform()->SetLocalPosition(at);
  // Upward in the world whichever way the wreck lies.
  holder->AddComponent<KeepUpright>();
  if (size > 0.0f) {
    ParticleSystem* flames = System(holder, "Flames", {-90, 0, 0});
    flames->main.playOnAwake = true;
    flames->emission.rateOverTime = 30.0f * size;
    flames->shape.angle = 15.0f;
    flames->shape.radius = 0.6f * size;
    Begin(flames, {2.0f, 0.5f, 0.8f, 0.4f, 1.3f * size, 0.4f, Color(1.0f, 0.75f, 0.35f, 1.0f), -0.3f});
    Fade(flames, {{0.0f, Color(1, 1, 0.85f, 0.9f)},
                  {0.3f, Color(1, 0.65f, 0.25f, 0.9f)},
                  {0.7f, Color(0.9f, 0.28f, 0.08f, 0.6f)},
                  {1.0f, Color(0.3f, 0.06f, 0.03f, 0)}});
    Grow(flames, {{0.0f, 0.7f}, {0.35f, 1.0f}, {1.0f, 0.3f}});
  }
  ParticleSystem* smoke = System(holder, "Smoke", {-90, 0, 0}, {0, 0.8f, 0});
  smoke->main.playOnAwake = true;
  smoke->emission.rateOverTime = 10.0f;
  // Above the 35 or so alive at once: 10 a second for up to 3.5 seconds.
  smoke->main.maxParticles = 60;
  smoke->shape.angle = 10.0f;
  smoke->shape.radius = 0.4f;
  // The size is added, not multiplied, so a size of 0 still gives puffs of 1.2.
  Begin(smoke, {2.2f, 0.4f, 3.5f, 0.3f, 1.2f + size, 0.3f, Color(0.16f, 0.16f, 0.17f, 0.6f), -0.05f, 0.3f});
  Fade(smoke, {{0.0f, Color(1, 1, 1, 0)}, {0.12f, Color(1, 1, 1, 0.9f)}, {1.0f, Color(1.5f, 1.5f, 1.5f, 0)}});
  Grow(smoke, {{0.0f, 0.5f}, {1.0f, 2.5f}});
}

namespace {
struct AlarmEntry {
  Vector3 at;
  // Far in the past, so an unused slot can't pass the tests in Near.
  float time = -1e9f;
};
// One list for the whole program, made on first use; it outlives scenes, which is why Near checks
// for times ahead of the clock.
std::array<AlarmEntry, 16>& Alarms() {
  static std::array<AlarmEntry, 16> alarms;
  return alarms;
}
int gNextAlarm = 0;
}  // namespace

// A ring of 16: after slot 15 the index wraps to 0, and the oldest alarm is overwritten.
void StreetAlarm::Raise(const Vector3& at) {
  Alarms()[static_cast<std::size_t>(gNextAlarm)] = {at, Time::time};
  gNextAlarm = (gNextAlarm + 1) % static_cast<int>(Alarms().size());
}

// Scans every slot, as the ring isn't in time order once it wraps, and keeps the latest match. At
// time 13 with seconds 2, an alarm from 12 counts and one from 10 doesn't. Both limits are strict,
// and where is left untouched when nothing matches.
bool StreetAlarm::Near(const Vector3& p, float radius, float seconds, Vector3& where) {
  float latest = -1e9f;
  for (const AlarmEntry& a : Alarms())
    // A time ahead of now is from an earlier run of the clock (a new scene).
    if (a.time <= Time::time && a.time > Time::time - seconds && a.time > latest &&
        (a.at - p).sqrMagnitude() < radius * radius) {
      latest = a.time;
      where = a.at;
    }
  return latest > -1e9f;
}

// Puts every slot back to its far-past default. The write index stays where it was, which does no
// harm since all slots are equally empty.
void StreetAlarm::Clear() { Alarms().fill({}); }

// Once per object, at the place it has when it starts; later movement raises nothing.
void RaisesAlarm::Start() { StreetAlarm::Raise(transform()->position()); }

// Sets the world rotation after the frame's movement, undoing whatever turn the parent passed
// down.
void KeepUpright::LateUpdate() { transform()->SetRotation(Quaternion::identity()); }

// ---- fires ----------------------------------------------------------------------

float FireLife::strength() const {
  const ParticleSystem* f = flames.get();
  if (!f || fullParticles <= 0) return 0.0f;
  return std::clamp(static_cast<float>(f->main.maxParticles) / static_cast<float>(fullParticles), 0.0f, 1.0f);
}

// Records what full strength looks like. Rates and sizes changed before this become the new full
// values; changes made later are overwritten by the next Apply. Any of the parts may be missing.
void FireLife::Start() {
  if (ParticleSystem* f = flames.get()) full_.flameRate = f->emission.rateOverTime, full_.flameSize = f->main.startSize;
  if (ParticleSystem* p = smoke.get()) full_.smokeRate = p->emission.rateOverTime, full_.smokeSize = p->main.startSize;
  if (ParticleSystem* p = embers.get()) full_.emberRate = p->emission.rateOverTime;
  if (ParticleSystem* p = glow.get()) full_.glowRate = p->emission.rateOverTime, full_.glowSize = p->main.startSize;
  if (AudioSource* a = crackle.get()) full_.volume = a->volume();
  measured_ = true;
}

void FireLife::Apply(float s) {
  applied_ = s;
  // A fire at a tenth of its budget still burns: low, but seen.
  const float size = 0.3f + 0.7f * s;
  if (ParticleSystem* f = flames.get()) {
    f->emission.rateOverTime = full_.flameRate * (0.35f + 0.65f * s);
    f->main.startSize = full_.flameSize * size;
  }
  if (ParticleSystem* p = smoke.get()) {
    p->emission.rateOverTime = full_.smokeRate * s;
    p->main.startSize = full_.smokeSize * size;
  }
  if (ParticleSystem* p = embers.get()) p->emission.rateOverTime = full_.emberRate * s;
  if (ParticleSystem* p = glow.get()) {
    p->emission.rateOverTime = full_.glowRate * (0.5f + 0.5f * s);
    p->main.startSize = full_.glowSize * size;
  }
  if (AudioSource* a = crackle.get()) a->SetVolume(full_.volume * SavedSoundVolume() * (0.35f + 0.65f * s));
}

void FireLife::Update() {
  // Before Start the recorded rates are still 0, and applying them would put the fire out.
  if (!measured_) return;
  steamLeft_ = std::max(0.0f, steamLeft_ - Time::deltaTime);
  // Now and then whatever the budget, for the player's sound volume.
  sinceApplied_ += Time::deltaTime;
  const float s = strength();
  // applied_ starts at -1, which strength can't return, so the first update after Start always
  // applies.
  if (s != applied_ || sinceApplied_ > 1.0f) {
    sinceApplied_ = 0.0f;
    Apply(s);
  }
}

void FireLife::OnParticleCollision(GameObject* other) {
  // Water hissing into the flames.
  if (!other || !other->GetComponent<WaterCollision>() || steamLeft_ > 0.0f) return;
  if (ParticleSystem* p = steam.get()) p->Emit(4);
  steamLeft_ = 0.08f;
  // A hiss now and then while the jet plays on the flames.
  if ((hissLeft_ -= 0.08f) <= 0.0f) {
    hissLeft_ = 0.45f;
    if (AudioSource* a = crackle.get()) a->PlayOneShot(AssetLibrary::FindSound("splash"), 0.5f);
  }
}

// The measured rates and the timers are left out, as Start and Update rebuild them.
void FireLife::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("flames", flames);
  d.Field("smoke", smoke);
  d.Field("embers", embers);
  d.Field("glow", glow);
  d.Field("steam", steam);
  d.Field("crackle", crackle);
  d.Field("fullParticles", fullParticles);
  d.Property("strength", &FireLife::strength);
}

// Expects fire to carry its flame system already; the AudioSource is optional. Call it while the
// budget is still full, since that becomes the measure of strength. The children need no turn
// because fire's forward points up, so their z offsets are heights.
FireLife* DressFire(GameObject* fire, float radius) {
  ParticleSystem* flames = fire->GetComponent<ParticleSystem>();
  // Tongues that rise yellow-white, redden and burn out above the fire.
  flames->emission.rateOverTime = 85.0f;
  flames->shape.shapeType = ParticleSystemShapeType::Cone;
  flames->shape.angle = 10.0f;
  flames->shape.radius = radius;
  Begin(flames, {2.8f, 0.5f, 1.15f, 0.45f, 1.55f, 0.45f, Color(1.0f, 0.8f, 0.4f, 1.0f), -0.5f, 0.6f});
  Fade(flames, {{0.0f, Color(1, 1, 0.9f, 0.95f)},
                {0.2f, Color(1, 0.78f, 0.3f, 0.9f)},
                {0.55f, Color(1, 0.38f, 0.08f, 0.75f)},
                {0.85f, Color(0.55f, 0.12f, 0.04f, 0.35f)},
                {1.0f, Color(0.2f, 0.05f, 0.03f, 0)}});
  // Wide at the root, tongues that narrow as they rise and burn out.
  Grow(flames, {{0.0f, 1.0f}, {0.3f, 0.9f}, {1.0f, 0.2f}});

  // A dark column over the flames shows the fire over the roofs a block away.
  ParticleSystem* smoke = System(fire, "Smoke", {}, {0, 0, 2.0f});
  smoke->main.playOnAwake = true;
  smoke->emission.rateOverTime = 9.0f;
  smoke->main.maxParticles = 80;
  smoke->shape.angle = 8.0f;
  smoke->shape.radius = radius * 0.6f;
  Begin(smoke, {3.0f, 0.4f, 6.0f, 0.25f, 3.0f, 0.3f, Color(0.2f, 0.2f, 0.21f, 0.6f), -0.04f, 0.2f});
  Fade(smoke, {{0.0f, Color(1, 1, 1, 0)},
               {0.1f, Color(1, 1, 1, 0.9f)},
               {0.6f, Color(1.2f, 1.2f, 1.2f, 0.55f)},
               {1.0f, Color(1.4f, 1.4f, 1.4f, 0)}});
  Grow(smoke, {{0.0f, 0.5f}, {1.0f, 2.2f}});

  ParticleSystem* embers = System(fire, "Embers", {}, {0, 0, 0.4f});
  embers->main.playOnAwake = true;
  embers->emission.rateOverTime = 9.0f;
  embers->shape.angle = 28.0f;
  embers->shape.radius = radius * 0.7f;
  Begin(embers, {3.2f, 0.6f, 1.8f, 0.5f, 0.1f, 0.5f, Color(1.0f, 0.7f, 0.25f, 1.0f), -0.2f, 0.4f});
  Fade(embers, {{0.0f, Color(1, 1, 1, 1)}, {0.7f, Color(1, 0.5f, 0.2f, 1)}, {1.0f, Color(0.6f, 0.2f, 0.1f, 0)}});

  // Big soft flickers of light over the flames, each a fraction of a second.
  ParticleSystem* glow = System(fire, "Glow", {}, {0, 0, 0.9f});
  glow->main.playOnAwake = true;
  glow->emission.rateOverTime = 16.0f;
  glow->shape.shapeType = ParticleSystemShapeType::Sphere;
  glow->shape.radius = 0.25f;
  Begin(glow, {0.0f, 0.0f, 0.24f, 0.5f, 4.2f * radius, 0.35f, Color(1.0f, 0.55f, 0.2f, 0.2f)});
  Fade(glow, {{0.0f, Color(1, 1, 1, 0)}, {0.3f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});

  ParticleSystem* steam = System(fire, "Steam", {}, {0, 0, 0.6f});
  // Never plays by itself: with no rate and no burst, its particles come from FireLife's Emit.
  steam->main.playOnAwake = false;
  steam->shape.angle = 35.0f;
  steam->shape.radius = radius * 0.8f;
  Begin(steam, {2.6f, 0.5f, 1.5f, 0.3f, 1.1f, 0.3f, Color(0.93f, 0.95f, 0.97f, 0.55f), -0.2f, 1.0f});
  Fade(steam, {{0.0f, Color(1, 1, 1, 0.8f)}, {1.0f, Color(1, 1, 1, 0)}});
  Grow(steam, {{0.0f, 0.6f}, {1.0f, 3.0f}});

  FireLife* life = fire->AddComponent<FireLife>();
  life->flames = flames;
  life->smoke = smoke;
  life->embers = embers;
  life->glow = glow;
  life->steam = steam;
  life->crackle = fire->GetComponent<AudioSource>();
  // Taken from the system rather than the default of 100, so strength starts at 1 whatever the
  // fire's budget.
  life->fullParticles = flames->main.maxParticles;
  return life;
}

}  // namespace ironshift
