/*
 * Runs small hero components inside a real engine, frame by frame, and checks what they leave on
 * their game objects. The tests build their scene from tagged boxes and a few bodies, then script
 * input axes or jump a body in and out of the boxes. A position set between frames has no effect
 * on contacts until the engine runs, so the checks follow a call that advances frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/enemies/patrol.h"
#include "game/hero/pick_ups.h"
#include "game/hero/simple_controllers.h"

namespace ironshift {
namespace {

class SimpleControllersTest : public ::testing::Test {
 protected:
  // The script is reached through a static call, so axes held by one test could carry into the
  // next. The body runs before the members are destroyed, while the engine still exists.
  ~SimpleControllersTest() override { Input::Script().Clear(); }

  // Boxes carry no Rigidbody; the body that moves into them brings its own. The position is the
  // centre, so a height of 1 at y -0.5 puts the top at 0.
  GameObject* Box(const char* name, Vector3 at, Vector3 size, bool trigger, const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
  }
  // A kinematic mover that meets triggers where it is put.
  GameObject* Mover(const char* name, Vector3 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<SphereCollider>()->SetRadius(0.5f);
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    return go;
  }
  // A frame lasts 0.02 s, so the default of three frames covers 0.06 s.
  void Step(int frames = 3) { engine.RunFrames(frames); }

  // Must stay above the input member, because members are built in declaration order and the input
  // system is installed on this engine.
  Engine engine{EngineConfig{true, 0.02f, 1, 20}};
  InputSystem& input = Input::Install(engine);
};

TEST_F(SimpleControllersTest, TheWalkerStandsStillWithoutInputAndIsGroundedOverFarGround) {
  // The top is at y -499.5 and x runs from -50 to 50. The walker at the origin is far above it yet
  // counts as grounded, while x 500 has nothing below.
  Box("Ground", {0, -500, 0}, {100, 1, 100}, false);
  GameObject* go = GameObject::Create("Walker");
  // Without gravity the walker stays at the origin, so any distance measured later comes from
  // input alone.
  go->AddComponent<Rigidbody>()->useGravity = false;
  auto controller = AnimatorController::Create("Walker");
  controller->AddParameter("VelocityX", AnimatorControllerParameterType::Float)
      .AddParameter("VelocityY", AnimatorControllerParameterType::Float)
      .AddParameter("Grounded", AnimatorControllerParameterType::Bool);
  go->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
  auto* walker = go->AddComponent<CharacterController>();
  walker->Human.Speed = 2.0f;
  Step(10);
  EXPECT_EQ(walker->MoveInputs, Vector3::zero());
  EXPECT_LT(go->transform()->position().magnitude(), 1e-5f);
  EXPECT_TRUE(walker->Anim->GetBool("Grounded"));
  // Both axes at 1 make a vector about 1.41 long. Used as it is, it would carry the walker about
  // 2.83 units in a second at speed 2, not the 2.0 expected below.
  Input::Script().Axis("Horizontal", 1.0f);
  Input::Script().Axis("Vertical", 1.0f);
  Step(50);  // one second
  // Diagonal input moves at Speed, not faster.
  EXPECT_NEAR(go->transform()->position().magnitude(), 2.0f, 0.1f);
  // The animator gets the axes at full value, not the 0.71 each would have in a direction of
  // length one.
  EXPECT_FLOAT_EQ(walker->Anim->GetFloat("VelocityX"), 1.0f);
  EXPECT_FLOAT_EQ(walker->Anim->GetFloat("VelocityY"), 1.0f);
  go->transform()->SetPosition({500, 0, 0});
  Step(2);
  EXPECT_FALSE(walker->Anim->GetBool("Grounded"));
}

TEST_F(SimpleControllersTest, TwelvePickUpsWinAndElevenDoNot) {
  GameObject* ball = Mover("Ball", {0, 0, -50});
  auto* counter = ball->AddComponent<PlayerController>();
  counter->countText = GameObject::Create("Count")->AddComponent<Text>();
  counter->winText = GameObject::Create("Win")->AddComponent<Text>();
  // The tag lacks the space that the real cubes have. The ball visits this box first, so a loose
  // tag match would push the count to 12 one cube early.
  Box("NotAPickUp", {0, 0, 0}, {1, 1, 1}, true, "PickUp");
  std::vector<GameObject*> pickUps;
  // Cubes sit at z 3, 6, up to 36. Ball and cube each reach 0.5 from their centres, so with 3
  // between cubes the ball touches one at a time.
  for (int i = 1; i <= 12; ++i) pickUps.push_back(Box("Cube", {0, 0, 3.0f * static_cast<float>(i)}, {1, 1, 1}, true, "Pick Up"));
  Step();
  EXPECT_EQ(counter->countText->text, "Count: 0");
  EXPECT_EQ(counter->winText->text, "");
  ball->transform()->SetPosition({0, 0, 0});
  Step();
  for (int i = 1; i <= 11; ++i) {
    ball->transform()->SetPosition({0, 0, 3.0f * static_cast<float>(i)});
    Step();
  }
  EXPECT_EQ(counter->count, 11);
  EXPECT_EQ(counter->countText->text, "Count: 11");
  EXPECT_EQ(counter->winText->text, "");
  // A collected cube is switched off.
  EXPECT_FALSE(pickUps[0]->activeSelf());
  ball->transform()->SetPosition({0, 0, 36});
  Step();
  EXPECT_EQ(counter->countText->text, "Count: 12");
  EXPECT_EQ(counter->winText->text, "You Win!");
}

TEST_F(SimpleControllersTest, TheGrabButtonShowsByACrateAndHidesWhenAnythingLeaves) {
  GameObject* robot = Mover("Robot", {0, 0, -20});
  GameObject* grabObject = GameObject::Create("Grab");
  grabObject->SetActive(false);
  auto* reach = robot->AddComponent<ActivatePickUpButton>();
  reach->grab = grabObject->AddComponent<Button>();
  Box("Crate", {0, 0, 0}, {2, 2, 2}, true, "PickUp");
  Box("Puddle", {0, 0, 10}, {2, 2, 2}, true, "Water");
  // The puddle comes first, while the button is still hidden, to show that entering a trigger with
  // another tag doesn't reveal it.
  robot->transform()->SetPosition({0, 0, 10});
  Step();
  EXPECT_FALSE(grabObject->activeSelf());
  // Leaves the puddle before going to the crate; otherwise the puddle's exit would fall together
  // with the crate's entry and could hide the button.
  robot->transform()->SetPosition({0, 0, -20});
  Step();
  robot->transform()->SetPosition({0, 0, 0});
  Step();
  EXPECT_TRUE(grabObject->activeSelf());
  // A puddle, not the crate, moving away hides it too.
  GameObject* puddle = Box("Zone", {0, 0, 0}, {6, 6, 6}, true, "Water");
  Step();
  EXPECT_TRUE(grabObject->activeSelf());
  puddle->transform()->SetPosition({0, 0, 100});
  Step();
  EXPECT_FALSE(grabObject->activeSelf());
}

TEST_F(SimpleControllersTest, ACarriedCrateFollowsTheCarryPointTwoAndAHalfSecondsAfterTheGrab) {
  GameObject* robot = Mover("Robot", {0, 0, -20});
  robot->AddComponent<Animator>()->SetRuntimeAnimatorController(AnimatorController::Create("Robot"));
  // As a child of the robot the point moves with it: with the robot at (5, 0, 5), the point, and
  // so the crate, is at (5, 2.5, 5).
  GameObject* point = GameObject::Create("CarryPoint", robot->transform());
  point->transform()->SetLocalPosition({0, 2.5f, 0});
  auto* hands = robot->AddComponent<PickUpObject>();
  hands->pickUpPoint = point;
  auto* reach = robot->AddComponent<ActivatePickUpButton>();
  GameObject* grabObject = GameObject::Create("Grab");
  reach->grab = grabObject->AddComponent<Button>();
  reach->carrier = hands;
  GameObject* crate = Box("Crate", {0, 0, 0}, {2, 2, 2}, true, "PickUp");
  robot->transform()->SetPosition({0, 0, 0});
  Step();
  // Touching the crate is enough to make it the object to pick up. The rest of the test depends on
  // it, so a failure stops here.
  ASSERT_EQ(hands->pickUpObject.get(), crate);
  hands->PickUpObjects();
  // The checks at 2.4 s and 2.6 s bracket the delay of 2.5 s.
  engine.RunSeconds(2.4f);
  EXPECT_FALSE(hands->pickUpCheck);
  engine.RunSeconds(0.2f);
  EXPECT_TRUE(hands->pickUpCheck);
  robot->transform()->SetPosition({5, 0, 5});
  Step(2);
  EXPECT_LT((crate->transform()->position() - Vector3(5, 2.5f, 5)).magnitude(), 1e-4f);
}

TEST_F(SimpleControllersTest, FootstepsRestartOnGroundAlone) {
  struct Case {
    const char* tag;
    bool step;
  };
  int n = 0;
  for (const Case c : {Case{"Road", true}, Case{"Street", true}, Case{"Grass", true}, Case{"Tarren", true},
                       Case{"Water", false}, Case{"Untagged", false}}) {
    // Grounds from earlier cases stay in the scene. They are 2 wide and 10 apart, so a foot meets
    // only its own.
    const float x = 10.0f * static_cast<float>(n++);
    Box("Ground", {x, -0.5f, 0}, {2, 1, 2}, false, c.tag);
    GameObject* foot = GameObject::Create("Foot");
    foot->transform()->SetPosition({x, 3, 0});
    auto* sole = foot->AddComponent<SphereCollider>();
    sole->SetRadius(0.1f);
    sole->SetIsTrigger(true);
    foot->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* sound = foot->AddComponent<AudioSource>();
    // 4410 samples at 44100 per second last 0.1 s, longer than the 0.06 s of a step, so a
    // restarted clip is still playing when checked.
    sound->SetClip(AudioClip::Create("step", 1, 44100, std::vector<float>(4410, 0.1f)));
    foot->AddComponent<MyFootsteps>();
    Step();
    // Silences anything started before the landing, so that a playing source afterwards can only
    // mean the contact restarted it.
    sound->Stop();
    // With a radius of 0.1 the sole reaches y -0.08, just into the ground whose top is at 0.
    foot->transform()->SetPosition({x, 0.02f, 0});
    Step();
    EXPECT_EQ(sound->isPlaying(), c.step) << c.tag;
  }
}

TEST_F(SimpleControllersTest, TheSwitchPulsesWhileSomethingIsNearALivingSoldier) {
  GameObject* button = GameObject::Create("ToDragon");
  auto* pulse = button->AddComponent<Animator>();
  // Starts disabled, so an enabled animator later is the work of the sensor box.
  pulse->SetEnabled(false);
  GameObject* soldier = GameObject::Create("Soldier");
  Patrol* patrol = soldier->AddComponent<Patrol>();
  patrol->SetEnabled(false);  // its state alone, without the soldier's AI
  GameObject* sense = Box("SwitchHint", {0, 0, 0}, {10, 10, 10}, true);
  sense->transform()->SetParent(soldier->transform());
  auto* animate = sense->AddComponent<AnimateButton>();
  animate->transformationButton = button;
  animate->enemy = soldier;
  GameObject* player = Mover("Player", {0, 0, 50});
  Step();
  EXPECT_FALSE(pulse->enabled());
  player->transform()->SetPosition({0, 0, 0});
  Step();
  EXPECT_TRUE(pulse->enabled());
  // Stands for a pulse cut off halfway; leaving must put the scale back to one as well as stop the
  // animator.
  button->transform()->SetLocalScale({1.1f, 1.1f, 1.1f});
  player->transform()->SetPosition({0, 0, 50});
  Step();
  EXPECT_FALSE(pulse->enabled());
  EXPECT_EQ(button->transform()->localScale(), Vector3::one());
  player->transform()->SetPosition({0, 0, 0});
  Step();
  EXPECT_TRUE(pulse->enabled());
  // The player is still inside the box, so no exit takes place: the death alone has to stop the
  // pulse, within one frame.
  patrol->isDead = true;
  Step(1);
  EXPECT_FALSE(pulse->enabled());
}

}  // namespace
}  // namespace ironshift
