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

class Ticker : public Behaviour {
 public:
  int ticks = 0;
  void Update() override { benchmark::DoNotOptimize(++ticks); }
};

class Quiet : public Behaviour {};

struct PlainTicker {
  virtual ~PlainTicker() = default;
  virtual void Update() { benchmark::DoNotOptimize(++ticks); }
  int ticks = 0;
};

// Median seconds of one call of f, timed in batches so the clock's own cost
// does not count: the floor a benchmark in the same run is compared with.
template <class F>
double MedianSeconds(F&& f, int batch = 1, int runs = 101) {
  std::vector<double> t(static_cast<std::size_t>(runs));
  for (double& s : t) {
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) f();
    s = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() / batch;
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[static_cast<std::size_t>(runs / 2)];
}

std::unique_ptr<Engine> QuietEngine() {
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
  double floor = MedianSeconds([&] {
    for (PlainTicker* t : list) t->Update();
  });
  auto engine = QuietEngine();
  for (int i = 0; i < n; ++i) GameObject::Create("t")->AddComponent<Ticker>();
  engine->Frame();
  for (auto _ : state) engine->Frame();
  double engineTime = MedianSeconds([&] { engine->Frame(); });
  state.counters["floor_us"] = floor * 1e6;
  state.counters["ratio"] = engineTime / floor;
}
BENCHMARK(UpdateCalls)->Name("Frame/UpdateCalls")->Arg(10000);

void EmptyFrame(benchmark::State& state) {
  auto engine = QuietEngine();
  for (auto _ : state) engine->Frame();
}
BENCHMARK(EmptyFrame)->Name("Frame/Empty");

void IdleBehaviours(benchmark::State& state) {
  double floor = 0;
  {
    auto empty = QuietEngine();
    empty->RunFrames(10);
    floor = MedianSeconds([&] { empty->Frame(); }, 1000);
  }
  auto engine = QuietEngine();
  for (int i = 0; i < state.range(0); ++i) GameObject::Create("q")->AddComponent<Quiet>();
  engine->RunFrames(10);
  for (auto _ : state) engine->Frame();
  double withIdle = MedianSeconds([&] { engine->Frame(); }, 1000);
  state.counters["floor_us"] = floor * 1e6;
  state.counters["ratio"] = withIdle / floor;
}
BENCHMARK(IdleBehaviours)->Name("Frame/IdleBehaviours")->Arg(10000);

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
  for (int i = 1; i < state.range(0); ++i) {
    GameObject* part = GameObject::Create("part", (i % 5 == 0 ? tmpl : previous)->transform());
    part->AddComponent<Part>()->sibling = previous;
    previous = part;
  }
  for (auto _ : state) {
    GameObject* copy = Instantiate(tmpl, Vector3{}, Quaternion::identity());
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    Destroy(copy);
    engine->Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(InstantiateTemplate)->Name("Instantiate/Template")->Arg(50);

}  // namespace
}  // namespace ironshift
