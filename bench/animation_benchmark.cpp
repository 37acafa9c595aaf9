// The animation stage of one frame for a crowd of characters, against the
// floor of writing the same bone transforms from a pose computed beforehand.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace ironshift {
namespace {

// Crowd size. The items processed and the bones counter scale with it, but the registered name of
// the first benchmark spells out 100 and 24 by hand.
constexpr int kCharacters = 100;
constexpr float kFrame = 1.0f / 60.0f;

// One row of the skeleton table. The parent is an index into the same table and must come before
// its child, because Crowd looks it up among the bones already made; -1 hangs the bone on the
// character's root.
struct BoneSpec {
  const char* name;
  int parent;
  Vector3 offset;
  // Selects the bones that an upper-only clip keys: here the 15 from Spine through RightHand.
  bool upperBody;
};

// 24 bones: spine and head, two arms, two legs.
const BoneSpec kSkeleton[] = {
    {"Hips", -1, {0, 1, 0}, false},          {"Spine", 0, {0, 0.1f, 0}, true},
    {"Chest", 1, {0, 0.15f, 0}, true},       {"UpperChest", 2, {0, 0.15f, 0}, true},
    {"Neck", 3, {0, 0.15f, 0}, true},        {"Head", 4, {0, 0.1f, 0}, true},
    {"Jaw", 5, {0, 0.05f, 0.05f}, true},     {"HeadTop", 5, {0, 0.15f, 0}, true},
    {"LeftShoulder", 3, {-0.05f, 0.1f, 0}, true},  {"LeftUpperArm", 8, {-0.1f, 0, 0}, true},
    {"LeftLowerArm", 9, {-0.25f, 0, 0}, true},     {"LeftHand", 10, {-0.25f, 0, 0}, true},
    {"RightShoulder", 3, {0.05f, 0.1f, 0}, true},  {"RightUpperArm", 12, {0.1f, 0, 0}, true},
    {"RightLowerArm", 13, {0.25f, 0, 0}, true},    {"RightHand", 14, {0.25f, 0, 0}, true},
    {"LeftUpperLeg", 0, {-0.1f, 0, 0}, false},     {"LeftLowerLeg", 16, {0, -0.45f, 0}, false},
    {"LeftFoot", 17, {0, -0.45f, 0}, false},       {"LeftToes", 18, {0, -0.05f, 0.1f}, false},
    {"RightUpperLeg", 0, {0.1f, 0, 0}, false},     {"RightLowerLeg", 20, {0, -0.45f, 0}, false},
    {"RightFoot", 21, {0, -0.45f, 0}, false},      {"RightToes", 22, {0, -0.05f, 0.1f}, false},
};
constexpr int kBones = static_cast<int>(sizeof(kSkeleton) / sizeof(kSkeleton[0]));

// A one-second loop that swings every bone it keys, five keys per bone.
std::shared_ptr<AnimationClip> Swing(const std::string& name, float amplitude, bool upperOnly) {
  auto clip = AnimationClip::Create(name, 1.0f, true);
  for (int b = 0; b < kBones; ++b) {
    if (upperOnly && !kSkeleton[b].upperBody) continue;
    auto& curve = clip->Rotation(kSkeleton[b].name);
    // Keys fall at 0, 0.25, 0.5, 0.75 and 1 s. The first and last are both even, so they hold the
    // same pose and the loop closes without a jump.
    for (int k = 0; k <= 4; ++k) {
      // The sign flips from key to key, and bones further down the table swing wider: with
      // amplitude 30, bone 0 swings by 30 and bone 10 by 30 * 2 = 60.
      const float phase = (k % 2 == 0 ? 1.0f : -1.0f) * amplitude * (1.0f + 0.1f * static_cast<float>(b));
      curve.Key(0.25f * static_cast<float>(k), Quaternion::Euler(phase, 0.5f * phase, 0.25f * phase));
    }
  }
  // Only full-body clips move the hips and carry root motion. The hips bob between 1.00 and 1.02
  // around their offset in the table, and an amplitude of 30 travels 1.5 units forward per loop.
  if (!upperOnly) {
    auto& hips = clip->Position("Hips");
    for (int k = 0; k <= 4; ++k) hips.Key(0.25f * static_cast<float>(k), Vector3(0, 1.0f + 0.02f * static_cast<float>(k % 2), 0));
    clip->rootMotion.position.Key(0, Vector3::zero()).Key(1, Vector3(0, 0, amplitude * 0.05f));
  }
  return clip;
}

// Builds a base layer that blends four full-body clips by two parameters, and a masked layer above
// it at weight 0.6. The parameter names must match the ones Step sets.
std::shared_ptr<AnimatorController> CrowdController() {
  auto move = BlendTree::Create2D("AxisX", "AxisY");
  move->AddChild(Swing("Idle", 5, false), Vector2(0, 0))
      .AddChild(Swing("WalkForward", 30, false), Vector2(0, 1))
      .AddChild(Swing("StrafeLeft", 20, false), Vector2(-1, 0))
      .AddChild(Swing("StrafeRight", 25, false), Vector2(1, 0));
  auto c = AnimatorController::Create("Crowd");
  c->AddFloat("AxisX").AddFloat("AxisY").AddBool("Aim");
  c->AddLayer("Base Layer").stateMachine().AddState("Move", move);
  AvatarMask upper;
  upper.Add("Spine", true);
  auto& arms = c->AddLayer("Upper Body").SetMask(upper).SetDefaultWeight(0.6f).stateMachine();
  arms.AddState("Aim", Swing("Aim", 15, true));
  return c;
}

// The engine is declared first, so it exists before the constructor body creates objects and is
// destroyed after the vectors, which hold plain pointers and own nothing.
struct Crowd {
  Engine engine{EngineConfig{}};
  std::vector<Animator*> animators;
  std::vector<std::vector<Transform*>> bones;

  Crowd() {
    // One controller, and so one set of clips, is shared by the whole crowd.
    auto controller = CrowdController();
    for (int i = 0; i < kCharacters; ++i) {
      GameObject* root = GameObject::Create("Soldier" + std::to_string(i));
      // Rows of ten, 2 units apart: character 37 stands at x = 14, z = 6.
      root->transform()->SetPosition(Vector3(static_cast<float>(i % 10) * 2.0f, 0, static_cast<float>(i / 10) * 2.0f));
      std::vector<Transform*> made;
      for (const BoneSpec& b : kSkeleton) {
        GameObject* bone = GameObject::Create(b.name, b.parent < 0 ? root->transform() : made[static_cast<std::size_t>(b.parent)]);
        bone->transform()->SetLocalPosition(b.offset);
        made.push_back(bone->transform());
      }
      bones.push_back(std::move(made));
      auto* a = root->AddComponent<Animator>();
      a->SetRuntimeAnimatorController(controller);
      animators.push_back(a);
    }
    // Warm up: bind, reach steady state.
    for (int f = 0; f < 10; ++f) Step(f);
  }

  // Feeds new blend inputs to every animator, then runs the animation stage alone, without the
  // rest of an engine frame.
  void Step(int frame) {
    const float t = static_cast<float>(frame) * kFrame;
    for (std::size_t i = 0; i < animators.size(); ++i) {
      // Shifts each character along the sine by 0.37 radians from its neighbour, so the crowd does
      // not blend in lockstep.
      const float s = static_cast<float>(i) * 0.37f;
      animators[i]->SetFloat("AxisX", 0.6f * std::sin(t + s), 0.15f, kFrame);
      animators[i]->SetFloat("AxisY", 0.5f + 0.5f * std::cos(t + s), 0.15f, kFrame);
    }
    AnimatorSystem::Get().OnAnimate(kFrame);
  }
};

void Animators_100x24Bones(benchmark::State& state) {
  Crowd crowd;
  // Carries on from the warm-up, which used frames 0 to 9, so the inputs do not jump when timing
  // starts.
  int frame = 10;
  for (auto _ : state) crowd.Step(frame++);
  state.counters["bones"] = kCharacters * kBones;
  // Items are characters, so the reported rate is characters per second rather than bones.
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(Animators_100x24Bones)->Name("Animators/100x24Bones")->Unit(benchmark::kMicrosecond);

// The same writes the animators make (rotation of every bone, position of the
// hips) from a pose computed beforehand.
void Animators_PoseCopyFloor(benchmark::State& state) {
  Crowd crowd;
  // The warm-up has already run inside the constructor. With the animators off and Step not called
  // again, the bones change only through the loop below.
  for (Animator* a : crowd.animators) a->SetEnabled(false);
  std::vector<Quaternion> rotations(static_cast<std::size_t>(kBones));
  // One pose, worked out before timing and reused for every character; the first angle runs from 0
  // for bone 0 to 69 for bone 23.
  for (int b = 0; b < kBones; ++b) rotations[static_cast<std::size_t>(b)] = Quaternion::Euler(3.0f * static_cast<float>(b), 1, 2);
  const Vector3 hips(0, 1.01f, 0);
  for (auto _ : state) {
    for (const auto& character : crowd.bones) {
      // Bone 0 is the hips, the one bone that also gets a position, so the loop over the others
      // starts at 1.
      character[0]->SetLocalPositionAndRotation(hips, rotations[0]);
      for (int b = 1; b < kBones; ++b) character[static_cast<std::size_t>(b)]->SetLocalRotation(rotations[static_cast<std::size_t>(b)]);
    }
    // Makes the compiler treat the writes as observed, so it cannot drop them as dead stores.
    benchmark::ClobberMemory();
  }
  state.counters["bones"] = kCharacters * kBones;
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(Animators_PoseCopyFloor)->Name("Animators/PoseCopyFloor")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ironshift
