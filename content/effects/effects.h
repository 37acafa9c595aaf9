#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/particles/particle_system.h"

namespace ironshift {

// The world's effects, built from particle systems: blasts, impacts, smoke
// trails and fires. Every system here is soft round quads blended over the
// scene; light is shown as a short bright glow (the renderer lights with the
// sun and the sky alone).

// What every particle of a system starts with: its speed, lifetime and size,
// each with the share it may fall short of them by, its colour, and the pull
// of gravity (negative rises) and of the air.
struct ParticleStart {
  float speed, speedSpread, lifetime, lifetimeSpread, size, sizeSpread;
  Color color;
  float gravity = 0.0f, drag = 0.0f;
};
void Begin(ParticleSystem* ps, const ParticleStart& s);
// The colour (a factor on the start colour) and size across each particle's life.
void Fade(ParticleSystem* ps, std::vector<ColorKey> keys);
void Grow(ParticleSystem* ps, std::vector<SizeKey> keys);
// Flames, flashes and sparks add their light to the scene.
void Glowing(ParticleSystem* ps);
// Additive streaks along their motion, as sparks read, reaching back
// `seconds` of their travel.
void Streaking(ParticleSystem* ps, float seconds);

// How big a blast is and what it throws.
struct BlastLook {
  // 1 is a missile's blast; a car's is about 1.6.
  float scale = 1.0f;
  // Dark chunks thrown out that fall back down (cars, turrets).
  bool debris = false;
  // Heard from the blast, carrying `reach` units at full strength.
  const char* sound = nullptr;
  float reach = 10.0f;
};

// A fireball that burns out to smoke, sparks, a flash of light and, with
// debris, chunks: children of go that play when it is enabled.
// A sound heard once where go comes to life (a clone of a template plays it
// as it is made), fading out beyond reach, at volume times the player's
// sound volume as it stands when the level begins.
void AddSound(GameObject* go, const char* clip, float reach, float volume);

void AddBlast(GameObject* go, const BlastLook& look);
// The same as a template that removes itself once the smoke has gone.
GameObject* BlastTemplate(const std::string& name, const BlastLook& look);

// Where a shot strikes: sparks of `sparks`, a puff of smoke and a flash; a
// template that removes itself. `sound` (may be null) is heard from the spot.
GameObject* ImpactTemplate(const std::string& name, Color sparks, const char* sound, float scale = 1.0f);

// Where shots and blasts have just been, for those who run from them (the
// people on the pavements): a short memory of the last few.
class StreetAlarm {
 public:
  static void Raise(const Vector3& at);
  // The latest alarm within radius of p in the last `seconds` of game time.
  static bool Near(const Vector3& p, float radius, float seconds, Vector3& where);
  static void Clear();
};

// Raises the street alarm where its object appears (a shot, a blast).
class RaisesAlarm final : public Behaviour {
 public:
  void Start() override;
};

// Holds its object level with the world (flames rise from a tumbling wreck).
class KeepUpright final : public Behaviour {
 public:
  void LateUpdate() override;
};

// Flames and a column of smoke on a wreck or a machine on fire (nothing to
// put out), at a point of go; size 0 gives dark smoke alone.
void AddBurning(GameObject* go, Vector3 at, float size);

// Keeps a trail hanging where it was made after what left it is gone: it
// leaves its parent on its first frame and follows it, and once the parent
// has gone it stops and goes itself when its smoke has cleared.
class TrailFollow final : public Behaviour {
 public:
  Ref<Transform> target;
  Vector3 offset;

  void Start() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  bool gone_ = false;
};

// A thick trail of smoke left behind a moving object (a missile, a wreck), in
// world space so it hangs where it was made, behind a glow of flame.
ParticleSystem* AddSmokeTrail(GameObject* parent, Vector3 local, float size, bool flame);

// What keeps a fire looking like a fire: flames that rise yellow and burn out
// red, smoke, embers and a flickering glow, all the size of the fire's flames'
// budget (the water lowers it by hits), and steam where water strikes it.
class FireLife final : public Behaviour {
 public:
  // The fire's own system, whose budget the water lowers.
  Ref<ParticleSystem> flames;
  Ref<ParticleSystem> smoke;
  Ref<ParticleSystem> embers;
  Ref<ParticleSystem> glow;
  Ref<ParticleSystem> steam;
  Ref<AudioSource> crackle;
  // The budget of a fire at full strength.
  int32_t fullParticles = 100;

  // 1 at full strength, toward 0 as the water puts the fire out.
  float strength() const;

  void Start() override;
  void Update() override;
  void OnParticleCollision(GameObject* other) override;
  void Describe(Describer& d) override;

 private:
  void Apply(float s);
  struct Full {
    float flameRate = 0, flameSize = 0, smokeRate = 0, smokeSize = 0, emberRate = 0, glowRate = 0, glowSize = 0,
          volume = 1;
  } full_;
  bool measured_ = false;
  float applied_ = -1.0f;
  float sinceApplied_ = 0.0f;
  float steamLeft_ = 0.0f;
  float hissLeft_ = 0.0f;
};

// Dresses `fire` (a "Fire" object whose own particle system is the flames,
// shooting along its forward) with the rest of a fire and its FireLife.
FireLife* DressFire(GameObject* fire, float radius);

}  // namespace ironshift
