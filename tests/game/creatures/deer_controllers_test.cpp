/*
 * Exercises the dragon's controller on flat ground: walking, running, flying, dying, hit boxes and
 * button locks. Each frame runs its physics step before the controller reads the stick, so an
 * input acts on the body one frame later, and several tests depend on that delay. Dragon assembles
 * the body, animator and optional camera holder, Stick scripts the two movement axes, and Frames
 * moves time on. Table tests call Fresh for each case so that no speed or state carries over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/selectable.h"
#include "game/camera/camera_manager_anim.h"
#include "game/creatures/deer_controllers.h"

namespace ironshift {
namespace {

// One frame is one physics step of 0.02 s. The ground's top is at y = 0.
class DragonTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  DragonTest() { Fresh(); }
  void Fresh() {
    // Destroys the old engine first, so that two engines never exist together.
    engine.reset();
    engine = std::make_unique<Engine>(Config());
    Input::Install(*engine);
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({200, 1, 200});
    ground->transform()->SetPosition({0, -0.5f, 0});
  }

  // The parameters carry the names the tests read back. There is a single state and no transition,
  // so the tests look at parameter values and not at poses.
  static std::shared_ptr<AnimatorController> Controller() {
    auto c = AnimatorController::Create("TestDragon");
    c->AddFloat("vertical").AddFloat("horizontal").AddBool("onAir");
    c->AddTrigger("Attack1").AddTrigger("Attack2").AddTrigger("Creep").AddTrigger("Jump").AddTrigger("Died");
    c->AddLayer("Base Layer").stateMachine().AddState("Idle");
    return c;
  }

  // A dragon body with the pivot at its feet, and a camera holder facing north.
  DeerControllers* Dragon(Vector3 position, bool withCamera = true) {
    GameObject* go = GameObject::Create("Dragon");
    go->SetTag("Player");
    go->transform()->SetPosition(position);
    auto* body = go->AddComponent<CapsuleCollider>();
    // Height 2 around a centre at y = 1 spans 0 to 2, so the transform's y is the height of the
    // feet above the ground.
    body->SetCenter({0, 1.0f, 0});
    body->SetHeight(2.0f);
    body->SetRadius(0.6f);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(50.0f);
    // Collisions cannot tip or spin the body; heading changes come from the controller.
    rb->SetConstraints(kFreezeRotation);
    // Rigidbody and animator are in place before the controller is added.
    go->AddComponent<Animator>()->SetRuntimeAnimatorController(Controller());
    auto* deer = go->AddComponent<DeerControllers>();
    // No tagged main camera exists here, so the camera manager does no work of its own and the
    // holder keeps its rotation. Without a camera the field stays unset.
    if (withCamera) deer->camHolder = GameObject::Create("DragonCamera")->AddComponent<CameraManagerAnim>();
    return deer;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(0.02f);
  }
  static void Stick(float h, float v) {
    Input::Script().Axis("Horizontal", h);
    Input::Script().Axis("Vertical", v);
  }

  std::unique_ptr<Engine> engine;
};

TEST_F(DragonTest, StickMovesRelativeToTheCameraHolder) {
  struct Case {
    const char* name;
    // Speed is the base 6 times the stick: v = 0.4 gives 2.4, while h = 0.3 is dropped as too
    // small. Without a camera the amount still counts but the direction is the dragon's own
    // forward.
    float h, v;
    bool truck;
    bool camera;
    Vector3 velocity;  // horizontal part, after the drag of the first step is gone
  };
  const Case cases[] = {
      {"sideways inside the dead zone", 0.3f, 0.4f, false, true, {0, 0, 2.4f}},
      {"right", 1.0f, 0.0f, false, true, {6, 0, 0}},
      {"truck scene mirrors right to left", 1.0f, 0.0f, true, true, {-6, 0, 0}},
      {"no camera: own forward whatever the stick", -1.0f, 0.0f, false, false, {0, 0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    DeerControllers* deer = Dragon({0, 0, 0}, c.camera);
    deer->IsTruckScene = c.truck;
    // Stops the dragon from turning towards its movement, so its own forward stays north in each
    // case.
    deer->rotateSpeed = 0.0f;
    Stick(c.h, c.v);
    Frames(2);
    const Vector3 v = deer->rigid->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
    EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
    EXPECT_TRUE(deer->states.onGround);
    EXPECT_NEAR(deer->transform()->position().y, 0.0f, 0.01f);
  }
}

// In the first frame after release the physics step still sees the old stick, and only then does
// moveAmount become 0. The second frame's step acts on that and sets the drag to 4.
TEST_F(DragonTest, DragComesOneStepAfterTheStickIsReleased) {
  DeerControllers* deer = Dragon({0, 0, 0});
  Stick(0, 1);
  Frames(5);
  EXPECT_EQ(deer->rigid->drag, 0.0f);
  Stick(0, 0);
  Frames(1);
  EXPECT_EQ(deer->moveAmount, 0.0f);
  EXPECT_EQ(deer->rigid->drag, 0.0f);
  Frames(1);
  EXPECT_EQ(deer->rigid->drag, 4.0f);
}

TEST_F(DragonTest, VerticalParameterTendsToTwoWhenRunningAndHalfOtherwise) {
  DeerControllers* deer = Dragon({0, 0, 0});
  Stick(0, 1);
  Frames(1);  // the first frame lets go of the run button
  deer->RunBtn(true);
  EXPECT_EQ(deer->moveSpeed, 11.0f);
  // The parameter eases towards its goal, so 3 s are allowed for it to come within 0.01.
  Frames(150);
  EXPECT_NEAR(deer->anim->GetFloat("vertical"), 2.0f, 0.01f);
  EXPECT_FALSE(deer->anim->GetBool("onAir"));
  deer->RunBtn(false);
  EXPECT_EQ(deer->moveSpeed, 6.0f);
  Frames(150);
  EXPECT_NEAR(deer->anim->GetFloat("vertical"), 0.5f, 0.01f);
}

TEST_F(DragonTest, FlyButtonNeedsGroundWithinReach) {
  struct Case {
    float height;
    bool flies;
  };
  for (Case c : {Case{3.0f, false}, Case{2.7f, true}}) {
    SCOPED_TRACE(c.height);
    Fresh();
    DeerControllers* deer = Dragon({0, c.height, 0});
    // No frame has run yet, so the press itself must probe for ground. The reach lies between 2.7
    // and 3 units, and a successful take-off first puts the dragon down at ground height.
    deer->FlyBtnPress();
    EXPECT_EQ(deer->flyInput, c.flies);
    EXPECT_EQ(deer->curState, c.flies ? DeerState::flying : DeerState::normal);
    if (c.flies) {
      EXPECT_NEAR(deer->transform()->position().y, 0.0f, 1e-3f);
    }
  }
}

TEST_F(DragonTest, HoverSettlesBelowTwentyUnitsWithoutSwipeOrAnimation) {
  DeerControllers* deer = Dragon({0, 0, 0});
  Frames(2);
  deer->FlyBtnPress();
  const Quaternion heading = deer->transform()->rotation();
  Stick(0, 1);
  Input::Script().Axis("Mouse X", 1.0f);
  Frames(1);
  // Kept for comparison 500 frames later, to show that flight does not write this parameter.
  const float verticalParam = deer->anim->GetFloat("vertical");
  Stick(0, 0);
  Frames(500);
  const float height = deer->transform()->position().y;
  EXPECT_GT(height, 17.0f);
  EXPECT_LT(height, 20.0f);
  EXPECT_TRUE(deer->states.onGround);  // kept from before take-off
  EXPECT_LT(Quaternion::Angle(deer->transform()->rotation(), heading), 0.01f);
  EXPECT_EQ(deer->anim->GetFloat("vertical"), verticalParam);
  EXPECT_FALSE(deer->anim->GetBool("onAir"));

  // Landing: back to normal, the dragon falls until the probe glues it down.
  deer->FlyBtnPress();
  EXPECT_EQ(deer->curState, DeerState::normal);
  // A swipe turns the dragon on the ground, so it is ended before landing.
  Input::Script().Axis("Mouse X", 0.0f);
  // Falling just under 20 units takes about 2 s, so 4 s leave time to settle.
  Frames(200);
  EXPECT_NEAR(deer->transform()->position().y, 0.0f, 1e-3f);
  EXPECT_TRUE(deer->states.onGround);
}

TEST_F(DragonTest, SwipeTurnsOnTheGround) {
  DeerControllers* deer = Dragon({0, 0, 0});
  deer->lionRotateSpeed = 90.0f;
  deer->rotateSpeed = 0.0f;
  Input::Script().Axis("Mouse X", 1.0f);
  // 50 steps of 0.02 s are 1 s, and at 90 degrees a second that is 90 degrees. One step is 1.8
  // degrees, so the 0.5 tolerance would reveal a missed one.
  Frames(50);
  EXPECT_NEAR(deer->transform()->eulerAngles().y, 90.0f, 0.5f);
}

TEST_F(DragonTest, DyingInFlightStopsEveryStep) {
  DeerControllers* deer = Dragon({0, 0, 0});
  Frames(2);
  deer->FlyBtnPress();
  Stick(0, 1);
  Frames(30);
  deer->Die();
  EXPECT_EQ(deer->moveSpeed, 0.0f);
  EXPECT_TRUE(deer->isDead);
  // One frame passes after death before measuring, so the next step can be compared with gravity
  // alone: 9.81 * 0.02 = 0.196 off the vertical speed.
  Frames(1);
  const Vector3 before = deer->rigid->velocity();
  const float height = deer->transform()->position().y;
  Frames(1);
  // Gravity alone: no lift, no velocity from the controller.
  EXPECT_NEAR(deer->rigid->velocity().y, before.y - 9.81f * 0.02f, 1e-3f);
  EXPECT_NEAR(deer->rigid->velocity().z, before.z, 1e-4f);
  EXPECT_LT(deer->transform()->position().y, height + before.y * 0.02f + 1e-3f);
  EXPECT_EQ(deer->curState, DeerState::flying);
  EXPECT_EQ(deer->vertical, 1.0f);  // input is still read

  deer->Revive();
  // Death did not change curState, so the dragon revives in flight and gets 33, not the 6 it has
  // on the ground.
  EXPECT_EQ(deer->moveSpeed, 33.0f);
  EXPECT_FALSE(deer->isDead);
}

TEST_F(DragonTest, HitBoxesAreEnabledForTheirTime) {
  DeerControllers* deer = Dragon({0, 0, 0});
  GameObject* head = GameObject::Create("Head", deer->transform());
  auto* headBox = head->AddComponent<BoxCollider>();
  headBox->SetIsTrigger(true);
  headBox->SetEnabled(false);
  GameObject* leg = GameObject::Create("Leg", deer->transform());  // no collider yet
  deer->head = head;
  deer->leg = leg;
  deer->headColliderTime = 0.2f;
  deer->bothColliderTime = 0.5f;
  Frames(1);

  // The leg has no collider yet, so "Both" enables nothing, not even the head. "Leg" and the
  // unknown "Tail" must likewise pass without effect.
  deer->ColliderEnable("Both");
  EXPECT_FALSE(headBox->enabled());
  deer->ColliderEnable("Leg");
  deer->ColliderEnable("Tail");
  deer->ColliderEnable("Head");
  EXPECT_TRUE(headBox->enabled());
  Frames(5);
  EXPECT_TRUE(headBox->enabled());
  // With the five frames above this makes 11, or 0.22 s, just past the head's 0.2 s.
  Frames(6);
  EXPECT_FALSE(headBox->enabled());

  // Added after start-up and still found, so the collider is looked up when ColliderEnable is
  // called.
  auto* legBox = leg->AddComponent<BoxCollider>();
  legBox->SetEnabled(false);
  deer->ColliderEnable("Both");
  EXPECT_TRUE(headBox->enabled());
  EXPECT_TRUE(legBox->enabled());
  engine->RunSeconds(0.6f);
  EXPECT_FALSE(headBox->enabled());
  EXPECT_FALSE(legBox->enabled());
}

TEST_F(DragonTest, AttackButtonsLockForTwoSeconds) {
  DeerControllers* deer = Dragon({0, 0, 0});
  GameObject* a = GameObject::Create("Attack1Button");
  auto* button = a->AddComponent<Button>();
  // The null entry checks that an empty slot in the list is skipped.
  deer->lionsButton = {a, nullptr};
  Frames(1);
  deer->DeactiveateButtons();
  EXPECT_FALSE(button->interactable);
  engine->RunSeconds(1.9f);
  EXPECT_FALSE(button->interactable);
  engine->RunSeconds(0.2f);
  EXPECT_TRUE(button->interactable);
}

}  // namespace
}  // namespace ironshift
