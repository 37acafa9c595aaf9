#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/math/mathf.h"
#include "tests/engine/animation/rig.h"

namespace ironshift::testing {
namespace {

// The spine turns ten degrees more at each of nine keys over a second, so a
// pose sampled in the wrong segment is far off.
std::shared_ptr<AnimationClip> Staircase(const char* name, float sign) {
  auto clip = AnimationClip::Create(name, 1.0f, true);
  auto& spine = clip->Rotation("Spine");
  for (int k = 0; k <= 8; ++k) spine.Key(0.125f * static_cast<float>(k), Quaternion::Euler(0, sign * 10.0f * k, 0));
  return clip;
}

// However the clip's time moves between frames (on, back, a jump, round the
// loop, at several speeds), the pose is the clip's at the state's time.
TEST_F(AnimationTest, PosesFollowTheClipWhereverItsTimeMoves) {
  auto c = AnimatorController::Create("Stairs");
  c->AddFloat("X");
  // Two clips of the same bones blended, and one alone.
  auto tree = BlendTree::Create1D("X");
  tree->AddChild(Staircase("up", 1), 0.0f).AddChild(Staircase("up2", 1), 1.0f);
  auto& m = c->AddLayer("Base Layer").stateMachine();
  m.AddState("Tree", tree);
  m.AddState("Clip", Staircase("down", -1));
  Rig rig = MakeRig(c);
  Animator& an = *rig.animator;

  auto expectAtStateTime = [&](float sign, const char* when) {
    const float t = an.GetCurrentAnimatorStateInfo(0).normalizedTime;
    const float cycle = t - std::floor(t);
    EXPECT_NEAR(SpineYaw(rig), sign * 80.0f * cycle, 0.05f) << when << " at " << t;
  };
  struct Step {
    const char* when;
    float speed;
    int frames;
    float seekTo;  // < 0: no seek
  };
  const Step steps[] = {
      {"forward", 1.0f, 40, -1},     {"round the loop", 1.0f, 40, -1}, {"backwards", -1.0f, 50, -1},
      {"jumped back", 1.0f, 3, 0.1f}, {"jumped on", 1.0f, 3, 0.8f},    {"fast", 7.0f, 20, -1},
  };
  for (const char* state : {"Tree", "Clip"}) {
    const float sign = std::string(state) == "Clip" ? -1.0f : 1.0f;
    an.Play(state, 0, 0.0f);
    an.SetFloat("X", 0.5f);
    for (const Step& step : steps) {
      if (step.seekTo >= 0) an.Play(state, 0, step.seekTo);
      an.speed = step.speed;
      for (int f = 0; f < step.frames; ++f) {
        engine.Frame();
        expectAtStateTime(sign, step.when);
      }
    }
  }
}

// A layer whose clips key fewer bones than are summed at once leaves the
// bones after them alone: the next bone keeps the base layer's pose.
TEST_F(AnimationTest, AShortRunOfBonesLeavesItsNeighboursAlone) {
  auto base = AnimationClip::Create("base", 1.0f, true);
  base->Rotation("Spine").Key(0, Quaternion::Euler(0, 10, 0));
  base->Rotation("Chest").Key(0, Quaternion::Euler(0, 20, 0));
  base->Rotation("Neck").Key(0, Quaternion::Euler(0, 30, 0));
  base->Rotation("Head").Key(0, Quaternion::Euler(0, 40, 0));
  auto twist = [](const char* name, float yaw) {
    auto clip = AnimationClip::Create(name, 1.0f, true);
    clip->Rotation("Spine").Key(0, Quaternion::Euler(0, yaw, 0)).Key(1, Quaternion::Euler(0, yaw, 0));
    clip->Rotation("Chest").Key(0, Quaternion::Euler(0, yaw, 0)).Key(1, Quaternion::Euler(0, yaw, 0));
    return clip;
  };
  auto c = AnimatorController::Create("Short");
  c->AddFloat("X");
  c->AddLayer("Base Layer").stateMachine().AddState("Base", base);
  auto tree = BlendTree::Create1D("X");
  tree->AddChild(twist("left", -60), 0.0f).AddChild(twist("right", 60), 1.0f);
  c->AddLayer("Over").SetDefaultWeight(1.0f).stateMachine().AddState("Twist", tree);
  Rig rig = MakeRig(c);
  rig.animator->SetFloat("X", 0.75f);
  engine.RunSeconds(0.2f);

  // A quarter of -60 and three quarters of 60 degrees: 2 atan(tan(30) / 2).
  const float blended = 2.0f * std::atan(std::tan(30.0f * Mathf::Deg2Rad) / 2.0f) * Mathf::Rad2Deg;
  EXPECT_NEAR(SpineYaw(rig), blended, 0.05f);
  EXPECT_NEAR(rig.Bone("Chest")->localEulerAngles().y, blended, 0.05f);
  EXPECT_NEAR(rig.Bone("Neck")->localEulerAngles().y, 30.0f, 0.05f);
  EXPECT_NEAR(rig.Bone("Head")->localEulerAngles().y, 40.0f, 0.05f);
}

}  // namespace
}  // namespace ironshift::testing
