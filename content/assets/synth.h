#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/assets/noise.h"

namespace ironshift::synth {

// The small synthesiser the sound library and the music are made with: a
// buffer of mono samples, oscillators, filters and envelopes that run per
// sample with their own state, all deterministic for a seed.

inline constexpr int kRate = 44100;
inline constexpr float kDt = 1.0f / static_cast<float>(kRate);
inline constexpr float kTau = 6.2831853f;
inline constexpr float kPi = 3.14159265f;

inline int Frames(float seconds) { return static_cast<int>(std::lround(static_cast<double>(seconds) * kRate)); }
inline float Midi(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

inline float Lerp(float a, float b, float s) { return a + (b - a) * s; }

// A sine from a table: cheap enough to run many voices in a debug build.
inline float Sine01(float phase) {
  static const std::array<float, 4097> table = [] {
    std::array<float, 4097> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::sin(kTau * static_cast<float>(i) / 4096.0f);
    return t;
  }();
  const float p = (phase - std::floor(phase)) * 4096.0f;
  const auto i = static_cast<std::size_t>(p);
  const float f = p - static_cast<float>(i);
  return Lerp(table[i], table[i + 1], f);
}

// Deterministic white noise in -1..1.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(Mix64(seed) | 1u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<float>(state_ >> 40) / static_cast<float>(1ull << 23) - 1.0f;
  }
  // Uniform in lo..hi.
  float Range(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

 private:
  uint64_t state_;
};

// A phase that runs 0..1 at a frequency that may change every sample.
struct Phase {
  float p = 0.0f;
  float Step(float hz) {
    const float now = p;
    p += hz * kDt;
    p -= std::floor(p);
    return now;
  }
};

// Band-limited steps (poly-BLEP), so saws and squares do not alias harshly.
inline float Blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

struct Saw {
  Phase phase;
  float Next(float hz) {
    const float p = phase.Step(hz);
    return 2.0f * p - 1.0f - Blep(p, std::min(0.5f, hz * kDt));
  }
};

struct Square {
  Phase phase;
  float Next(float hz, float width = 0.5f) {
    const float p = phase.Step(hz);
    const float dt = std::min(0.5f, hz * kDt);
    float q = p - width;
    q -= std::floor(q);
    return (p < width ? 1.0f : -1.0f) + Blep(p, dt) - Blep(q, dt);
  }
};

struct Sine {
  Phase phase;
  float Next(float hz) { return Sine01(phase.Step(hz)); }
};

// tan(x) for 0 <= x < 1.45 by a rational fit, near enough for a filter's
// tuning and far cheaper than the library's for cutoffs that sweep.
inline float Tan(float x) {
  const float x2 = x * x;
  return x * (135135.0f - 17325.0f * x2 + 378.0f * x2 * x2) /
         (135135.0f - 62370.0f * x2 + 3150.0f * x2 * x2 - 28.0f * x2 * x2 * x2);
}

// A state-variable filter (topology-preserving form: stable under sweeps).
struct Filter {
  float ic1 = 0.0f, ic2 = 0.0f;
  float low = 0.0f, band = 0.0f, high = 0.0f;
  float lastCutoff = -1.0f, lastQ = -1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
  void Run(float x, float cutoff, float q = 0.707f) {
    if (cutoff != lastCutoff || q != lastQ) {
      const float fc = std::clamp(cutoff, 10.0f, kRate * 0.45f);
      const float g = Tan(kPi * fc / kRate);
      k = 1.0f / std::max(q, 0.05f);
      a1 = 1.0f / (1.0f + g * (g + k));
      a2 = g * a1;
      a3 = g * a2;
      lastCutoff = cutoff;
      lastQ = q;
    }
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
  float Low(float x, float cutoff, float q = 0.707f) { return Run(x, cutoff, q), low; }
  float Band(float x, float cutoff, float q = 0.707f) { return Run(x, cutoff, q), band; }
  float High(float x, float cutoff, float q = 0.707f) { return Run(x, cutoff, q), high; }
};

// An exponential fall by `rate` per second, run by multiplication.
struct Decay {
  float v = 1.0f;
  float k = 1.0f;
  explicit Decay(float rate) : k(std::exp(-rate * kDt)) {}
  float Next() {
    const float now = v;
    v *= k;
    return now;
  }
};

// Rise over attack seconds, hold, fall over release seconds before the end.
inline float Gate(float t, float length, float attack, float release) {
  const float in = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
  const float out = release > 0.0f ? std::clamp((length - t) / release, 0.0f, 1.0f) : 1.0f;
  return in * out;
}

// Samples written by start time; with wrap set, what runs past the end comes
// in again at the start (a loop's tails), otherwise it is cut.
class Canvas {
 public:
  Canvas(float seconds, bool wrap) : samples(static_cast<std::size_t>(Frames(seconds)), 0.0f), wrap_(wrap) {}
  std::vector<float> samples;

  // f(t) for each sample from start for length seconds, t from 0.
  bool wraps() const { return wrap_; }

  template <class F>
  void Draw(float start, float length, F&& f) {
    const int first = Frames(start);
    const int n = Frames(length);
    const int size = static_cast<int>(samples.size());
    if (size == 0) return;
    int at = wrap_ ? ((first % size) + size) % size : first;
    float* out = samples.data();
    for (int i = 0; i < n; ++i, ++at) {
      if (at >= size) {
        if (!wrap_) break;
        at -= size;
      }
      if (at >= 0) out[at] += f(static_cast<float>(i) * kDt);
    }
  }

 private:
  bool wrap_;
};

// Scales to the given peak; silence stays silent.
inline void Normalize(std::vector<float>& s, float peak) {
  float most = 0.0f;
  for (float v : s) most = std::max(most, std::fabs(v));
  if (most > 0.0f)
    for (float& v : s) v *= peak / most;
}

// A gentle limiter: loud peaks round off instead of clipping.
inline void SoftClip(std::vector<float>& s, float drive) {
  const float norm = 1.0f / std::tanh(drive);
  for (float& v : s) v = std::tanh(v * drive) * norm;
}

// Folds the last `fade` samples over the first ones so that the end of a
// rendered stretch runs into its start without a click; the result is
// `length` samples long.
inline void FoldLoop(std::vector<float>& s, std::size_t length) {
  if (s.size() <= length) return;
  const std::size_t fade = s.size() - length;
  for (std::size_t i = 0; i < fade; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(fade);
    const float in = std::sin(w * kPi * 0.5f), out = std::cos(w * kPi * 0.5f);
    s[i] = s[i] * in + s[length + i] * out;
  }
  s.resize(length);
}

}  // namespace ironshift::synth
