// The animation stage of one frame for thirty soldiers on their clips and the
// robot on its controllers, against the floor of writing the same bone
// transforms from a pose computed beforehand.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/models/soldier.h"
#include "content/robot/robot.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace ironshift {
namespace {

constexpr int kSoldiers = 30;
constexpr float kFrame = 1.0f / 60.0f;

// The states and parameters of the soldiers' controller.
std::shared_ptr<AnimatorController> SoldierStates() {
  auto c = AnimatorController::Create("Soldier");
  c->AddBool("Walk").AddBool("Run").AddBool("Shoot").AddBool("Idle").AddTrigger("OnHit");
  auto& base = c->AddLayer("Base Layer").stateMachine();
  auto& idle = base.AddState("Idle");
  auto& walk = base.AddState("Walk");
  auto& run = base.AddState("Run");
  auto& shoot = base.AddState("Shoot");
  idle.AddTransition(walk).When("Walk").Duration(0.1f);
  idle.AddTransition(run).When("Run").Duration(0.1f);
  walk.AddTransition(run).When("Run").Duration(0.1f);
  run.AddTransition(shoot).When("Shoot").Duration(0.1f);
  ApplySoldierClips(*c, false);
  return c;
}

// The engine is declared first, so it exists before the constructor creates objects and outlives
// the plain pointers in both lists.
struct Squad {
  Engine engine{EngineConfig{}};
  std::vector<Animator*> animators;
  std::vector<std::vector<Transform*>> bones;

  Squad() {
    auto controller = SoldierStates();
    const char* states[] = {"Walk", "Run", "Shoot"};
    for (int i = 0; i < kSoldiers; ++i) {
      GameObject* go = GameObject::Create("Soldier" + std::to_string(i));
      // Kept inactive until the bones, animator and controller are all in place, so the soldier
      // goes live complete.
      go->SetActive(false);
      // Six to a row, 3 m apart: soldier 13 stands at x = 3, z = 6.
      go->transform()->SetPosition(Vector3(static_cast<float>(i % 6) * 3.0f, 0, static_cast<float>(i / 6) * 3.0f));
      const SoldierModel m = BuildSoldierModel(go);
      auto* a = go->AddComponent<Animator>();
      a->SetRuntimeAnimatorController(controller);
      go->SetActive(true);
      // Every fourth soldier gets no parameter and the rest take turns: soldier 4 gets Run,
      // soldier 5 gets Shoot, soldier 7 nothing.
      if (i % 4 != 3) a->SetBool(states[i % 3], true);
      animators.push_back(a);
      const HumanoidBones& b = m.bones;
      // Seventeen bones, hips first: PoseCopyFloor relies on index 0 being the hips, the one bone
      // it also gives a position.
      bones.push_back({b.hips, b.spine, b.chest, b.neck, b.head, b.upperArm[0], b.lowerArm[0], b.hand[0],
                       b.upperArm[1], b.lowerArm[1], b.hand[1], b.upperLeg[0], b.lowerLeg[0], b.foot[0],
                       b.upperLeg[1], b.lowerLeg[1], b.foot[1]});
    }
    // The robot is not added to bones, so the floor writes the soldiers' transforms alone.
    BuildRobot(SceneManager::GetActiveScene(), {0, 0, -10});
    // Half a second of animation, well past the 0.1 s transitions, so the timed frames do not
    // start inside the first blends.
    for (int f = 0; f < 30; ++f) AnimatorSystem::Get().OnAnimate(kFrame);
  }
};

void SoldiersAndRobot(benchmark::State& state) {
  Squad squad;
  for (auto _ : state) AnimatorSystem::Get().OnAnimate(kFrame);
  state.counters["soldiers"] = kSoldiers;
}
BENCHMARK(SoldiersAndRobot)->Name("Models/30SoldiersAndRobot")->Unit(benchmark::kMicrosecond);

void PoseCopyFloor(benchmark::State& state) {
  Squad squad;
  for (Animator* a : squad.animators) a->SetEnabled(false);
  const Quaternion q = Quaternion::Euler(5, 3, 2);
  const Vector3 hips(0, 1.01f, 0);
  for (auto _ : state) {
    // One pass makes 540 writes: for each of 30 soldiers, one position and 17 rotations.
    for (const auto& soldier : squad.bones) {
      soldier[0]->SetLocalPosition(hips);
      for (Transform* t : soldier) t->SetLocalRotation(q);
    }
    // Makes the compiler treat the written transforms as observed, so it cannot drop the writes.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PoseCopyFloor)->Name("Models/PoseCopyFloor")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ironshift
