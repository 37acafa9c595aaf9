/*
 * Builds animator controllers in code, runs them on a small rig through the engine's frame loop,
 * and checks the states, parameters and poses that come out. A test adds parameters, layers,
 * states and transitions first, hands the controller to MakeRig, then sets parameters and runs
 * frames in turn, because transitions and poses are worked out in the frame. Clips from YawClip
 * hold the spine at one angle per state, so SpineYaw tells which state, or what blend of two,
 * wrote the pose. Two small behaviour classes write parameters as a state is entered or left.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "tests/engine/animation/rig.h"

namespace ironshift::testing {
namespace {

// No engine frame runs here: the damped SetFloat moves the value by the time step it is given, so
// sixty calls of a sixtieth of a second stand for one second. The value must neither fall back nor
// pass the target on the way.
TEST_F(AnimationTest, DampedFloatApproachesTargetWithoutOvershootAndKeepsVelocityPerParameter) {
  auto c = AnimatorController::Create("Damp");
  c->AddFloat("AxisX").AddFloat("AxisY");
  c->AddLayer("Base Layer").stateMachine().AddState("Idle");
  Rig rig = MakeRig(c);
  Animator& a = *rig.animator;

  float previous = 0.0f;
  for (int i = 0; i < 60; ++i) {
    a.SetFloat("AxisX", 1.0f, 0.15f, kFrame);
    const float now = a.GetFloat("AxisX");
    EXPECT_GE(now, previous);
    EXPECT_LE(now, 1.0f);
    previous = now;
    // Index 8 is the ninth call, and 9 / 60 = 0.15 s, the damp time itself. The value must still
    // be short of 0.9 then: the damp time measures the smoothing, not the moment of arrival.
    if (i == 8) {
      EXPECT_LT(now, 0.9f) << "a 0.15 s damp does not arrive in 0.15 s";
    }
  }
  EXPECT_NEAR(a.GetFloat("AxisX"), 1.0f, 1e-3f);
  EXPECT_EQ(a.GetFloat("AxisY"), 0.0f) << "each parameter has its own velocity";

  // A step from rest with no damp time lands at once.
  a.SetFloat("AxisY", -0.5f);
  EXPECT_EQ(a.GetFloat("AxisY"), -0.5f);
  a.SetFloat("AxisY", -0.5f, 0.0f, kFrame);
  EXPECT_EQ(a.GetFloat("AxisY"), -0.5f);
}

TEST_F(AnimationTest, UnknownOrMistypedParametersAreLoggedOnceAndIgnored) {
  auto c = AnimatorController::Create("Params");
  c->AddBool("Grounded").AddInt("RandomM", 3);
  c->AddLayer("Base Layer").stateMachine().AddState("Idle");
  Rig rig = MakeRig(c);
  Log::ClearRecent();
  rig.animator->SetFloat("Nope", 1.0f);
  rig.animator->SetFloat("Nope", 2.0f);
  rig.animator->SetFloat("Grounded", 1.0f);
  EXPECT_EQ(rig.animator->GetFloat("Nope"), 0.0f);
  EXPECT_FALSE(rig.animator->GetBool("Grounded"));
  EXPECT_EQ(rig.animator->GetInteger("RandomM"), 3);
  int mentions = 0;
  // The comparison adds 1 for a line that names the parameter and 0 otherwise. Two sets and one
  // read of 'Nope' came before, and together they may leave one line.
  for (const auto& line : Log::Recent()) mentions += line.find("'Nope'") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  EXPECT_TRUE(Log::RecentContains("'Grounded' is a Bool, not a Float"));
  EXPECT_EQ(rig.animator->GetInteger(Animator::StringToHash("RandomM")), 3);
}

// One row of the condition test. The functions run in the order they are declared: the first two
// shape the controller before the rig exists, the last two set the parameter on the running
// animator.
struct ConditionCase {
  const char* name;
  std::function<void(AnimatorController&)> declare;
  std::function<void(AnimatorStateTransition&)> condition;
  // Leaves the condition just unmet. In the greater and less rows this is the limit itself, such
  // as 0.5 against greater than 0.5, so the comparison has to be strict.
  std::function<void(Animator&)> fail;
  std::function<void(Animator&)> pass;
};

TEST_F(AnimationTest, EachConditionKindGatesItsTransition) {
  const ConditionCase cases[] = {
      {"bool true", [](auto& c) { c.AddBool("P"); }, [](auto& t) { t.When("P"); },
       [](Animator& a) { a.SetBool("P", false); }, [](Animator& a) { a.SetBool("P", true); }},
      {"bool false", [](auto& c) { c.AddBool("P", true); }, [](auto& t) { t.WhenNot("P"); },
       [](Animator& a) { a.SetBool("P", true); }, [](Animator& a) { a.SetBool("P", false); }},
      {"trigger", [](auto& c) { c.AddTrigger("P"); }, [](auto& t) { t.When("P"); }, [](Animator&) {},
       [](Animator& a) { a.SetTrigger("P"); }},
      {"float greater", [](auto& c) { c.AddFloat("P"); }, [](auto& t) { t.WhenGreater("P", 0.5f); },
       [](Animator& a) { a.SetFloat("P", 0.5f); }, [](Animator& a) { a.SetFloat("P", 0.51f); }},
      {"float less", [](auto& c) { c.AddFloat("P"); }, [](auto& t) { t.WhenLess("P", -0.5f); },
       [](Animator& a) { a.SetFloat("P", -0.5f); }, [](Animator& a) { a.SetFloat("P", -0.6f); }},
      {"int greater", [](auto& c) { c.AddInt("P"); }, [](auto& t) { t.WhenGreater("P", 2); },
       [](Animator& a) { a.SetInteger("P", 2); }, [](Animator& a) { a.SetInteger("P", 3); }},
      {"int less", [](auto& c) { c.AddInt("P"); }, [](auto& t) { t.WhenLess("P", 2); },
       [](Animator& a) { a.SetInteger("P", 2); }, [](Animator& a) { a.SetInteger("P", 1); }},
      {"int equals", [](auto& c) { c.AddInt("P"); }, [](auto& t) { t.WhenEquals("P", 3); },
       [](Animator& a) { a.SetInteger("P", 2); }, [](Animator& a) { a.SetInteger("P", 3); }},
      {"int not equal", [](auto& c) { c.AddInt("P", 3); }, [](auto& t) { t.WhenNotEqual("P", 3); },
       [](Animator& a) { a.SetInteger("P", 3); }, [](Animator& a) { a.SetInteger("P", -7); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = AnimatorController::Create(k.name);
    k.declare(*c);
    auto& m = c->AddLayer("Base Layer").stateMachine();
    auto& a = m.AddState("A", YawClip("a", 0));
    // The reference to A is used again after B is added, so a state machine must keep its states
    // at fixed addresses as it grows.
    auto& b = m.AddState("B", YawClip("b", 90));
    // With a zero duration the switch starts and ends within one frame; a longer blend would still
    // report A as current after the single frame below.
    k.condition(a.AddTransition(b).Duration(0));
    Rig rig = MakeRig(c, k.name);
    k.fail(*rig.animator);
    engine.RunFrames(3);
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("A"));
    k.pass(*rig.animator);
    engine.Frame();
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(SpineYaw(rig), 90.0f, 1e-3f) << "the pose is the new state's in the same frame";
    Destroy(rig.root);
    engine.Frame();
  }
}

TEST_F(AnimationTest, ExitTimeOnALoopIsMetOnceTheStatePassesIt) {
  auto c = AnimatorController::Create("Exit");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& a = m.AddState("A", YawClip("a", 0, 1.0f, true));
  auto& b = m.AddState("B", YawClip("b", 90, 1.0f, false));
  auto& d = m.AddState("D", YawClip("d", 45));
  a.AddTransition(b).ExitTime(0.5f).Duration(0);
  b.AddTransition(d).ExitTime(1.0f).Duration(0);
  Rig rig = MakeRig(c);
  engine.RunSeconds(0.45f);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("A"));
  engine.RunSeconds(0.1f);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
  engine.RunSeconds(0.9f);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
  engine.RunSeconds(0.15f);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("D"));
}

TEST_F(AnimationTest, DuringATransitionCurrentAndNextBlendByProgress) {
  auto c = AnimatorController::Create("Blend");
  c->AddTrigger("Go");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& a = m.AddState("A", YawClip("a", 0));
  auto& b = m.AddState("B", YawClip("b", 80));
  a.AddTransition(b).When("Go").Duration(0.5f);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;
  engine.Frame();
  EXPECT_FALSE(an.IsInTransition(0));
  EXPECT_FALSE(an.GetNextAnimatorStateInfo(0).valid());

  an.SetTrigger("Go");
  engine.Frame();
  EXPECT_TRUE(an.IsInTransition(0));
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("A"));
  EXPECT_TRUE(an.GetNextAnimatorStateInfo(0).IsName("B"));

  // 0.25 s of a 0.5 s transition is about half. One frame is 1 / 30 of the transition, about
  // 0.033, so the 0.05 allowed covers a frame either way.
  engine.RunSeconds(0.25f);
  EXPECT_TRUE(an.IsInTransition(0));
  const float progress = an.GetAnimatorTransitionInfo(0).normalizedTime;
  EXPECT_NEAR(progress, 0.5f, 0.05f);
  // Checked against the progress just read, about 80 * 0.5 = 40 degrees, so a frame more or less
  // does not matter. The 1.5 degrees leave room for a rotation blend that is not quite linear in
  // angle.
  EXPECT_NEAR(SpineYaw(rig), 80.0f * progress, 1.5f);

  engine.RunSeconds(0.3f);
  EXPECT_FALSE(an.IsInTransition(0));
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("B"));
  EXPECT_NEAR(SpineYaw(rig), 80.0f, 1e-3f);
}

TEST_F(AnimationTest, InterruptibleTransitionIsCutShortByTheNextStatesTransitions) {
  auto c = AnimatorController::Create("Interrupt");
  c->AddTrigger("Go").AddTrigger("Hit");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& a = m.AddState("A", YawClip("a", 0));
  auto& b = m.AddState("B", YawClip("b", 40));
  auto& d = m.AddState("D", YawClip("d", 80));
  auto& t = a.AddTransition(b).When("Go").Duration(1.0f);
  b.AddTransition(d).When("Hit").Duration(0.2f);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;

  an.SetTrigger("Go");
  engine.RunSeconds(0.3f);
  an.SetTrigger("Hit");
  engine.Frame();
  EXPECT_TRUE(an.GetNextAnimatorStateInfo(0).IsName("B")) << "not interruptible: the trigger waits";

  // Changed on the controller's own transition in mid-blend, so the animator has to look at the
  // setting as it runs. Hit is not set again: it is still waiting from before, and the next frame
  // uses it.
  t.Interruptible();
  engine.Frame();
  EXPECT_TRUE(an.GetNextAnimatorStateInfo(0).IsName("D"));
  // The cut moves the old target up: B becomes current and D next, though the blend from A to B
  // never finished.
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("B"));
  engine.RunSeconds(0.25f);
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("D"));
  EXPECT_NEAR(SpineYaw(rig), 80.0f, 1e-3f);
}

TEST_F(AnimationTest, TriggerStaysSetUntilATransitionConsumesItAndFiresOnce) {
  auto c = AnimatorController::Create("Trigger");
  c->AddTrigger("Attack").AddBool("Ready");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& idle = m.AddState("Idle", YawClip("idle", 0));
  auto& ready = m.AddState("Ready", YawClip("ready", 10));
  auto& attack = m.AddState("Attack", YawClip("attack", 20, 0.2f, false));
  idle.AddTransition(ready).When("Ready").Duration(0);
  ready.AddTransition(attack).When("Attack").Duration(0);
  attack.AddTransition(ready).ExitTime(1.0f).Duration(0);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;

  an.SetTrigger("Attack");
  engine.RunFrames(5);
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "nothing in Idle consumes it";
  an.SetBool("Ready", true);
  // One frame takes one transition, though the conditions of both already hold: Idle to Ready in
  // this frame, Ready to Attack in the next, which uses the trigger set before the five frames
  // above.
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Ready"));
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Attack"));
  // 0.5 s outlasts the 0.2 s attack, which goes back to Ready at its end. Were the trigger still
  // set, Ready would start the attack again.
  engine.RunSeconds(0.5f);
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Ready")) << "consumed: the attack plays once";

  an.SetTrigger("Attack");
  an.ResetTrigger("Attack");
  engine.RunFrames(3);
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Ready"));
}

TEST_F(AnimationTest, FullPathsTagsAndNormalizedTimePastOneOnALoop) {
  auto c = AnimatorController::Create("Robot");
  c->AddTrigger("Attack1");
  auto& base = c->AddLayer("Base Layer").stateMachine();
  auto& idle = base.AddState("Idle", YawClip("idle", 0, 1.0f, true)).SetTag("MoveTree");
  auto& combo = base.AddStateMachine("PunchCombo");
  auto& punch = combo.AddState("Punch1", YawClip("punch", 30, 0.5f, false)).SetTag("Attack1");
  // The dot is part of the state's own name, so a path cannot be taken apart by splitting it at
  // dots.
  auto& slash = combo.AddState("slash2.5", YawClip("slash", 40, 0.5f, false));
  // The target is a state machine, not a state; it is entered at Punch1, the state added to it
  // first.
  idle.AddTransition(combo).When("Attack1").Duration(0);
  punch.AddTransition(slash).ExitTime(1.0f).Duration(0);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;

  engine.RunSeconds(2.5f);
  AnimatorStateInfo st = an.GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(st.IsName("Idle"));
  EXPECT_TRUE(st.IsTag("MoveTree"));
  EXPECT_TRUE(st.loop);
  // Normalized time counts whole rounds as well as the part: 2.5 s of a 1 s loop reads 2.5, not
  // 0.5.
  EXPECT_NEAR(st.normalizedTime, 2.5f, 0.02f);
  EXPECT_FLOAT_EQ(st.length, 1.0f);

  an.SetTrigger("Attack1");
  engine.Frame();
  st = an.GetCurrentAnimatorStateInfo(0);
  // A name matches as the path from the layer's root machine, with or without the layer's name in
  // front. The bare state name is not enough inside a nested machine.
  EXPECT_TRUE(st.IsName("PunchCombo.Punch1"));
  EXPECT_TRUE(st.IsName("Base Layer.PunchCombo.Punch1"));
  EXPECT_FALSE(st.IsName("Punch1"));
  EXPECT_FALSE(st.IsName("Idle"));
  EXPECT_TRUE(st.IsTag("Attack1"));
  EXPECT_FALSE(st.IsTag("MoveTree"));
  EXPECT_EQ(st.fullPath(), "PunchCombo.Punch1");

  engine.RunSeconds(0.6f);
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("PunchCombo.slash2.5"));
  MemberFinder finder("currentState");
  finder.Visit(an);
  ASSERT_NE(finder.member(), nullptr);
  EXPECT_EQ(finder.member()->Get().AsString(), "PunchCombo.slash2.5");
  EXPECT_GT(an.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

TEST_F(AnimationTest, ParametersAreReachableByNameThroughDescribe) {
  auto c = AnimatorController::Create("Described");
  c->AddFloat("AxisY").AddTrigger("Jump").AddInt("RandomM");
  c->AddLayer("Base Layer").stateMachine().AddState("Idle");
  Rig rig = MakeRig(c);
  std::string error;
  MemberFinder axis("AxisY");
  axis.Visit(*rig.animator);
  ASSERT_NE(axis.member(), nullptr);
  ASSERT_TRUE(axis.member()->Set(Value(0.25), error)) << error;
  EXPECT_FLOAT_EQ(rig.animator->GetFloat("AxisY"), 0.25f);
  MemberFinder jump("Jump");
  jump.Visit(*rig.animator);
  ASSERT_TRUE(jump.member()->Set(Value(true), error));
  EXPECT_EQ(jump.member()->Get(), Value(true));
  MemberFinder op("SetTrigger");
  op.Visit(*rig.animator);
  ASSERT_NE(op.operation(), nullptr);
  // Reset first, so the true read below can only come from the invoked SetTrigger. The finder made
  // earlier is read again after this, so its member must give the live value and not one kept from
  // the visit.
  rig.animator->ResetTrigger("Jump");
  ASSERT_TRUE(op.operation()->invoke(Value("Jump"), error));
  EXPECT_EQ(jump.member()->Get(), Value(true));
}

// A random variant on entering a state, as the soldiers' idles use it.
class PickVariant : public StateMachineBehaviour {
 public:
  std::string parameter;
  // How many variants there are to choose from; the upper end of the range is left out, so 4 gives
  // 0 to 3.
  int count = 0;
  int entered = 0;
  int lastLayer = -1;
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layerIndex) override {
    ++entered;
    lastLayer = layerIndex;
    EXPECT_TRUE(info.IsName("Idle"));
    animator.SetInteger(parameter, Random::Range(0, count));
  }
};

// Sets a bool as its state is left.
class SetBoolOnExit : public StateMachineBehaviour {
 public:
  std::string parameter;
  bool state = false;
  void OnStateExit(Animator& animator, const AnimatorStateInfo&, int) override { animator.SetBool(parameter, state); }
};

// Behaviours are set up on the controller, which both rigs share, before MakeRig copies them for
// its animator. What one rig's behaviour does must not show in the other rig or in the controller.
TEST_F(AnimationTest, StateBehavioursRunOnEnterAndExitWithTheirOwnCopyPerAnimator) {
  auto c = AnimatorController::Create("Soldier");
  c->AddInt("Variant", -1).AddBool("Walk").AddBool("Done");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& idle = m.AddState("Idle", YawClip("idle", 0));
  auto& walk = m.AddState("Walk", YawClip("walk", 20));
  auto& pick = idle.AddStateMachineBehaviour<PickVariant>();
  pick.parameter = "Variant";
  pick.count = 4;
  auto& done = idle.AddStateMachineBehaviour<SetBoolOnExit>();
  done.parameter = "Done";
  done.state = true;
  idle.AddTransition(walk).When("Walk").Duration(0);
  walk.AddTransition(idle).WhenNot("Walk").Duration(0);

  Rig one = MakeRig(c, "One");
  Rig two = MakeRig(c, "Two");
  engine.Frame();
  for (Rig* r : {&one, &two}) {
    // Variant starts at -1, so a value from 0 to 3 shows that entering the layer's first state
    // also runs OnStateEnter.
    const int v = r->animator->GetInteger("Variant");
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 4);
    ASSERT_NE(r->animator->GetBehaviour<PickVariant>(), nullptr);
    EXPECT_EQ(r->animator->GetBehaviour<PickVariant>()->entered, 1);
    EXPECT_EQ(r->animator->GetBehaviour<PickVariant>()->count, 4) << "designer fields are copied";
    EXPECT_EQ(r->animator->GetBehaviour<PickVariant>()->lastLayer, 0);
  }
  EXPECT_NE(one.animator->GetBehaviour<PickVariant>(), two.animator->GetBehaviour<PickVariant>());
  EXPECT_EQ(pick.entered, 0) << "the asset's prototype never runs";

  one.animator->SetBool("Walk", true);
  engine.Frame();
  EXPECT_TRUE(one.animator->GetBool("Done"));
  EXPECT_FALSE(two.animator->GetBool("Done"));
  one.animator->SetBool("Walk", false);
  engine.Frame();
  EXPECT_EQ(one.animator->GetBehaviour<PickVariant>()->entered, 2);
  EXPECT_EQ(two.animator->GetBehaviour<PickVariant>()->entered, 1);
}

TEST_F(AnimationTest, ControllerSwapStartsAtEntryAndKeepsSharedParameters) {
  auto ground = AnimatorController::Create("Ground");
  ground->AddBool("Jump").AddFloat("AxisY").AddInt("RandomM");
  auto& g = ground->AddLayer("Base Layer").stateMachine();
  auto& idle = g.AddState("Idle", YawClip("idle", 0));
  auto& run = g.AddState("Run", YawClip("run", 30));
  idle.AddTransition(run).WhenGreater("AxisY", 0.5f).Duration(0);

  auto fly = AnimatorController::Create("Fly");
  fly->AddBool("Jump").AddInt("AxisY", 7).AddFloat("Lift", 2.0f);
  fly->AddLayer("Base Layer").stateMachine().AddState("Hover", YawClip("hover", 60));
  // Flap has no clip, so this layer has nothing to add and the spine keeps Hover's 60 degrees in
  // spite of the weight.
  fly->AddLayer("Arms").SetDefaultWeight(0.25f).stateMachine().AddState("Flap");

  Rig rig = MakeRig(ground);
  Animator& an = *rig.animator;
  EXPECT_EQ(an.layerCount(), 1);
  an.SetBool("Jump", true);
  an.SetFloat("AxisY", 1.0f);
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Run"));

  an.SetRuntimeAnimatorController(fly);
  EXPECT_EQ(an.layerCount(), 2);
  EXPECT_FLOAT_EQ(an.GetLayerWeight(1), 0.25f);
  EXPECT_TRUE(an.GetBool("Jump")) << "same name and type: kept";
  EXPECT_EQ(an.GetInteger("AxisY"), 7) << "same name, other type: the new default";
  EXPECT_FLOAT_EQ(an.GetFloat("Lift"), 2.0f);
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Hover"));
  EXPECT_NEAR(SpineYaw(rig), 60.0f, 1e-3f);

  // Going back does not restore the old AxisY of 1. The int of that name took its place, so the
  // float starts at its default 0, below the 0.5 that Run needs, and the layer stays in Idle.
  an.SetRuntimeAnimatorController(ground);
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_FLOAT_EQ(an.GetFloat("AxisY"), 0.0f);
}

TEST_F(AnimationTest, DisabledAnimatorLeavesTheBonesAndRestartsWhenEnabled) {
  auto c = AnimatorController::Create("Toggle");
  c->AddBool("Run");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& idle = m.AddState("Idle", YawClip("idle", 10));
  auto& run = m.AddState("Run", YawClip("run", 50));
  idle.AddTransition(run).When("Run").Duration(0);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;
  an.SetBool("Run", true);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 50.0f, 1e-3f);

  an.SetEnabled(false);
  rig.Bone("Spine")->SetLocalRotation(Quaternion::Euler(0, -20, 0));
  engine.RunFrames(5);
  EXPECT_NEAR(SpineYaw(rig), -20.0f, 1e-3f);

  an.SetEnabled(true);
  // Read before a frame runs, so the reset belongs to enabling itself. A Run still true would take
  // the next frame straight to the Run state.
  EXPECT_FALSE(an.GetBool("Run")) << "enabling again starts afresh";
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_NEAR(SpineYaw(rig), 10.0f, 1e-3f);
}

TEST_F(AnimationTest, CullingOffScreenKeepsTheStateMachineButLeavesTheBones) {
  auto c = AnimatorController::Create("Cull");
  c->AddBool("Run");
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& idle = m.AddState("Idle", YawClip("idle", 10));
  idle.AddTransition(m.AddState("Run", YawClip("run", 50))).When("Run").Duration(0);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;
  engine.Frame();
  AnimatorSystem::Get().visibilityTest = [](const GameObject&) { return false; };

  // In this mode the machine still moves to Run, but the spine keeps the 10 degrees Idle gave it
  // in the frame before.
  an.cullingMode = AnimatorCullingMode::CullUpdateTransforms;
  an.SetBool("Run", true);
  engine.Frame();
  EXPECT_TRUE(an.GetCurrentAnimatorStateInfo(0).IsName("Run"));
  EXPECT_NEAR(SpineYaw(rig), 10.0f, 1e-3f);

  an.cullingMode = AnimatorCullingMode::CullCompletely;
  const float t = an.GetCurrentAnimatorStateInfo(0).normalizedTime;
  engine.RunFrames(3);
  EXPECT_EQ(an.GetCurrentAnimatorStateInfo(0).normalizedTime, t);

  // The visibility test still says no, but this mode ignores it, and the pose catches up with the
  // state in one frame.
  an.cullingMode = AnimatorCullingMode::AlwaysAnimate;
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 50.0f, 1e-3f);
}

}  // namespace
}  // namespace ironshift::testing
