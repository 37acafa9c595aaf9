// A screenshot of the gameplay scene the way a scripted headless run takes
// one: the frames between shots draw nothing; the shot draws one frame with
// OpenGL into the offscreen context, reads it back and writes the PNG.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/game_rig.h"
#include "engine/platform/gl_backend.h"
#include "engine/render/render_system.h"

namespace ironshift {
namespace {

void GamePlayScreenshot(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(true)) return state.SkipWithError(rig.error.c_str());
  RenderSystem& render = *rig.engine->GetSystem<RenderSystem>();
  // The renderer stands aside between shots, as in a headless run.
  std::unique_ptr<RenderBackend> gl = render.SetBackend(nullptr);
  const std::string file = (std::filesystem::temp_directory_path() / "ironshift-bench-shot.png").string();
  double drawn = 0, written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 30; ++i) rig.WalkFrame();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<RenderBackend> headless = render.SetBackend(std::move(gl));
    rig.Frame();
    rig.gl->Finish();
    const auto frame = std::chrono::steady_clock::now();
    std::string error;
    if (!render.Screenshot(file, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    gl = render.SetBackend(std::move(headless));
    const auto end = std::chrono::steady_clock::now();
    drawn += std::chrono::duration<double>(frame - start).count();
    written += std::chrono::duration<double>(end - frame).count();
  }
  std::filesystem::remove(file);
  const double n = static_cast<double>(state.iterations());
  state.counters["frameMs"] = drawn / n * 1e3;
  state.counters["writeMs"] = written / n * 1e3;
}

BENCHMARK(GamePlayScreenshot)->Name("Screenshot/GamePlay720p")->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ironshift
