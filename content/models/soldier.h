#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "content/models/humanoid.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/physics/collider.h"

namespace ironshift {

class AudioSource;

// How a soldier looks: its team's colour on helmet, vest and pads, and its
// weapon: a rifle, or a baton and a shield for close combat.
struct SoldierLook {
  Color team{0.78f, 0.14f, 0.1f, 1.0f};
  bool melee = false;
};

// A built soldier model: a child "Model" of the soldier's object holding the
// skeleton and its parts.
struct SoldierModel {
  GameObject* model = nullptr;
  HumanoidBones bones;
  // The rifle's muzzle (the gun's spawn position), or the baton's tip.
  Transform* muzzle = nullptr;
  // Shown for a moment at each shot.
  GameObject* muzzleFlash = nullptr;
  // Plays the clips' footstep, shot and swing events.
  class SoldierSounds* sounds = nullptr;
};

// Builds the low-poly soldier under `soldier` (the object that carries the
// soldier's animator: the clips animate the bones by name below it). About
// 1.85 units tall, facing +z, its feet at the object's origin. The sounds
// behaviour goes on `soldier` itself, as animation events reach the animated
// object; its two audio sources on children "Steps" and "Gear".
SoldierModel BuildSoldierModel(GameObject* soldier, const SoldierLook& look = {});

// The soldier's clips, named for the states of its animator controller:
// "Idle", "Walk" (patrol), "Run", "Shoot" (aiming, a shot a loop), "Hit",
// and "Melee" (a baton swing) and "Die" for the states that play them.
// Walk and Run call "FootStep" at each footfall; Shoot calls "Shot", Melee
// "Swing" and "Strike" where the blow lands, Die "BodyFall" as the body meets
// the ground.
struct SoldierClips {
  std::shared_ptr<AnimationClip> idle, walk, run, aim, shoot, melee, hit, die;
};
const SoldierClips& GetSoldierClips();
// The aiming and shooting loop for a gun of that rate, a "Shot" event a loop
// (one clip per rate, shared).
std::shared_ptr<AnimationClip> SoldierShootClip(float shotsPerSecond);
// The clip a state of that name plays, or null.
std::shared_ptr<AnimationClip> SoldierClipFor(std::string_view state, bool melee);
// Gives every state of a controller named as above its clip ("Shoot" plays
// the baton swing for a melee soldier). Returns how many states got one.
int ApplySoldierClips(AnimatorController& controller, bool melee);

// On the soldier's object: the sounds of its clips' events, heard from where
// it stands, and the muzzle flash. Footsteps are chosen by what is underfoot.
class SoldierSounds final : public Behaviour {
 public:
  // Feet on one source, weapon and body on the other, so the steps' pitch
  // stays theirs.
  Ref<AudioSource> steps;
  Ref<AudioSource> gear;
  Ref<GameObject> muzzleFlash;
  // A lighter walker than the robot: its footsteps play higher and softer.
  float stepPitch = 1.3f;
  float stepVolume = 0.45f;
  bool melee = false;

  void FootStep(int foot);
  void Shot();
  int shots() const { return shots_; }
  void Swing();
  void BodyFall();
  void Update() override;
  void Describe(Describer& d) override;

 private:
  float flashLeft_ = 0.0f;
  int shots_ = 0;
};

// Beside a footstep sensor (MyFootsteps restarting its source's clip as the
// foot touches ground): gives the source the step of the ground it touched,
// by the ground's tag ("Road", "Street", "Grass", "Tarren").
class FootstepSurface final : public Behaviour {
 public:
  void OnTriggerEnter(Collider* other) override;
};

// The footstep sound for ground of that tag, or null for none.
const char* FootstepSoundForTag(const std::string& tag, float height);

// The footstep sound for what lies under a point: the city's colliders are
// named for what they are ("GroundNorth", "Slab", "Tank", the canal's water).
const char* FootstepSoundUnder(const Vector3& position);

}  // namespace ironshift
