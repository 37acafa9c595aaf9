#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/storage/settings_store.h"

namespace {

namespace fs = std::filesystem;
using ironshift::SettingsStore;

// What the saved-progress record does on every property change: rewrite its
// six keys and commit. Values change every round so each save has work to do.
void SaveSixKeys(benchmark::State& state) {
  std::string directory = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
  if (!mkdtemp(directory.data())) {
    state.SkipWithError("cannot make a temporary directory");
    return;
  }
  ironshift::Log::SetEchoToStderr(false);
  if (!SettingsStore::Open(directory)) {
    state.SkipWithError("cannot open the settings store");
    return;
  }
  int32_t round = 0;
  for (auto _ : state) {
    ++round;
    SettingsStore::SetInt("level", round);
    SettingsStore::SetInt("level2", round);
    SettingsStore::SetInt("coins", round * 10);
    SettingsStore::SetInt("rateUs", round & 1);
    SettingsStore::SetInt("israte", round & 1);
    SettingsStore::SetInt("score", round);
    SettingsStore::Save();
  }
  SettingsStore::Close();
  ironshift::Log::SetEchoToStderr(true);
  std::error_code error;
  fs::remove_all(directory, error);
}

}  // namespace

BENCHMARK(SaveSixKeys)->Name("Store/SaveSixKeys");
