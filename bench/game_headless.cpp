// The headless frame of level 1 as a player starts it: the gameplay scene with
// everything the level puts in it (the street life, the level's enemies and
// effects), the robot walking up its street and back, nothing drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game_rig.h"
#include "engine/core/scene.h"

namespace ironshift {
namespace {

// The measured frame, apart so a profiler can take it alone.
[[gnu::noinline]] void HeadlessFrame(GamePlayRig& rig) { rig.WalkFrame(); }

void GamePlayHeadless(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(false)) return state.SkipWithError(rig.error.c_str());
  // Past the level's first seconds: its actors have come and found their ways.
  for (int i = 0; i < 300; ++i) rig.WalkFrame();
  // Batches of frames, so one slow moment of a busy machine moves one batch.
  constexpr int kBatch = 20;
  std::vector<double> batches;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) HeadlessFrame(rig);
    batches.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kBatch);
  }
  std::nth_element(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(batches.size() / 2), batches.end());
  state.counters["medianMs"] = batches[batches.size() / 2] * 1e3;
  state.counters["objects"] = static_cast<double>(SceneManager::GetActiveScene().objectCount());
}

BENCHMARK(GamePlayHeadless)->Name("Frame/GamePlayHeadless")->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ironshift
