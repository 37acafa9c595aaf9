/*
 * Builds small animator controllers in code, runs them on a test rig and compares the resulting
 * bone and root transforms with values worked out by hand. Behaviours added next to the Animator
 * either record what its callbacks deliver or answer them with body, foot and look-at goals.
 * Parameters, weights and goals are set first and the engine is advanced afterwards, because the
 * checks read the pose that the following frames evaluate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "tests/engine/animation/rig.h"

namespace ironshift::testing {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(AnimationTest, BlendTreesWeighTheirChildrenByParameters) {
  auto c = AnimatorController::Create("Trees");
  c->AddFloat("Speed").AddFloat("X").AddFloat("Y").AddInt("Mode");
  auto line = BlendTree::Create1D("Speed");
  // Added with the higher threshold first, so the blend must go by threshold and not by the order
  // of adding.
  line->AddChild(YawClip("walk", 60), 1.0f).AddChild(YawClip("idle", 0), 0.0f);
  auto plane = BlendTree::Create2D("X", "Y");
  plane->AddChild(YawClip("c", 0), Vector2(0, 0))
      .AddChild(YawClip("f", 40), Vector2(0, 1))
      .AddChild(YawClip("l", -80), Vector2(-1, 0))
      .AddChild(YawClip("r", 80), Vector2(1, 0));
  auto& m = c->AddLayer("Base Layer").stateMachine();
  auto& one = m.AddState("Line", line);
  auto& two = m.AddState("Plane", plane);
  // With a duration of 0 there is no crossfade, so one frame after Mode becomes 1 the pose comes
  // from Plane alone.
  one.AddTransition(two).WhenEquals("Mode", 1).Duration(0);
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;

  // A quarter of the way from idle at 0 to walk at 1: 0.25 * 60 = 15 degrees.
  an.SetFloat("Speed", 0.25f);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 15.0f, 1.0f);
  an.SetFloat("Speed", 3.0f);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 60.0f, 1e-3f) << "beyond the last threshold: the last child";

  an.SetInteger("Mode", 1);
  an.SetFloat("X", 1.0f);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 80.0f, 1e-3f) << "on a child's position: that child alone";
  an.SetFloat("X", 0.0f);
  // Between c at 0 and f at 40 the middle is 20 degrees. The side children, at -80 and 80, must
  // get no weight or cancel each other out.
  an.SetFloat("Y", 0.5f);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 20.0f, 1.0f) << "half way to forward";
}

TEST_F(AnimationTest, OverrideLayersBlendByWeightWithinTheirMaskAndAdditiveLayersAdd) {
  auto base = AnimationClip::Create("base", 1.0f, true);
  base->Rotation("Spine").Key(0, Quaternion::Euler(0, 0, 0));
  base->Rotation("LeftUpperLeg").Key(0, Quaternion::Euler(20, 0, 0));
  auto upper = AnimationClip::Create("upper", 1.0f, true);
  upper->Rotation("Spine").Key(0, Quaternion::Euler(0, 80, 0));
  upper->Rotation("LeftUpperLeg").Key(0, Quaternion::Euler(-60, 0, 0));
  // The first keys are not zero, which tells the two readings apart: at half time the neck curve
  // stands at 20 degrees, and the additive layer should contribute 20 - 10 = 10.
  auto nodHigh = AnimationClip::Create("nodHigh", 1.0f, true);
  nodHigh->Rotation("Neck").Key(0, Quaternion::Euler(0, 10, 0)).Key(1, Quaternion::Euler(0, 30, 0));
  nodHigh->Position("Head").Key(0, Vector3(0, 0.1f, 0)).Key(1, Vector3(0, 0.3f, 0));

  auto c = AnimatorController::Create("Layers");
  c->AddLayer("Base Layer").stateMachine().AddState("Base", base);
  // Spine is masked in, so half weight gives 0.5 * 80 = 40 degrees there, while this clip's -60 on
  // the leg must not disturb the base layer's 20.
  c->AddLayer("Upper").SetMask(AvatarMask().Add("Spine", true)).SetDefaultWeight(0.5f).stateMachine().AddState(
      "Upper", upper);
  auto& add = c->AddLayer("Additive").SetBlendingMode(AnimatorLayerBlendingMode::Additive).stateMachine();
  add.AddState("Nod", nodHigh);
  Rig rig = MakeRig(c);
  engine.RunSeconds(0.5f);

  EXPECT_NEAR(SpineYaw(rig), 40.0f, 0.5f) << "half weight over the base";
  EXPECT_NEAR(rig.Bone("LeftUpperLeg")->localEulerAngles().x, 20.0f, 0.5f) << "outside the mask";
  // Additive: relative to the clip's first key, so at half time +10 degrees and +0.1 up.
  float neckYaw = rig.Bone("Neck")->localEulerAngles().y;
  EXPECT_NEAR(neckYaw, 10.0f, 1.0f);
  ExpectNear(rig.Bone("Head")->localPosition(), Vector3(0, 0.2f, 0), 0.01f);

  // Layer indices follow the order of AddLayer, with the base at 0. At a full weight of 1 Upper
  // replaces the base spine entirely and gives 80, and the additive layer at weight 0 leaves the
  // neck at its rest yaw of 0.
  rig.animator->SetLayerWeight(1, 3.0f);
  EXPECT_FLOAT_EQ(rig.animator->GetLayerWeight(1), 1.0f) << "clamped";
  rig.animator->SetLayerWeight(2, 0.0f);
  engine.Frame();
  EXPECT_NEAR(SpineYaw(rig), 80.0f, 0.5f);
  EXPECT_NEAR(rig.Bone("Neck")->localEulerAngles().y, 0.0f, 0.5f);
}

// Takes the root motion itself, as the hero's controller does.
class MoveTaker : public Behaviour {
 public:
  Vector3 travelled;
  int calls = 0;
  void OnAnimatorMove() override {
    ++calls;
    // Each delta covers one evaluation only, so the travel has to be summed call by call.
    travelled += GetComponent<Animator>()->deltaPosition();
  }
};

// One loop walks 2 units along z while turning 90 degrees. Half a loop is therefore 1 unit and 45
// degrees, the figures behind the checks on the rigs that use it.
std::shared_ptr<AnimatorController> WalkForward() {
  auto walk = AnimationClip::Create("walk", 1.0f, true);
  walk->Rotation("Spine").Key(0, Quaternion::identity());
  walk->rootMotion.position.Key(0, Vector3::zero()).Key(1, Vector3(0, 0, 2));
  walk->rootMotion.rotation.Key(0, Quaternion::identity()).Key(1, Quaternion::Euler(0, 90, 0));
  auto c = AnimatorController::Create("Walker");
  c->AddLayer("Base Layer").stateMachine().AddState("Walk", walk);
  return c;
}

TEST_F(AnimationTest, RootMotionGoesToOnAnimatorMoveOrElseToTheTransform) {
  Rig taker = MakeRig(WalkForward(), "Taker");
  taker.root->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  // This behaviour never turns its object, so the steps are measured against a fixed facing while
  // the curve swings from 0 to 45 degrees. One unit walked then leaves sin(45) / (pi / 4) = 0.90
  // along that facing.
  auto* move = taker.root->AddComponent<MoveTaker>();
  taker.animator->applyRootMotion = true;

  Rig applied = MakeRig(WalkForward(), "Applied");
  applied.animator->applyRootMotion = true;
  Rig ignored = MakeRig(WalkForward(), "Ignored");

  engine.RunSeconds(0.5f);
  EXPECT_GT(move->calls, 20);
  // Root motion is switched on here, yet the callback takes it over, so the transform must not
  // move by itself.
  ExpectNear(taker.root->transform()->position(), Vector3::zero(), 1e-5f);
  // Half a cycle of a curve that turns while it walks: in world axes, turned
  // by the object's own facing (90 degrees: forward is +x).
  EXPECT_NEAR(move->travelled.x, 0.9f, 0.03f);
  EXPECT_NEAR(move->travelled.y, 0.0f, 1e-4f);

  const Vector3 p = applied.root->transform()->position();
  // This object turns along with the curve, so its steps keep to the curve's own line and z comes
  // close to the full 1 unit.
  EXPECT_GT(p.z, 0.9f);
  EXPECT_NEAR(applied.root->transform()->eulerAngles().y, 45.0f, 1.5f);
  ExpectNear(ignored.root->transform()->position(), Vector3::zero(), 1e-6f);
  EXPECT_GT(ignored.animator->deltaPosition().magnitude(), 0.0f) << "deltas are there to read either way";

  // Over whole cycles the travel matches the curve: a loop's wrap loses nothing.
  Rig straight = MakeRig([] {
    // Four loops of 0.5 s fit in the 2 s run, 1 unit each, hence 4. A delta taken across the wrap
    // as new minus old position would pull the object back by almost a unit each time.
    auto clip = AnimationClip::Create("straight", 0.5f, true);
    clip->rootMotion.position.Key(0, Vector3::zero()).Key(0.5f, Vector3(0, 0, 1));
    auto c = AnimatorController::Create("Straight");
    c->AddLayer("Base Layer").stateMachine().AddState("Go", clip);
    return c;
  }(), "Straight");
  straight.animator->applyRootMotion = true;
  engine.RunSeconds(2.0f);
  EXPECT_NEAR(straight.root->transform()->position().z, 4.0f, 0.05f);
}

// Records every layer index it is called with, but sets goals on layer 1 only, so the pass for
// layer 2 does not lower the body a second time.
class FootPlacer : public Behaviour {
 public:
  std::vector<int> passes;
  Vector3 goal;
  float bodyDrop = 0.0f;
  Vector3 bodyBefore;
  void OnAnimatorIK(int layerIndex) override {
    passes.push_back(layerIndex);
    Animator* a = GetComponent<Animator>();
    if (layerIndex == 1) {
      // Read before the write below, so it holds the animated body position and not the lowered
      // one.
      bodyBefore = a->bodyPosition();
      a->SetBodyPosition(bodyBefore - Vector3(0, bodyDrop, 0));
      a->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1.0f);
      a->SetIKPosition(AvatarIKGoal::LeftFoot, goal);
    }
  }
};

TEST_F(AnimationTest, IKPassRunsForEachFlaggedLayerAndReachesTheFootGoal) {
  auto c = AnimatorController::Create("IK");
  c->AddLayer("Base Layer").stateMachine().AddState("Stand", RestClip());
  c->AddLayer("Feet").SetIKPass(true).stateMachine().AddState("Empty");
  c->AddLayer("Aim").SetIKPass(true).SetDefaultWeight(0.0f).stateMachine().AddState("Empty");
  // Neither this layer nor the base sets the IK flag, so the recorded passes must be exactly 1 and
  // 2.
  c->AddLayer("NoIK").stateMachine().AddState("Empty");
  Rig rig = MakeRig(c);
  auto* ik = rig.root->AddComponent<FootPlacer>();
  // Closer to the hip than the 0.9 a straight leg spans, so the foot can only arrive there with a
  // bent knee.
  ik->goal = Vector3(-0.1f, 0.35f, 0.25f);
  // Takes the hips from height 1 to 0.9 and the right foot from 0.1 to 0.
  ik->bodyDrop = 0.1f;

  engine.Frame();
  EXPECT_EQ(ik->passes, (std::vector<int>{1, 2})) << "weight 0 still gets its pass";
  ExpectNear(ik->bodyBefore, Vector3(0, 1, 0), 1e-4f);
  ExpectNear(rig.Bone("Hips")->position(), Vector3(0, 0.9f, 0), 1e-4f);
  ExpectNear(rig.Bone("LeftFoot")->position(), ik->goal, 2e-3f);
  // No goal: the right leg moves down with the body.
  ExpectNear(rig.Bone("RightFoot")->position(), Vector3(0.1f, 0.0f, 0), 1e-3f);
  EXPECT_GT(rig.Bone("LeftLowerLeg")->position().z, 0.0f) << "the knee bends forward";
  EXPECT_EQ(rig.animator->GetBoneTransform(HumanBodyBones::LeftFoot), rig.Bone("LeftFoot"));
  EXPECT_NEAR(rig.animator->humanScale(), 1.0f, 1e-4f);

  // An out-of-reach goal stretches the leg straight towards it.
  ik->goal = Vector3(-0.1f, -2.0f, 0.0f);
  ik->bodyDrop = 0.0f;
  engine.Frame();
  const Vector3 hip = rig.Bone("LeftUpperLeg")->position();
  const Vector3 foot = rig.Bone("LeftFoot")->position();
  // The foot stops at the leg's full length of 0.9 from the hip. Its x stays at -0.1 because the
  // goal lies straight below the hip.
  EXPECT_NEAR(Vector3::Distance(hip, foot), 0.9f, 2e-3f);
  EXPECT_NEAR(foot.x, -0.1f, 1e-3f);
}

class LookAtCamera : public Behaviour {
 public:
  Vector3 target;
  void OnAnimatorIK(int) override {
    Animator* a = GetComponent<Animator>();
    a->SetLookAtPosition(target);
    // The weights are overall, body, head, eyes and clamp. A clamp of 0.5 halves the 180 degree
    // range, which limits the turn to 90 degrees before the body and head weights apply.
    a->SetLookAtWeight(1.0f, 0.5f, 0.7f, 0.0f, 0.5f);
  }
};

TEST_F(AnimationTest, LookAtTurnsBodyAndHeadTowardsTheTargetWithinTheClamp) {
  auto c = AnimatorController::Create("Look");
  c->AddLayer("Base Layer").stateMachine().AddState("Stand", RestClip());
  c->AddLayer("Aim").SetIKPass(true).stateMachine().AddState("Empty");
  Rig rig = MakeRig(c);
  auto* look = rig.root->AddComponent<LookAtCamera>();
  look->target = Vector3(10.0f, 1.7f, 10.0f);  // 45 degrees to the right
  engine.Frame();
  const Vector3 headForward = rig.Bone("Head")->forward();
  const float yaw = std::atan2(headForward.x, headForward.z) * Mathf::Rad2Deg;
  // 45 * 0.7 = 31.5 degrees, measured from the object's forward. The chest's 22.5 is already part
  // of it and does not come on top.
  EXPECT_NEAR(yaw, 45.0f * 0.7f, 1.5f) << "the head turns by its weight";
  const Vector3 chestForward = rig.Bone("Chest")->forward();
  EXPECT_NEAR(std::atan2(chestForward.x, chestForward.z) * Mathf::Rad2Deg, 45.0f * 0.5f, 1.5f);

  look->target = Vector3(1.0f, 1.7f, -10.0f);  // behind: clamped to 90 degrees
  engine.Frame();
  const Vector3 behind = rig.Bone("Head")->forward();
  // The target lies about 174 degrees round, is clamped to 90, and the head takes 0.7 of that: 63
  // degrees.
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), behind), 90.0f * 0.7f, 2.0f);
}

// Offers one operation for each kind of argument used here: a number, none and a text. Clip events
// find them by the names registered in Describe, not by the C++ method names.
class EffectEvents : public Behaviour {
 public:
  std::vector<int> hits;
  int pings = 0;
  std::string said;
  void Hit(int strength) { hits.push_back(strength); }
  void Ping() { ++pings; }
  void Say(std::string text) { said = std::move(text); }
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    d.Operation("Hit", &EffectEvents::Hit);
    d.Operation("Ping", &EffectEvents::Ping);
    d.Operation("Say", &EffectEvents::Say);
  }
};

// Shares only Ping with EffectEvents, so one event has to reach both behaviours on the object.
class OtherListener : public Behaviour {
 public:
  int pings = 0;
  void Ping() { ++pings; }
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    d.Operation("Ping", &OtherListener::Ping);
  }
};

TEST_F(AnimationTest, ClipEventsCallOperationsByNameWithTheirArgumentEveryCycle) {
  auto clip = YawClip("attack", 0, 1.0f, true);
  // The events are added out of time order, and one names an operation that neither behaviour
  // registers.
  clip->AddEvent(0.5f, "Hit", 7).AddEvent(0.0f, "Ping").AddEvent(0.75f, "NobodyHasThis", 1.5f);
  clip->AddEvent(0.9f, "Say", "boom");
  auto c = AnimatorController::Create("Events");
  c->AddLayer("Base Layer").stateMachine().AddState("Attack", clip);
  Rig rig = MakeRig(c);
  auto* fx = rig.root->AddComponent<EffectEvents>();
  auto* other = rig.root->AddComponent<OtherListener>();
  Log::ClearRecent();

  // Passes the events at 0 and 0.5 but not yet those at 0.75 and 0.9.
  engine.RunSeconds(0.6f);
  EXPECT_EQ(fx->hits, (std::vector<int>{7}));
  EXPECT_EQ(fx->pings, 1) << "an event at the start fires as the state starts";
  EXPECT_EQ(other->pings, 1) << "every behaviour with the operation";
  // Now at 1.6 s: the loop has restarted at 1.0 for a second Ping and passed 1.5 for a second Hit,
  // while Say has fired once, at 0.9.
  engine.RunSeconds(1.0f);
  EXPECT_EQ(fx->hits, (std::vector<int>{7, 7}));
  EXPECT_EQ(fx->pings, 2);
  EXPECT_EQ(fx->said, "boom");
  // The event at 0.75 has come up by now. Finding no receiver is not logged, unlike playing an
  // unknown clip on the Animation component.
  EXPECT_FALSE(Log::RecentContains("NobodyHasThis"));
}

}  // namespace
}  // namespace ironshift::testing
