#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
  GlRenderBackend* gl = nullptr;
  std::string error;

  bool Open() {
    if (!window->OpenOffscreen(1280, 720, error)) return false;
    engine = std::make_unique<Engine>(EngineConfig{});
    UiSystem::Install(*engine);
    Screen::SetResolution(1280, 720, false);
    auto backend = GlRenderBackend::Create(error);
    if (!backend) return false;
    gl = backend.get();
    engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
    SceneManager::ClearBuildList();
    SceneManager::Register(4, "GamePlay", BuildGamePlayScene);
    SceneManager::LoadScene(4);
    // Past the load and long enough for the still city to settle into the cached shadow map.
    engine->RunFrames(40);
    return true;
  }
  ~CityRig() {
    engine.reset();
    window.reset();
  }
};

void CityEngine(benchmark::State& state) {
  CityRig rig;
  if (!rig.Open()) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    rig.engine->Frame();
    rig.gl->Finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = rig.gl->drawCallsLastFrame();
  state.counters["triangles"] = rig.gl->lastFrame().triangles;
  state.counters["drawItems"] = rig.gl->lastFrame().drawItems;
}

void CityFloor(benchmark::State& state) {
  CityRig rig;
  if (!rig.Open()) return state.SkipWithError(rig.error.c_str());
  // The triangles the engine drew in its last frame, in world space, in one buffer.
  std::vector<Vector3> triangles;
  Matrix4x4 viewProjection;
  for (const RenderSystem::ViewRecord& v : rig.engine->GetSystem<RenderSystem>()->lastViews()) {
    viewProjection = v.view.projection * v.view.view;
    for (const DrawItem& item : v.items) {
      if (!item.mesh) continue;
      for (int32_t i : item.mesh->GetTriangles(item.submesh))
        triangles.push_back(item.model.MultiplyPoint3x4(item.mesh->vertices[static_cast<std::size_t>(i)]));
    }
  }
  auto floor = GlFlatBatch::Create(triangles, 1280, 720, rig.error);
  if (!floor) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    floor->Draw(viewProjection);
    floor->Finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = 1;
  state.counters["triangles"] = static_cast<double>(triangles.size() / 3);
}

BENCHMARK(CityEngine)->Name("Frame/City720p/engine")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CityFloor)->Name("Frame/City720p/floor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ironshift
