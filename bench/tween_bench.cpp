/*
 * Fills an engine with 1,000 looping tweens, one per object, then times the tween system alone by
 * stepping it a sixtieth of a second per iteration, with no engine frame around it.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"

namespace {

using namespace ironshift;

// One advance of the tween stage with 1,000 endless tweens on transforms, the
// kind a busy menu runs: moves, scales and rotations mixed, some unscaled.
void AdvanceThousandTweens(benchmark::State& state) {
  Engine engine{EngineConfig{}};
  constexpr int count = 1000;
  for (int i = 0; i < count; ++i) {
    Transform* t = GameObject::Create("Tweened" + std::to_string(i))->transform();
    const float f = static_cast<float>(i);
    switch (i % 3) {
      case 0:
        // Durations run from 1 s to 1.999 s, so the moves do not all turn round on the same step.
        Tweens::LocalMove(t, {f, 1, 0}, 1.0f + 0.001f * f).SetLoops(-1, LoopType::Yoyo);
        break;
      case 1:
        Tweens::Scale(t, 2.0f, 0.5f).SetLoops(-1, LoopType::Restart).SetEase(Ease::OutBack).SetUpdate(true);
        break;
      default:
        Tweens::LocalRotate(t, {0, 180, 0}, 2.0f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);
        break;
    }
  }
  TweenSystem& tweens = TweenSystem::Get();
  // A step of zero time, so work done on a tween's first advance stays out of the timed loop.
  tweens.Advance(0.0f, 0.0f);
  for (auto _ : state) tweens.Advance(1.0f / 60.0f, 1.0f / 60.0f);
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(AdvanceThousandTweens)->Name("Tweens/1000")->Unit(benchmark::kMicrosecond);

}  // namespace
