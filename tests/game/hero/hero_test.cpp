/*
 * Drives a complete robot through scripted input, one physics step a frame, and checks how its
 * controller, animator, rigidbody and camera answer. The fixture owns the engine and a ground
 * slab. Most tests first bring the robot past its opening flight, then press buttons, teleport the
 * body or add boxes as walls, steps and water, and read the result after a counted number of
 * frames. Many checks bracket a timer, with one reading just before it runs out and one just
 * after, so the frame counts matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "content/robot/robot.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/hero/hero_camera.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {
namespace {

// One physics step a frame, so every button press is seen exactly once.
constexpr float kStep = 0.02f;

class HeroTest : public ::testing::Test {
 protected:
  // Members are built in this order: the input needs the engine, and the constructor body then
  // adds the ground to a scene that already exists.
  Engine engine{EngineConfig{true, kStep, 1, 20}};
  InputSystem& input = Input::Install(engine);
  GameObject* robot = nullptr;
  HeroCtrl* ctrl = nullptr;
  HeroCamera* heroCam = nullptr;
  Animator* anim = nullptr;
  Rigidbody* rb = nullptr;

  // The slab is one unit thick and centred at -0.5, so its top is y = 0. It reaches 40 units each
  // way in x and z, which leaves room beyond it for a pool.
  HeroTest() { AddBox("Ground", {0, -0.5f, 0}, {80, 1, 80}); }

  GameObject* AddBox(const char* name, Vector3 centre, Vector3 size, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
  }

  void MakeRobot(Vector3 at = {}, WeaponState weapon = WeaponState::Sword) {
    robot = BuildRobot(engine.activeScene(), at, weapon);
    // Under a parent, as in the gameplay scene: the robot is not the top of its hierarchy.
    robot->transform()->SetParent(GameObject::Create("AllPlayers")->transform());
    ctrl = robot->GetComponent<HeroCtrl>();
    heroCam = robot->GetComponent<HeroCamera>();
    anim = robot->GetComponent<Animator>();
    rb = robot->GetComponent<Rigidbody>();
  }

  // Past the opening flight: standing on the ground in Base.
  void MakeLandedRobot(Vector3 at = {}, WeaponState weapon = WeaponState::Sword) {
    MakeRobot(at, weapon);
    // The first frame starts the flight, so flyend has something to end. The teleport comes after
    // it to take back the height gained and clear the remaining speed.
    engine.Frame();
    ctrl->flyend();
    engine.Frame();
    Teleport(at);
    // The opening flight holstered the weapon: the combat button waits for that.
    engine.RunSeconds(3.0f);
    ASSERT_TRUE(ctrl->canDrawHolster);
    ASSERT_EQ(ctrl->baseState, BaseState::Base);
    ASSERT_TRUE(ctrl->grounded);
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }
  // Tests the condition before each frame and once more after the last, so a condition that
  // already holds costs no frame. At 0.02 s a step, 2 seconds allow about 100 frames.
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      if (done()) return true;
      engine.Frame();
    }
    return done();
  }
  bool InState(const char* path) const { return anim->GetCurrentAnimatorStateInfo(0).IsName(path); }
  // Looks at renderers on inactive children too. A single disabled one makes the model count as
  // hidden, and a model without renderers counts as shown.
  static bool Shown(const Ref<GameObject>& model) {
    for (Renderer* r : model->GetComponentsInChildren<Renderer>(true))
      if (!r->enabled) return false;
    return true;
  }
  // Clears the velocity as well, so speed from an earlier fall or run does not spoil the next
  // measurement.
  void Teleport(Vector3 p) {
    rb->SetPosition(p);
    rb->SetVelocity({});
  }
};

TEST_F(HeroTest, FirstStepTakesOffAndFiveGroundedStepsLand) {
  MakeRobot({0, 3, 0});
  engine.Frame();

  EXPECT_EQ(ctrl->baseState, BaseState::Fly);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_EQ(anim->runtimeAnimatorController(), ctrl->animCtrl.fly);
  EXPECT_GT(rb->velocity().y, 9.0f);
  EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-4f);

  // No input: it drifts up, slowed only by the drag, and stays in the air.
  Steps(30);
  EXPECT_EQ(ctrl->baseState, BaseState::Fly);
  EXPECT_GT(robot->transform()->position().y, 6.0f);
  // Each step divides the speed by 1 + 1.4 * 0.02 = 1.028, and thirty such steps bring 10 down to
  // about 4.37.
  EXPECT_NEAR(rb->velocity().y, 10.0f / std::pow(1.0f + 1.4f * kStep, 30.0f), 0.05f);

  Teleport({0, 0.02f, 0});
  // Landing takes five grounded steps in a row: after four the robot still flies, and the fifth
  // gives Base.
  Steps(4);
  EXPECT_EQ(ctrl->baseState, BaseState::Fly);
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Base);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_EQ(anim->runtimeAnimatorController(), ctrl->animCtrl.baseC);
}

TEST_F(HeroTest, JumpLeavesStraightUpExceptFromJumpLandAndLedgeStates) {
  MakeLandedRobot();
  rb->SetVelocity({3, 0, 2});
  Input::Script().Press("Jump");
  engine.Frame();
  EXPECT_TRUE(anim->GetBool("Jump"));
  EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-3f);
  EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-3f);
  // The jump sets the upward speed to jumpHeight, and the same frame's physics step already takes
  // off 9.81 * 0.02, about 0.2.
  EXPECT_NEAR(rb->velocity().y, ctrl->jumpHeight - 9.81f * kStep, 0.05f);
  Input::Script().Release("Jump");
  engine.RunSeconds(2.0f);

  struct Case {
    const char* state;
    bool setsJump;
  };
  // In all three states a press must give no upward speed. For LedgeJump the bool is not checked,
  // because there it may be set without a launch.
  for (Case c : {Case{"Land", false}, Case{"Jump", false}, Case{"LedgeJump", true}}) {
    SCOPED_TRACE(c.state);
    Teleport(robot->transform()->position());
    anim->SetBool("Jump", false);
    anim->Play(c.state, 0);
    engine.Frame();
    ASSERT_TRUE(InState(c.state));
    // Cleared again once the state is reached, so a true value after the press can only come from
    // that frame.
    anim->SetBool("Jump", false);
    Input::Script().Press("Jump");
    engine.Frame();
    Input::Script().Release("Jump");
    EXPECT_LT(rb->velocity().y, 0.5f);
    if (!c.setsJump) {
      EXPECT_FALSE(anim->GetBool("Jump"));
    }
    engine.RunSeconds(2.0f);
  }
}

TEST_F(HeroTest, CanLandTimersOnTheGroundAndInTheAir) {
  MakeLandedRobot();
  anim->SetBool("CanLand", false);
  ctrl->groundTime = 0.0f;
  // On the ground the flag comes between 18 steps (0.36 s) and 21 steps (0.42 s).
  Steps(18);
  EXPECT_FALSE(anim->GetBool("CanLand"));
  Steps(3);
  EXPECT_TRUE(anim->GetBool("CanLand"));

  // From 30 units up the robot falls less than one unit in the 21 steps that follow, so it stays
  // airborne. Here the flag comes sooner, between 0.18 s and 0.22 s.
  Teleport({0, 30, 0});
  ctrl->groundTime = 0.0f;
  Steps(9);
  EXPECT_FALSE(anim->GetBool("CanLand"));
  Steps(2);
  EXPECT_TRUE(anim->GetBool("CanLand"));
  Steps(10);
  EXPECT_NEAR(ctrl->groundTime, 0.32f, 0.011f);
}

TEST_F(HeroTest, LeftShiftStopsTurningOnTheGroundAndInTheAir) {
  MakeLandedRobot();
  heroCam->useIdleOrbit = false;
  ctrl->canRotate = true;
  Input::Script().Axis("Mouse X", 1.0f);
  const float yaw0 = robot->transform()->eulerAngles().y;
  Steps(10);
  // Ten steps at 90 * 0.5 degrees a second make 9 degrees. DeltaAngle keeps the difference right
  // when the yaw passes 360.
  EXPECT_NEAR(Mathf::DeltaAngle(yaw0, robot->transform()->eulerAngles().y), 10 * 90 * 0.5f * kStep, 0.5f);

  Input::Script().Key(KeyCode::LeftShift, true);
  // The first position is on the ground and the second high in the air, with the mouse axis still
  // held at 1 for both.
  for (Vector3 at : {Vector3(0, 0.02f, 0), Vector3(0, 30, 0)}) {
    Teleport(at);
    const float yaw = robot->transform()->eulerAngles().y;
    Steps(10);
    EXPECT_NEAR(Mathf::DeltaAngle(yaw, robot->transform()->eulerAngles().y), 0.0f, 1e-3f);
    EXPECT_EQ(ctrl->mX, 0.0f);
  }
  EXPECT_LT(std::fabs(anim->GetFloat("MouseX")), 0.5f);
}

TEST_F(HeroTest, RootMotionAloneCarriesTheHeroAcrossTheGround) {
  MakeLandedRobot();
  heroCam->useIdleOrbit = false;
  const Vector3 start = robot->transform()->position();
  Input::Script().Axis("Vertical", 1.0f);
  engine.RunSeconds(2.0f);
  const Vector3 travel = robot->transform()->position() - start;
  EXPECT_GT(travel.z, 4.0f);
  EXPECT_NEAR(travel.x, 0.0f, 0.2f);
  // The robot has covered more than 4 units while its body reports no forward speed, so the
  // animation's root motion did the moving.
  EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-3f);
  EXPECT_TRUE(ctrl->grounded);
}

TEST_F(HeroTest, WalkAndRunToggleEachOther) {
  MakeLandedRobot();
  Input::Script().Tap("Walk");
  engine.Frame();
  EXPECT_TRUE(anim->GetBool("Walking"));
  // Waiting for the blend to finish lets the next press meet a settled state instead of a
  // transition.
  ASSERT_TRUE(StepUntil([&] { return InState("WalkTree.TreeW") && !anim->IsInTransition(0); }, 2.0f));
  Input::Script().Tap("Run");
  engine.Frame();
  EXPECT_TRUE(anim->GetBool("Sprinting"));
  EXPECT_FALSE(anim->GetBool("Walking"));
  ASSERT_TRUE(StepUntil([&] { return InState("SprintTree.TreeS") && !anim->IsInTransition(0); }, 2.0f));
  Input::Script().Tap("Run");
  engine.Frame();
  EXPECT_FALSE(anim->GetBool("Sprinting"));
  ASSERT_TRUE(StepUntil([&] { return InState("MoveTree") && !anim->IsInTransition(0); }, 2.0f));
  Input::Script().Tap("Walk");
  engine.Frame();
  ASSERT_TRUE(StepUntil([&] { return InState("WalkTree.TreeW") && !anim->IsInTransition(0); }, 2.0f));
  Input::Script().Tap("Walk");
  engine.Frame();
  EXPECT_FALSE(anim->GetBool("Walking"));
}

TEST_F(HeroTest, PunchChainEndsOnReleaseAfterSeventyPercentAndAlwaysAtPunchFive) {
  MakeLandedRobot({}, WeaponState::None);
  Input::Script().Press("Fire");
  Steps(5);
  EXPECT_FALSE(anim->GetBool("Attack1"));
  // Fire is still held from before, so giving the robot a weapon is enough to start the attack
  // without a new press.
  ctrl->weaponState = WeaponState::Sword;

  engine.Frame();
  EXPECT_TRUE(anim->GetBool("Attack1"));
  for (const char* punch : {"PunchCombo.Punch1", "PunchCombo.Punch2", "PunchCombo.Punch3", "PunchCombo.Punch4"}) {
    ASSERT_TRUE(StepUntil([&] { return InState(punch); }, 2.0f)) << punch;
    EXPECT_TRUE(anim->GetBool("Attack1")) << punch;
  }
  // Fire is still down here, yet the fifth punch clears the bool, so holding the button does not
  // loop the chain.
  ASSERT_TRUE(StepUntil([&] { return InState("PunchCombo.Punch5") && !anim->IsInTransition(0); }, 2.0f));
  engine.Frame();
  EXPECT_FALSE(anim->GetBool("Attack1"));
  Input::Script().Release("Fire");
  ASSERT_TRUE(StepUntil([&] { return InState("MoveTree") && !anim->IsInTransition(0); }, 3.0f));

  // The tap is over long before the punch is, and the bool must still be set at 60 percent of the
  // clip. It drops later, while Punch1 is still the current state.
  Input::Script().Tap("Fire");
  ASSERT_TRUE(StepUntil([&] { return InState("PunchCombo.Punch1") && !anim->IsInTransition(0); }, 1.0f));
  ASSERT_TRUE(StepUntil([&] { return anim->GetCurrentAnimatorStateInfo(0).normalizedTime > 0.6f; }, 1.0f));
  EXPECT_TRUE(anim->GetBool("Attack1"));
  ASSERT_TRUE(StepUntil([&] { return !anim->GetBool("Attack1"); }, 1.0f));
  EXPECT_TRUE(InState("PunchCombo.Punch1"));
  EXPECT_GT(ctrl->st.normalizedTime, 0.7f);
}

TEST_F(HeroTest, LowWallGivesWallLowAndTallWallGivesWallHigh) {
  struct Case {
    float height;
    bool low, high;
  };
  for (Case c : {Case{1.2f, true, false}, Case{3.0f, false, true}}) {
    SCOPED_TRACE(c.height);
    MakeLandedRobot();
    // The wall's near face is at 0.7 - 0.25 = 0.45, close in front of the robot, and only the
    // height differs between the cases.
    GameObject* wall = AddBox("Wall", {0, c.height / 2, 0.7f}, {4, c.height, 0.5f});
    Input::Script().Axis("Vertical", 1.0f);
    Steps(3);
    EXPECT_EQ(anim->GetBool("WallLow"), c.low);
    EXPECT_EQ(anim->GetBool("WallHigh"), c.high);
    // The wall has not moved. The weaker push alone must clear both flags within a frame.
    Input::Script().Axis("Vertical", 0.3f);
    engine.Frame();
    EXPECT_FALSE(anim->GetBool("WallLow"));
    EXPECT_FALSE(anim->GetBool("WallHigh"));
    Input::Script().Clear();
    // Both go at once, because the next case builds its own wall and robot in the same places.
    DestroyImmediate(wall);
    DestroyImmediate(robot);
  }
}

TEST_F(HeroTest, WalkingIntoAWallKeepsTheCapsuleOutAndWallHighOn) {
  MakeLandedRobot();
  AddBox("Wall", {0, 1.5f, 3.0f}, {6, 3, 0.5f});
  Input::Script().Axis("Vertical", 1.0f);
  engine.RunSeconds(4.0f);
  // The wall's near face is at 2.75, so the capsule's front must come to rest between 2.65 and
  // 2.76.
  const float face = 3.0f - 0.25f;
  const float radius = ctrl->col->radius();
  EXPECT_LE(robot->transform()->position().z + radius, face + 0.01f);
  EXPECT_GT(robot->transform()->position().z + radius, face - 0.1f);
  EXPECT_TRUE(anim->GetBool("WallHigh"));
  Input::Script().Clear();
}

TEST_F(HeroTest, WallRunOnTheLeftEndsAfterAQuarterAndWaitsThreeSeconds) {
  MakeLandedRobot();
  // The wall's face is at x = -0.5, on the robot's left. It is long and high enough to stay beside
  // the robot for the whole run.
  AddBox("Wall", {-0.75f, 10, 0}, {0.5f, 20, 80});
  Teleport({0, 6, 0});
  // A push of 0.1 is too weak to start a wall run. These frames also let any animator blend finish
  // first.
  Input::Script().Axis("Vertical", 0.1f);
  Steps(20);
  ASSERT_FALSE(anim->IsInTransition(0));
  EXPECT_FALSE(anim->GetBool("WallRunL"));

  Input::Script().Axis("Vertical", 0.8f);
  engine.Frame();
  EXPECT_TRUE(anim->GetBool("WallRunL"));
  EXPECT_NEAR(rb->velocity().z, 0.8f, 1e-3f);
  // The run begins with an upward speed of 3, less one step of gravity: 3 - 0.196 = 2.804. The
  // forward speed equals the input, 0.8.
  EXPECT_NEAR(rb->velocity().y, 3.0f - 9.81f * kStep, 1e-2f);
  // Counted from the frame that started it, the run is still on after 36 frames (0.72 s) and over
  // after 42 (0.84 s).
  Steps(35);
  EXPECT_TRUE(ctrl->canWallRun);
  Steps(6);
  EXPECT_FALSE(ctrl->canWallRun);
  EXPECT_FALSE(anim->GetBool("WallRunL"));
  // The robot is put back beside the wall with the input still held, so only the wait can block a
  // new run. It blocks at 140 steps (2.8 s) and has ended by 160 (3.2 s).
  Teleport({0, 3, robot->transform()->position().z});
  Steps(140);
  EXPECT_FALSE(ctrl->canWallRun);
  EXPECT_FALSE(anim->GetBool("WallRunL"));
  Steps(20);
  EXPECT_TRUE(ctrl->canWallRun);
}

TEST_F(HeroTest, SwimmingSettlesBelowTheTopFollowsTheCameraAndBlendsAtTheSurface) {
  // The pool lies past the edge of the ground slab, from x = 50 to 90. Its surface is at y = 0, so
  // a depth reads directly as a negative y.
  AddBox("WaterTrigger", {70, -5, 0}, {40, 10, 40}, true);
  AddBox("Bed", {70, -10.5f, 0}, {40, 1, 40});
  MakeRobot({70, -3, 0});
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Swim);
  EXPECT_FLOAT_EQ(ctrl->distY, 0.0f);
  engine.RunSeconds(10.0f);
  EXPECT_NEAR(robot->transform()->position().y, -ctrl->offsetToSurf, 0.1f);

  Teleport({70, -5, 0});
  Input::Script().Axis("Vertical", 1.0f);
  engine.Frame();
  const Vector3 look = ctrl->cam->transform()->forward();
  EXPECT_NEAR(Vector3::Angle(rb->velocity(), look), 0.0f, 3.0f);
  EXPECT_NEAR(rb->velocity().magnitude(), ctrl->swimSpeed / (1 + ctrl->waterDrag * kStep), 0.05f);

  Teleport({70, -0.5f, 0});
  // Taken before the frame, so it uses the facing the robot has before that step can turn it.
  const Vector3 target = -(robot->transform()->forward() + ctrl->liftVector);
  engine.Frame();
  // Shallower than offsetToSurf: first the sinking blend, then the one toward
  // the negated input and lift; the drag follows in the physics step.
  const Vector3 sunk = Vector3::Lerp({}, -ctrl->liftVector, 2 * kStep);
  // Each blend goes 2 * 0.02 = 4 percent of the way to its target, so their order changes the
  // result.
  const Vector3 expected = Vector3::Lerp(sunk, target, 2 * kStep) / (1 + ctrl->waterDrag * kStep);
  EXPECT_NEAR(Vector3::Distance(rb->velocity(), expected), 0.0f, 0.05f);
}

TEST_F(HeroTest, PistolDrawAndPutAwayTimings) {
  MakeLandedRobot({}, WeaponState::Pistol);
  Input::Script().Tap("c");
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Combat);
  EXPECT_TRUE(anim->GetBool("Pistol"));
  EXPECT_FALSE(Shown(ctrl->weapons.pistol_Hand));
  // The pistol changes from holster to hand during the draw, not at the press: hidden after one
  // frame, shown about 0.24 s in.
  engine.RunSeconds(0.22f);
  EXPECT_TRUE(Shown(ctrl->weapons.pistol_Hand));
  EXPECT_FALSE(Shown(ctrl->weapons.pistol_Holster));

  engine.RunSeconds(1.7f);
  // This press comes about 1.9 s after the first and is ignored because the draw still holds the
  // button. The one 0.4 s later is accepted.
  Input::Script().Tap("c");
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Combat);
  engine.RunSeconds(0.4f);
  Input::Script().Tap("c");
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Base);
  EXPECT_FALSE(anim->GetBool("Pistol"));
  engine.RunSeconds(0.55f);
  EXPECT_TRUE(Shown(ctrl->weapons.pistol_Hand));
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(Shown(ctrl->weapons.pistol_Hand));
  EXPECT_TRUE(Shown(ctrl->weapons.pistol_Holster));
}

TEST_F(HeroTest, EnteringWaterWithADrawnRifleHolstersIt) {
  AddBox("WaterTrigger", {20, -5, 0}, {10, 10, 10}, true);
  MakeLandedRobot({}, WeaponState::Rifle);
  Input::Script().Tap("c");
  engine.RunSeconds(2.5f);
  ASSERT_TRUE(Shown(ctrl->weapons.rifle_Hand));
  Teleport({20, -3, 0});
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Swim);
  // The rifle leaves the hand between about 0.87 s and 0.97 s after the water is entered. The
  // animator's bool outlasts it and clears only later in the holstering.
  engine.RunSeconds(0.85f);
  EXPECT_TRUE(Shown(ctrl->weapons.rifle_Hand));
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(Shown(ctrl->weapons.rifle_Hand));
  EXPECT_TRUE(anim->GetBool("Rifle"));
  engine.RunSeconds(2.0f);
  EXPECT_FALSE(anim->GetBool("Rifle"));
}

TEST_F(HeroTest, CanJumpFalseBlocksOnlyBaseJumps) {
  MakeLandedRobot();
  ctrl->canJump = false;
  Input::Script().Tap("Jump");
  engine.Frame();
  EXPECT_LT(rb->velocity().y, 0.5f);
  // canJump stays false, so the jump that follows shows that Combat does not ask for it.
  Input::Script().Tap("c");
  engine.RunSeconds(0.5f);
  ASSERT_EQ(ctrl->baseState, BaseState::Combat);
  Input::Script().Tap("Jump");
  engine.Frame();
  EXPECT_GT(rb->velocity().y, 3.0f);
}

TEST_F(HeroTest, DeactivationDuringADrawOrHolsterFinishesItAndFreesTheCombatButton) {
  MakeLandedRobot();
  Input::Script().Tap("c");
  engine.Frame();
  ASSERT_FALSE(ctrl->canDrawHolster);
  // A tenth of a second in, the draw is still under way, so the deactivation has to finish it:
  // sword in hand, button free.
  engine.RunSeconds(0.1f);
  robot->SetActive(false);
  EXPECT_TRUE(ctrl->canDrawHolster);
  EXPECT_TRUE(Shown(ctrl->weapons.sword_Hand));
  EXPECT_FALSE(Shown(ctrl->weapons.sword_Holster));
  robot->SetActive(true);
  Input::Script().Tap("c");
  engine.Frame();
  EXPECT_EQ(ctrl->baseState, BaseState::Base);

  // A holster cut off clears the weapon's bool as its end would have.
  engine.RunSeconds(3.0f);
  Input::Script().Tap("c");
  engine.Frame();
  ASSERT_TRUE(anim->GetBool("Sword"));
  engine.RunSeconds(0.5f);
  // The water is put around the robot where it stands, from 2 units below its origin to 4 above.
  // Entering it starts the holstering that the deactivation then cuts off.
  AddBox("WaterTrigger", robot->transform()->position() + Vector3(0, 1, 0), {6, 6, 6}, true);
  Steps(2);
  ASSERT_EQ(ctrl->baseState, BaseState::Swim);
  robot->SetActive(false);
  EXPECT_FALSE(anim->GetBool("Sword"));
  EXPECT_FALSE(Shown(ctrl->weapons.sword_Hand));
  EXPECT_TRUE(Shown(ctrl->weapons.sword_Holster));
  EXPECT_TRUE(ctrl->canDrawHolster);
}

TEST_F(HeroTest, FeetPlacementOnAStepLowersTheBody) {
  MakeLandedRobot();
  // The left foot's ray lands on a 0.3 step, the right one on the ground.
  rb->SetIsKinematic(true);
  robot->transform()->SetPosition({0, 0, 0});
  engine.RunSeconds(1.0f);
  const float flatHips = ctrl->rootBone->position().y;
  // The step covers x from -1.05 to -0.15 with its top at 0.3, so it lies under the left side
  // only. The hips must sink by that same 0.3.
  AddBox("Step", {-0.6f, 0.15f, 0}, {0.9f, 0.3f, 2});
  engine.RunSeconds(1.0f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
  EXPECT_NEAR(flatHips - ctrl->rootBone->position().y, 0.3f, 0.03f);

  ctrl->useIdleFeetPlacement = false;
  engine.Frame();
  EXPECT_EQ(anim->GetLayerWeight(1), 0.0f);
}

TEST_F(HeroTest, CameraStartsAtFiveZoomsWithinLimitsAndPullsInBehindWalls) {
  MakeLandedRobot();
  EXPECT_FLOAT_EQ(heroCam->desDist, 5.0f);
  engine.RunSeconds(0.5f);
  EXPECT_NEAR(heroCam->curDist, 5.0f, 1e-3f);

  Input::Script().Axis("Mouse ScrollWheel", 1.0f);
  engine.RunSeconds(0.5f);
  // The scroll is held long enough to run into each limit, 2 near and 10 far. desDist is the
  // wanted distance, and curDist needs time to reach it.
  EXPECT_FLOAT_EQ(heroCam->desDist, 2.0f);
  Input::Script().Axis("Mouse ScrollWheel", -1.0f);
  engine.RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(heroCam->desDist, 10.0f);
  Input::Script().Axis("Mouse ScrollWheel", 0.0f);
  engine.RunSeconds(2.0f);
  EXPECT_NEAR(heroCam->curDist, 10.0f, 0.05f);

  // A wall behind the robot: the camera jumps in front of it at once.
  const Vector3 back = -heroCam->cam->forward();
  Vector3 at = robot->transform()->position() + Vector3(back.x, 0, back.z).normalized() * 3.0f;
  GameObject* wall = AddBox("Wall", at + Vector3(0, 2, 0), {8, 8, 8});
  wall->transform()->SetRotation(Quaternion::LookRotation(Vector3(back.x, 0, back.z)));
  // The box is 8 deep, so a centre 4 units past the 3-unit point puts its near face 3 units behind
  // the robot. It is in place before a frame runs.
  wall->transform()->SetPosition(at + Vector3(back.x, 0, back.z).normalized() * 4.0f + Vector3(0, 2, 0));
  engine.Frame();
  EXPECT_LT(heroCam->curDist, 3.5f);
  const float pulled = heroCam->curDist;
  DestroyImmediate(wall);
  engine.Frame();
  // Pulling in is immediate but moving out is gradual: one frame after the wall is gone the camera
  // has gained less than a unit.
  EXPECT_GT(heroCam->curDist, pulled);
  EXPECT_LT(heroCam->curDist, pulled + 1.0f);
  engine.RunSeconds(3.0f);
  EXPECT_NEAR(heroCam->curDist, 10.0f, 0.1f);

  // A long drag either way holds the pitch between the limits.
  struct Case {
    float drag, limit;
  };
  for (Case c : {Case{5.0f, -50.0f}, Case{-5.0f, 60.0f}}) {
    Input::Script().Axis("Mouse Y", c.drag);
    engine.RunSeconds(1.0f);
    // DeltaAngle turns an Euler angle such as 310 into -50, so it can be compared with a negative
    // limit.
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, heroCam->cam->eulerAngles().x), c.limit, 0.01f);
  }
}

TEST_F(HeroTest, ALimbWithItsOwnBodyIsNotDraggedByTheRobotFollowingTheHips) {
  MakeLandedRobot();
  // The jointed ragdoll gives limbs bodies of their own; they ride the
  // animation until the fall, like the hips.
  Transform* shin = robot->transform()->Find("Hips/RightUpperLeg/RightLowerLeg");
  ASSERT_NE(shin, nullptr);
  auto* shinBody = shin->gameObject()->GetComponent<Rigidbody>();
  ASSERT_NE(shinBody, nullptr);
  EXPECT_TRUE(shinBody->isKinematic());
  ctrl->startRagdoll = true;
  engine.Frame();
  ASSERT_EQ(ctrl->baseState, BaseState::PhysX);
  ASSERT_FALSE(shinBody->isKinematic());
  // With its speed cleared, one step of gravity moves the shin only about 9.81 * 0.02 * 0.02 =
  // 0.004 units. A larger shift would mean the parent had dragged it.
  shinBody->SetVelocity({});
  const Vector3 before = shin->position();
  engine.Frame();
  // The robot's transform jumps onto the hips; the shin only falls a little.
  EXPECT_LT(Vector3::Distance(shin->position(), before), 0.1f);
  EXPECT_NEAR(robot->transform()->position().y, ctrl->rootBone->position().y, 0.05f);
}

TEST_F(HeroTest, RagdollStartsOnRequestAndStandsUpByItsSide) {
  struct Case {
    float hipsPitch;
    int randomM;
  };
  for (Case c : {Case{-90, 0}, Case{90, 1}}) {
    SCOPED_TRACE(c.randomM);
    MakeLandedRobot();
    // The next frame takes up the request and swaps control: the animator stops, the robot's main
    // body turns kinematic and the hips' body is freed. Standing up must reverse all three.
    ctrl->startRagdoll = true;
    engine.Frame();
    ASSERT_EQ(ctrl->baseState, BaseState::PhysX);
    EXPECT_FALSE(anim->enabled());
    EXPECT_TRUE(rb->isKinematic());
    auto* hips = ctrl->rootBone->gameObject()->GetComponent<Rigidbody>();
    EXPECT_FALSE(hips->isKinematic());
    // Lay the body on its back or its front, at rest on the ground.
    hips->SetRotation(Quaternion::Euler(c.hipsPitch, 0, 0) * Quaternion::Euler(0, 0, -90));
    hips->SetPosition({0, 0.3f, 0});
    hips->SetVelocity({});
    ASSERT_TRUE(StepUntil([&] { return ctrl->baseState == BaseState::Base; }, 6.0f));
    // The way the hips lie picks the stand-up animation: a pitch of -90 gives 0 and 90 gives 1.
    EXPECT_EQ(anim->GetInteger("RandomM"), c.randomM);
    EXPECT_TRUE(anim->GetBool("StandUp"));
    EXPECT_TRUE(anim->enabled());
    EXPECT_TRUE(hips->isKinematic());
    EXPECT_FALSE(rb->isKinematic());
    // The tumble seen before the fall does not knock the risen robot down again.
    Steps(3);
    EXPECT_EQ(ctrl->baseState, BaseState::Base);
    ASSERT_TRUE(StepUntil([&] { return anim->GetCurrentAnimatorStateInfo(0).IsTag("StandUp"); }, 1.0f));
    Steps(2);
    // Once the StandUp state plays, the choice goes back to 3, a value that neither case uses.
    EXPECT_EQ(anim->GetInteger("RandomM"), 3);
    DestroyImmediate(robot);
  }
}

}  // namespace
}  // namespace ironshift
