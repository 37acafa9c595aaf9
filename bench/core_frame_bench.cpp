/*
 * Measures what the engine core spends per frame on update calls, idle behaviours and waiting
 * coroutines, and what it costs to copy a template. Plain virtual loops over heap objects give a
 * floor to hold the update calls against. Two of the benchmarks also publish a ratio counter, the
 * median of paired timings, which depends less on the speed or load of the machine than the raw
 * times do. Each engine benchmark creates its engine first and its game objects afterwards.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

// Does the same work per call as PlainTicker, so a difference in time comes from how the engine
// reaches it.
class Ticker : public Behaviour {
 public:
  int ticks = 0;
  void Update() override { benchmark::DoNotOptimize(++ticks); }
};

// Overrides nothing, so it shows what a behaviour costs a frame just by being there.
class Quiet : public Behaviour {};

struct PlainTicker {
  virtual ~PlainTicker() = default;
  virtual void Update() { benchmark::DoNotOptimize(++ticks); }
  int ticks = 0;
};

// The median over many rounds of (time of a batch of `measured`) / (time of
// a batch of `floor`), the two run back to back so a busy machine slows both
// alike.
template <class F, class G>
double InterleavedRatio(F&& measured, G&& floor, int batch, int rounds = 101) {
  auto time = [batch](auto& f) {
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
  };
  std::vector<double> ratios(static_cast<std::size_t>(rounds));
  for (double& r : ratios) {
    // The floor runs first and each ratio uses two timings from the same round, so a slow spell
    // spoils single rounds and the median discards them.
    double f = time(floor);
    r = time(measured) / f;
  }
  // Only the middle element needs its sorted place: with 101 rounds that is index 50. At least one
  // round is required, since the result is read from the vector.
  std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
  return ratios[static_cast<std::size_t>(rounds / 2)];
}

std::unique_ptr<Engine> QuietEngine() {
  // Turned off before the engine is built, so messages from its construction are not echoed
  // either.
  Log::SetEchoToStderr(false);
  return std::make_unique<Engine>(EngineConfig{.fixedFrameTime = 1.0f / 60.0f});
}

void PlainVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainTicker>> owned;
  std::vector<PlainTicker*> list;
  for (int i = 0; i < state.range(0); ++i) {
    owned.push_back(std::make_unique<PlainTicker>());
    list.push_back(owned.back().get());
  }
  for (auto _ : state)
    for (PlainTicker* t : list) t->Update();
}
BENCHMARK(PlainVirtualLoop)->Name("Frame/PlainVirtualLoop")->Arg(10000);

// The same calls on objects as large as a behaviour: what memory alone costs.
struct WideTicker : PlainTicker {
  // Pads the object to 64 bytes. On a typical 64-bit target PlainTicker takes 16, which leaves 48
  // for the payload.
  char payload[64 - sizeof(PlainTicker)] = {};
};

void PlainVirtualLoopWide(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainTicker>> owned;
  std::vector<PlainTicker*> list;
  for (int i = 0; i < state.range(0); ++i) {
    owned.push_back(std::make_unique<WideTicker>());
    list.push_back(owned.back().get());
  }
  for (auto _ : state)
    for (PlainTicker* t : list) t->Update();
}
BENCHMARK(PlainVirtualLoopWide)->Name("Frame/PlainVirtualLoop64B")->Arg(10000);

void UpdateCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PlainTicker>> owned;
  std::vector<PlainTicker*> list;
  for (int i = 0; i < n; ++i) {
    owned.push_back(std::make_unique<PlainTicker>());
    list.push_back(owned.back().get());
  }
  auto engine = QuietEngine();
  for (int i = 0; i < n; ++i) GameObject::Create("t")->AddComponent<Ticker>();
  // Runs one frame untimed, so work done only on the first frame of new behaviours stays out of
  // the measurement.
  engine->Frame();
  for (auto _ : state) engine->Frame();
  // Compares a whole frame, fixed engine costs included, with one pass over the plain list of the
  // same length, in batches of 10 calls.
  state.counters["ratio"] = InterleavedRatio([&] { engine->Frame(); },
                                             [&] {
                                               for (PlainTicker* t : list) t->Update();
                                             },
                                             10);
}
BENCHMARK(UpdateCalls)->Name("Frame/UpdateCalls")->Arg(10000);

void EmptyFrame(benchmark::State& state) {
  auto engine = QuietEngine();
  for (auto _ : state) engine->Frame();
}
BENCHMARK(EmptyFrame)->Name("Frame/Empty");

void IdleBehaviours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto engine = QuietEngine();
  // Both helpers run two frames after changing the scene, so creating or destroying objects does
  // not leak into the next timing.
  auto populate = [&] {
    for (int i = 0; i < n; ++i) GameObject::Create("q")->AddComponent<Quiet>();
    engine->RunFrames(2);
  };
  auto clear = [&] {
    for (GameObject* go : engine->activeScene().rootGameObjects()) Destroy(go);
    engine->RunFrames(2);
  };
  auto time = [&] {
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) engine->Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
  };
  populate();
  for (auto _ : state) engine->Frame();
  // The floor, an empty scene's frame, is measured in the same engine
  // between rounds with the idle behaviours.
  std::vector<double> ratios;
  // Each round starts with a populated scene and leaves one behind for the next. Index 5 of the 11
  // sorted ratios is the median.
  for (int round = 0; round < 11; ++round) {
    double idle = time();
    clear();
    double empty = time();
    populate();
    ratios.push_back(idle / empty);
  }
  std::nth_element(ratios.begin(), ratios.begin() + 5, ratios.end());
  state.counters["ratio"] = ratios[5];
}
BENCHMARK(IdleBehaviours)->Name("Frame/IdleBehaviours")->Arg(10000);

// The loop never ends, so every coroutine started on it is still waiting to be resumed on each
// later frame.
class Waiter : public Behaviour {
 public:
  Coroutine Loop() {
    while (true) co_await NextFrame{};
  }
};

void CoroutineResume(benchmark::State& state) {
  auto engine = QuietEngine();
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  for (int i = 0; i < state.range(0); ++i) w->StartCoroutine(w->Loop());
  engine->Frame();
  for (auto _ : state) engine->Frame();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CoroutineResume)->Name("Coroutines/Resume")->Arg(1000);

// Gives each part a reference to another object of the template as well as a plain number, so a
// copy has both kinds of field to handle.
class Part : public Behaviour {
 public:
  Ref<GameObject> sibling;
  float health = 100;
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    d.Field("sibling", sibling);
    d.Field("health", health);
  }
};

void InstantiateTemplate(benchmark::State& state) {
  auto engine = QuietEngine();
  GameObject* tmpl = GameObject::CreateTemplate("Soldier");
  GameObject* previous = tmpl;
  // Starts at 1 because the template root counts as the first object: an argument of 50 makes 49
  // parts.
  for (int i = 1; i < state.range(0); ++i) {
    // Every fifth part starts a new chain under the root and the rest hang on the part before, so
    // 50 objects form ten chains at most five deep. The sibling is the previous part even across
    // chains: part 5 refers to part 4.
    GameObject* part = GameObject::Create("part", (i % 5 == 0 ? tmpl : previous)->transform());
    part->AddComponent<Part>()->sibling = previous;
    previous = part;
  }
  for (auto _ : state) {
    GameObject* copy = Instantiate(tmpl, Vector3{}, Quaternion::identity());
    benchmark::DoNotOptimize(copy);
    // Destroying the copy and running a frame happen off the clock, and keep copies from piling up
    // in the scene between iterations.
    state.PauseTiming();
    Destroy(copy);
    engine->Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(InstantiateTemplate)->Name("Instantiate/Template")->Arg(50);

}  // namespace
}  // namespace ironshift
