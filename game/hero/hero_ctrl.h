#pragma once

#include <memory>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/hero/step_buttons.h"

namespace ironshift {

IRONSHIFT_ENUM(BaseState, Base, Swim, Fly, Combat, PhysX);
IRONSHIFT_ENUM(WeaponState, None, Sword, Bow, Rifle, Pistol);

// One animator controller per mode; an empty entry blocks the change into
// that mode where the mode change checks for it.
struct AnimControllers {
  std::shared_ptr<AnimatorController> baseC;
  std::shared_ptr<AnimatorController> swim;
  std::shared_ptr<AnimatorController> fly;

  void Describe(Describer& d) {
    d.Field("baseC", baseC);
    d.Field("swim", swim);
    d.Field("fly", fly);
  }
};

// The hand and holster models of the four weapons. A weapon is drawn when
// its hand model renders and its holster model does not.
struct Weapons {
  Ref<GameObject> sword_Hand;
  Ref<GameObject> sword_Holster;
  Ref<GameObject> bow_Hand;
  Ref<GameObject> bow_Holster;
  Ref<GameObject> rifle_Hand;
  Ref<GameObject> rifle_Holster;
  Ref<GameObject> pistol_Hand;
  Ref<GameObject> pistol_Holster;

  void Describe(Describer& d) {
    d.Field("sword_Hand", sword_Hand);
    d.Field("sword_Holster", sword_Holster);
    d.Field("bow_Hand", bow_Hand);
    d.Field("bow_Holster", bow_Holster);
    d.Field("rifle_Hand", rifle_Hand);
    d.Field("rifle_Holster", rifle_Holster);
    d.Field("pistol_Hand", pistol_Hand);
    d.Field("pistol_Holster", pistol_Holster);
  }
};

// The robot on foot, in combat, swimming, flying and as a ragdoll. Looks at
// the touch controls every frame, hands them to the physics step, feeds the
// animator and runs the step of the current mode. Horizontal travel on foot comes only from root motion.
//
// The class is split by mode: hero_ctrl.cpp (set-up, step cycle, Base),
// hero_ctrl_wall_swim.cpp, hero_ctrl_combat.cpp, hero_ctrl_fly_ragdoll.cpp,
// hero_ctrl_ik.cpp.
class HeroCtrl : public Behaviour {
 public:
  int32_t groundLayers = Physics::AllLayers;
  int32_t wallRunLayers = Physics::AllLayers;
  bool canRotate = true;
  float rotSpeed = 90.0f;
  float baseDrag = 0.0f;
  float animSpeed = 1.2f;
  float moveSpeed = 1.5f;
  bool canJump = true;
  float jumpHeight = 4.0f;
  float groundedDistance = 1.5f;
  float setFloatDampTime = 0.15f;
  bool canWallRun = true;
  BaseState baseState = BaseState::Base;
  WeaponState weaponState = WeaponState::None;
  Weapons weapons;
  AnimControllers animCtrl;

  bool canSwim = true;
  float swimSpeed = 2.5f;
  float diveRotSpeed = 1.0f;
  float waterDrag = 1.4f;
  float offsetToSurf = 1.6f;
  Vector3 liftVector;

  bool canFly = true;
  float flySpeed = 7.5f;
  float flyRotSpeed = 1.0f;
  float flyDrag = 1.4f;

  bool canRagdoll = true;
  float startRagTime = 0.4f;
  float endRagForce = 0.1f;
  bool startRagdoll = false;
  bool endRagdoll = false;

  bool useIdleFeetPlacement = true;
  Ref<Transform> rootBone;

  bool isflystart = false;
  bool isflyend = false;
  bool isflying = false;
  bool isflingover = false;
  Ref<Camera> camDog;
  Ref<Camera> miniMapCam;

  float h = 0.0f;
  float v = 0.0f;
  float mX = 0.0f;

  // Run-time state.
  bool grounded = false;
  Ref<Animator> a;
  Ref<Transform> hero;
  Ref<Rigidbody> rb;
  Ref<CapsuleCollider> col;
  RaycastHit groundHit;
  bool canDrawHolster = true;
  bool doJumpDown = false;
  bool doAtk1Down = false;
  bool doAtk1 = false;
  bool doAtk2Down = false;
  bool doAtk2 = false;
  bool doCombat = false;
  bool doWalk = false;
  bool doSprint = false;
  bool doLShift = false;
  AnimatorStateInfo st;
  Ref<GameObject> cam;
  std::vector<Ref<Transform>> bones;
  float groundTime = 0.0f;
  float distY = 0.0f;
  float curAngle = 0.0f;
  int counter = 0;

  bool Grounded() const { return grounded; }

  void FlyStart();
  void flyend();
  void WingsOff();
  void PunchChange();
  void GetRifle();
  void BackRifle();
  void DogAttack1();
  void DogAttack2();
  void Creep();
  // The robot destroyed: it falls as its ragdoll from whatever it was doing
  // and stays down.
  void Die();
  bool dead() const { return dead_; }

  void Awake() override;
  void OnDisable() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnAnimatorMove() override;
  void OnAnimatorIK(int layerIndex) override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Describe(Describer& d) override;

 private:
  enum Button : std::size_t { kJump, kFire, kFire1, kCombat, kWalk, kRun };
  StepButtons<6> buttons_{{"Jump", "Fire", "Fire1", "c", "Walk", "Run"}};
  void TakeButtons();
  float StepTime() const;
  Vector3 KeepOutOfWalls(Vector3 step) const;
  void Turn();
  // The attack presses and the walk and sprint toggles of the on-foot and
  // combat steps; each step says which states already count as attacking,
  // walking or sprinting.
  void PressAttacks(bool inAttack1, bool inAttack2);
  void ToggleWalkAndSprint(bool walking, bool sprinting);
  void BaseStep();
  void LandingTimer();
  void AirTimer();

  void WallGroundCheck();
  void WallRunCheck();
  Coroutine WallRunCoolDown(float s);
  void SwimStep();
  void FloatWith(float d, const Vector3& lift);
  void Tilt(float k);

  void CombatStep();
  bool StartDraw(bool putAway);
  // holsterBool: the weapon bool the holster sequence clears after this one.
  Coroutine DrawSequence(float s, Ref<GameObject> on, Ref<GameObject> off, const char* holsterBool = nullptr);
  Coroutine HolsterSequence();
  // What the last draw or holster sequence still has to do, so a form switch
  // that cuts it off (deactivation stops sequences) can finish it at once.
  struct PendingDraw {
    bool running = false;
    Ref<GameObject> on;
    Ref<GameObject> off;
    const char* clearBool = nullptr;
  };
  PendingDraw pendingDraw_;
  void FinishCutDraw();
  Coroutine BackRifleLater();

  void FlyStep();
  void StartRagdollNow();
  void PhysXStep();
  // How long the fallen body lies still before the robot stands up.
  static constexpr float kRestBeforeStandUp = 0.1f;
  float restTime_ = 0.0f;
  bool dead_ = false;
  bool SolidUnderHips(RaycastHit& hit) const;
  // From a limb body's centre to the farthest part of the fallen body it carries.
  static constexpr float kFallenBodyReach = 1.0f;
  static constexpr float kLimbStepNearSolids = 0.15f;
  void SlowLimbsNearSolids();
  void FaceSide(float f);
  void StandUp(int s);
  void SetLimbsRagdoll(bool ragdoll, const Vector3& limbVelocity);

  void FeetPlacement();
  void AimLook();
};

}  // namespace ironshift
