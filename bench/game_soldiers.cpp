// Headless frames of the gameplay scene with crowds of soldiers chasing the
// robot as it walks up its street and back; the cost per soldier is the
// frame's growth over the same scene's frame before they came, per soldier.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "bench/game_rig.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_mesh.h"
#include "engine/packages/animal_ai.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/patrol.h"

namespace ironshift {
namespace {

double FrameSeconds(GamePlayRig& rig, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) rig.WalkFrame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

// Soldiers from the spawner's own templates, on the navigation mesh in a ring
// 25 to 70 m round the robot, each told to chase it from wherever it is, at a
// walk, so the crowd keeps chasing through the measured frames (spread out
// over the streets as soldiers come in play, not piled on the robot).
int SpawnChasers(GamePlayRig& rig, int count) {
  EnemySpawnManager* spawner = EnemySpawnManager::instance.get();
  GameObject* player = rig.player();
  if (!spawner || spawner->enemies.empty() || !player) return 0;
  const Vector3 centre = player->transform()->position();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int made = 0;
  for (int tries = 0; made < count && tries < count * 20; ++tries) {
    const float angle = next() * 2.0f * Mathf::PI, distance = 25.0f + 45.0f * next();
    NavMeshHit hit;
    const Vector3 p = centre + Vector3(std::cos(angle) * distance, 0.0f, std::sin(angle) * distance);
    if (!NavMesh::SamplePosition(p, hit, 4.0f)) continue;
    GameObject* original = spawner->enemies[static_cast<std::size_t>(made) % spawner->enemies.size()].get();
    GameObject* soldier = Instantiate(original, hit.position, Quaternion::identity());
    if (Patrol* patrol = soldier->GetComponentInChildren<Patrol>()) {
      patrol->StartChaseDistance = 1000.0f;
      patrol->LoseDistance = 1000.0f;
      patrol->AttackRange = 1.0f;
      patrol->ChaseSpeed = 1.5f;
    }
    ++made;
  }
  return made;
}

// The measured frame, apart so a profiler can take it alone.
[[gnu::noinline]] void ChaseFrame(GamePlayRig& rig) { rig.WalkFrame(); }

void SoldiersChase(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(false)) return state.SkipWithError(rig.error.c_str());
  // The robot is not to fall to the crowd while it is measured.
  if (PlayerHealth* health = PlayerHealth::instance.get()) health->currentHealth = health->startingHealth = 1e9f;
  const int count = static_cast<int>(state.range(0));
  FrameSeconds(rig, 60);
  const double before = FrameSeconds(rig, 240);
  const int made = SpawnChasers(rig, count);
  if (made < count) return state.SkipWithError("not enough room on the navigation mesh for the soldiers");
  // Past their first paths.
  FrameSeconds(rig, 30);
  double total = 0;
  int frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ChaseFrame(rig);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  int chasing = 0, attacking = 0;
  for (Patrol* p : FindObjectsOfType<Patrol>()) {
    chasing += p->AIState == PatrolState::Chase ? 1 : 0;
    attacking += p->AIState == PatrolState::Attack ? 1 : 0;
  }
  const double frame = total / frames;
  state.counters["frameMs"] = frame * 1e3;
  state.counters["beforeMs"] = before * 1e3;
  state.counters["usPerSoldier"] = (frame - before) / count * 1e6;
  state.counters["chasing"] = chasing;
  state.counters["attacking"] = attacking;
}

BENCHMARK(SoldiersChase)->Name("Soldiers/Chase")->Arg(25)->Arg(200)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ironshift
