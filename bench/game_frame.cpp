// Program bench_game: the drawn frame of the gameplay scene as a player has
// it (the robot walking up a street with the follow camera, the HUD and the
// minimap) against the floor of drawing the same triangles in one call per
// view; and the headless frames of the same scene with crowds of chasing
// soldiers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/game_rig.h"
#include "engine/platform/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

// The floor: for each view the engine drew, the triangles it drew in world
// space in one buffer, drawn in one call from the same camera into a target
// of the same size, at the views' own cadence (a map drawn every sixth frame
// is in the floor every sixth frame too). Recorded over a run of the engine's
// frames, replayed in turn.
struct FrameFloor {
  struct View {
    const Camera* camera = nullptr;
    std::unique_ptr<GlFlatBatch> batch;
    Matrix4x4 viewProjection;
  };
  std::vector<View> views;
  std::vector<std::vector<std::size_t>> frames;  // the views each recorded frame drew
  std::size_t next = 0;

  bool Record(RenderSystem& render, std::string& error) {
    std::vector<std::size_t> drawn;
    for (const RenderSystem::ViewRecord& v : render.lastViews()) {
      auto known = std::find_if(views.begin(), views.end(), [&](const View& w) { return w.camera == v.view.camera; });
      if (known == views.end()) {
        std::vector<Vector3> triangles;
        for (const DrawItem& item : v.items) {
          if (!item.mesh) continue;
          for (int32_t i : item.mesh->GetTriangles(item.submesh))
            triangles.push_back(item.model.MultiplyPoint3x4(item.mesh->vertices[static_cast<std::size_t>(i)]));
        }
        const int w = v.view.target ? v.view.target->width() : Screen::width;
        const int h = v.view.target ? v.view.target->height() : Screen::height;
        View view;
        view.camera = v.view.camera;
        view.viewProjection = v.view.projection * v.view.view;
        view.batch = GlFlatBatch::Create(triangles, w, h, error);
        if (!view.batch) return false;
        views.push_back(std::move(view));
        known = views.end() - 1;
      }
      drawn.push_back(static_cast<std::size_t>(known - views.begin()));
    }
    frames.push_back(std::move(drawn));
    return true;
  }

  void Draw() {
    if (frames.empty()) return;
    for (std::size_t v : frames[next]) views[v].batch->Draw(views[v].viewProjection);
    next = (next + 1) % frames.size();
    if (!views.empty()) views.front().batch->Finish();
  }
};

// Frames enough for every view's cadence to come round twice.
constexpr int kRecordedFrames = 12;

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
  for (int i = 0; i < kRecordedFrames; ++i) {
    frame();
    if (!floor.Record(*rig.engine->GetSystem<RenderSystem>(), rig.error)) return state.SkipWithError(rig.error.c_str());
  }
  for (auto _ : state) frame();
  // Draw calls and triangles averaged over the views' cadence.
  double drawCalls = 0, triangles = 0, drawItems = 0;
  for (int i = 0; i < kRecordedFrames; ++i) {
    frame();
    drawCalls += rig.gl->drawCallsLastFrame();
    triangles += rig.gl->lastFrame().triangles;
    drawItems += rig.gl->lastFrame().drawItems;
  }
  const Interleaved r = InterleavedRatio(frame, [&] { floor.Draw(); }, 6, 41);
  state.counters["ratio"] = r.ratio;
  state.counters["engineMs"] = r.measuredSeconds * 1e3;
  state.counters["floorMs"] = r.floorSeconds * 1e3;
  state.counters["drawCalls"] = drawCalls / kRecordedFrames;
  state.counters["views"] = static_cast<double>(floor.views.size());
  state.counters["triangles"] = triangles / kRecordedFrames;
  state.counters["drawItems"] = drawItems / kRecordedFrames;
}

void GamePlayFloor(benchmark::State& state) {
  GamePlayRig rig;
  if (!rig.Open(true)) return state.SkipWithError(rig.error.c_str());
  for (int i = 0; i < 40; ++i) rig.WalkFrame();
  FrameFloor floor;
  for (int i = 0; i < kRecordedFrames; ++i) {
    rig.WalkFrame();
    if (!floor.Record(*rig.engine->GetSystem<RenderSystem>(), rig.error)) return state.SkipWithError(rig.error.c_str());
  }
  for (auto _ : state) floor.Draw();
  state.counters["views"] = static_cast<double>(floor.views.size());
}

BENCHMARK(GamePlayEngine)->Name("Frame/GamePlay720p/engine")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GamePlayFloor)->Name("Frame/GamePlay720p/floor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ironshift
