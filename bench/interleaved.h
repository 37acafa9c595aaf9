#pragma once

// A measured piece of work against its floor, timed in turn so a busy machine
// slows both alike.

#include <algorithm>
#include <chrono>
#include <vector>

namespace ironshift {

struct Interleaved {
  double ratio = 0, measuredSeconds = 0, floorSeconds = 0;
};

// Medians over many rounds of a batch of `measured` against a batch of
// `floor` run back to back, so a busy machine slows both alike.
template <class F, class G>
Interleaved InterleavedRatio(F&& measured, G&& floor, int batch, int rounds) {
  auto time = [batch](auto& f) {
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() / batch;
  };
  std::vector<double> ratios, measuredTimes, floorTimes;
  for (int r = 0; r < rounds; ++r) {
    floorTimes.push_back(time(floor));
    measuredTimes.push_back(time(measured));
    ratios.push_back(measuredTimes.back() / floorTimes.back());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(ratios), median(measuredTimes), median(floorTimes)};
}

}  // namespace ironshift
