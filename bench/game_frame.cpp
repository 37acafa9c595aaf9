// Program bench_game: the drawn frame of the gameplay scene as a player has
// it (the robot walking up a street with the follow camera, the HUD and the
// minimap) against the floor of drawing the same triangles in one call per
// view; and the headless frames of the same scene with crowds of chasing
// soldiers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/game_rig.h"
#include "engine/platform/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

// The floor: for each view of the engine's last frame, the triangles it drew
// in world space in one buffer, drawn in one call from the same camera into a
// target of the same size.
struct FrameFloor {
  struct View {
    std::unique_ptr<GlFlatBatch> batch;
    Matrix4x4 viewProjection;
  };
  std::vector<View> views;

  bool Build(RenderSystem& render, std::string& error) {
    for (const RenderSystem::ViewRecord& v : render.lastViews()) {
      std::vector<Vector3> triangles;
      for (const DrawItem& item : v.items) {
        if (!item.mesh) continue;
        for (int32_t i : item.mesh->GetTriangles(item.submesh))
          triangles.push_back(item.model.MultiplyPoint3x4(item.mesh->vertices[static_cast<std::size_t>(i)]));
      }
      const int w = v.view.target ? v.view.target->width() : Screen::width;
      const int h = v.view.target ? v.view.target->height() : Screen::height;
      View view;
      view.viewProjection = v.view.projection * v.view.view;
      view.batch = GlFlatBatch::Create(triangles, w, h, error);
      if (!view.batch) return false;
      views.push_back(std::move(view));
    }
    return !views.empty() || (error = "the engine drew no view", false);
  }

  void Draw() {
    for (View& v : views) v.batch->Draw(v.viewProjection);
    if (!views.empty()) views.front().batch->Finish();
  }
};

void GamePlayEngine(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(true)) return state.SkipWithError(rig.error.c_str());
  auto frame = [&] {
    rig.WalkFrame();
    rig.gl->Finish();
  };
  // Long enough for the still city to settle into the cached shadow maps.
  for (int i = 0; i < 40; ++i) frame();
  FrameFloor floor;
  if (!floor.Build(*rig.engine->GetSystem<RenderSystem>(), rig.error)) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) frame();
  const int drawCalls = rig.gl->drawCallsLastFrame();
  const RenderStats stats = rig.gl->lastFrame();
  const Interleaved r = InterleavedRatio(frame, [&] { floor.Draw(); }, 3, 41);
  state.counters["ratio"] = r.ratio;
  state.counters["engineMs"] = r.measuredSeconds * 1e3;
  state.counters["floorMs"] = r.floorSeconds * 1e3;
  state.counters["drawCalls"] = drawCalls;
  state.counters["views"] = static_cast<double>(floor.views.size());
  state.counters["triangles"] = stats.triangles;
  state.counters["drawItems"] = stats.drawItems;
}

void GamePlayFloor(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(true)) return state.SkipWithError(rig.error.c_str());
  for (int i = 0; i < 40; ++i) rig.WalkFrame();
  FrameFloor floor;
  if (!floor.Build(*rig.engine->GetSystem<RenderSystem>(), rig.error)) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) floor.Draw();
  state.counters["drawCalls"] = static_cast<double>(floor.views.size());
}

BENCHMARK(GamePlayEngine)->Name("Frame/GamePlay720p/engine")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GamePlayFloor)->Name("Frame/GamePlay720p/floor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ironshift
