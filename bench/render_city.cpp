/*
 * Times one engine frame of the city scene against a floor: the same triangles put in one flat
 * batch. CityRig opens the context, engine and scene, and both benchmarks build the batch from the
 * engine's last frame. CityEngine times engine frames, then runs the two sides interleaved for a
 * ratio, while CityFloor times the batch alone. Setup stays outside the timed loops, and a failed
 * window, backend or batch ends the benchmark with the rig's error text.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "content/city/gameplay_scene.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_system.h"

namespace ironshift {
namespace {

// One headless engine with the city loaded on an offscreen 1280 × 720 context.
struct CityRig {
  std::unique_ptr<Window> window = std::make_unique<Window>();
  std::unique_ptr<Engine> engine;
  // Not owned: the render system takes the backend in Open, so this is good only while engine
  // lives.
  GlRenderBackend* gl = nullptr;
  std::string error;

  // The order matters: the backend needs the window's context, and the engine must exist before
  // its render system can take the backend.
  bool Open() {
    if (!window->OpenOffscreen(1280, 720, error)) return false;
    engine = std::make_unique<Engine>(EngineConfig{});
    UiSystem::Install(*engine);
    Screen::SetResolution(1280, 720, false);
    auto backend = GlRenderBackend::Create(error);
    if (!backend) return false;
    gl = backend.get();
    engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
    // The build list is static and outlives a rig, so it is emptied before the next rig registers
    // index 4 again.
    SceneManager::ClearBuildList();
    SceneManager::Register(4, "GamePlay", BuildGamePlayScene);
    SceneManager::LoadScene(4);
    // Past the load and long enough for the still city to settle into the cached shadow map.
    engine->RunFrames(40);
    return true;
  }

  // The floor: the triangles the engine drew in its last frame, in world
  // space, in one buffer, seen from the same camera.
  std::unique_ptr<GlFlatBatch> Floor(Matrix4x4& viewProjection) {
    std::vector<Vector3> triangles;
    for (const RenderSystem::ViewRecord& v : engine->GetSystem<RenderSystem>()->lastViews()) {
      // Overwritten for each view, so the caller gets the matrix of the last one.
      viewProjection = v.view.projection * v.view.view;
      for (const DrawItem& item : v.items) {
        if (!item.mesh) continue;
        for (int32_t i : item.mesh->GetTriangles(item.submesh))
          triangles.push_back(item.model.MultiplyPoint3x4(item.mesh->vertices[static_cast<std::size_t>(i)]));
      }
    }
    return GlFlatBatch::Create(triangles, 1280, 720, error);
  }

  void EngineFrame() {
    engine->Frame();
    gl->Finish();
  }

  // The engine goes first because it holds the GL backend, which needs the window's context while
  // it is destroyed.
  ~CityRig() {
    engine.reset();
    window.reset();
  }
};

void CityEngine(benchmark::State& state) {
  CityRig rig;
  if (!rig.Open()) return state.SkipWithError(rig.error.c_str());
  Matrix4x4 viewProjection;
  // Declared after rig, so the batch is destroyed while the context still exists.
  auto floor = rig.Floor(viewProjection);
  if (!floor) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) rig.EngineFrame();
  // Read before the interleaved run, so these figures describe the last frame of the timed loop.
  const int drawCalls = rig.gl->drawCallsLastFrame();
  const RenderStats stats = rig.gl->lastFrame();
  const Interleaved r = InterleavedRatio([&] { rig.EngineFrame(); },
                                         [&] {
                                           floor->Draw(viewProjection);
                                           floor->Finish();
                                         },
                                         3, 41);
  state.counters["ratio"] = r.ratio;
  state.counters["engineMs"] = r.measuredSeconds * 1e3;
  state.counters["floorMs"] = r.floorSeconds * 1e3;
  // With measuredSeconds at 0.004, engineMs is 4 and fps is 250.
  state.counters["fps"] = 1.0 / r.measuredSeconds;
  state.counters["drawCalls"] = drawCalls;
  state.counters["triangles"] = stats.triangles;
  state.counters["drawItems"] = stats.drawItems;
}

void CityFloor(benchmark::State& state) {
  CityRig rig;
  if (!rig.Open()) return state.SkipWithError(rig.error.c_str());
  Matrix4x4 viewProjection;
  auto floor = rig.Floor(viewProjection);
  if (!floor) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    floor->Draw(viewProjection);
    floor->Finish();
  }
  // Iterations over elapsed wall time, because the benchmark is registered with UseRealTime: 600
  // in 2 s gives 300.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = 1;
}

BENCHMARK(CityEngine)->Name("Frame/City720p/engine")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CityFloor)->Name("Frame/City720p/floor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ironshift
