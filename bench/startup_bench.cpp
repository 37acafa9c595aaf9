// Program bench_startup: the whole game process from its start to the first
// frame of the gameplay scene and its exit, headless, with the data
// directory's caches warm (kept from the run before) and cold (a fresh data
// directory each run). Wall time is the process's life; CPU is what the
// system charged the process, every thread included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace ironshift {
namespace {

namespace fs = std::filesystem;

struct Run {
  double wall = 0, cpu = 0;
  bool ok = false;
};

Run RunGame(const fs::path& dataDir, const fs::path& script) {
  const std::string exe = IRONSHIFT_EXE, data = dataDir.string(), file = script.string();
  std::vector<const char*> args = {exe.c_str(), "--headless", "--scene", "4", "--data-dir", data.c_str(),
                                   "--script", file.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char* const*>(args.data()), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
      run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
      run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void Startup(benchmark::State& state, bool warm) {
  char base[] = "/tmp/ironshift-startup-XXXXXX";
  if (!mkdtemp(base)) return state.SkipWithError("cannot make a temporary directory");
  const fs::path root(base), data = root / "data", script = root / "first-frame.scn";
  std::ofstream(script) << "frames 1\n";
  if (warm && !RunGame(data, script).ok) return state.SkipWithError("the game did not run");
  std::vector<double> walls, cpus;
  for (auto _ : state) {
    if (!warm) fs::remove_all(data);
    const Run run = RunGame(data, script);
    if (!run.ok) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(run.wall);
    walls.push_back(run.wall);
    cpus.push_back(run.cpu);
  }
  fs::remove_all(root);
  if (walls.empty()) return;
  state.counters["wallMs"] = Median(walls) * 1e3;
  state.counters["cpuMs"] = Median(cpus) * 1e3;
}

BENCHMARK_CAPTURE(Startup, warm, true)->Name("Startup/GamePlay/warm")->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, cold, false)->Name("Startup/GamePlay/cold")->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ironshift
