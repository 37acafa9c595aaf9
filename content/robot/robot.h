#pragma once

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/vector3.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

// The robot form of the player: a mech of rigid parts on a humanoid skeleton
// with its ragdoll, its four weapons (in hand and in holster), its three
// animator controllers and its own orbit camera ("RobotCamera", tagged
// "MainCamera", made under cameraRig: not a child of the robot, so it stays
// when the robot is away). The root carries HeroCtrl, HeroCamera (whose cam is
// that camera), the animator, the capsule and rigid body, PlayerHealth and
// Shooter; it is tagged "Player" and is what the level manager keeps in
// PlayerMain. It takes off into its opening flight on its first step.
//
// Physics layers: the root is on 9 (collisions with 8 are switched off by
// HeroCtrl), the skeleton and its ragdoll shapes on 8.
GameObject* BuildRobot(Scene& scene, const Vector3& position, WeaponState weapon = WeaponState::Sword,
                       Transform* cameraRig = nullptr);

// The robot's figure alone under parent, standing idle with its weapons
// holstered: no body, camera or controller (the robot selection's stage).
GameObject* BuildRobotFigure(Transform* parent);

// Where the robot's gun fires from: the rifle's or the pistol's muzzle while
// that weapon is drawn, otherwise the blaster on its left forearm, whose arm
// comes up to aim while Fire is held. The gun's spawn points are kept on the
// muzzle in use each frame.
class RobotGunHand final : public Behaviour {
 public:
  static constexpr const char* kLayer = "GunArm";

  std::vector<Ref<Transform>> blaster;
  Ref<GameObject> rifle;
  Ref<Transform> rifleMuzzle;
  Ref<GameObject> pistol;
  Ref<Transform> pistolMuzzle;
  // The gun's spawn points (the weapons' builder hands them over).
  std::vector<Ref<Transform>> spawns;
  Ref<Animator> animator;

  static RobotGunHand* On(GameObject* robot);
  // The i-th muzzle of the gun in use.
  Transform* ActiveMuzzle(int i) const;
  bool blasterInUse() const;

  void Update() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;
};

// The robot's own sounds from its clips' events: each weapon's swing or shot.
// (Its footsteps are the sensors under its soles.)
class RobotSounds final : public Behaviour {
 public:
  Ref<AudioSource> gear;

  // The event names its sound ("sword_swing", "shot_rifle", ...).
  void WeaponSound(std::string clip);
  void Describe(Describer& d) override;
};

}  // namespace ironshift
