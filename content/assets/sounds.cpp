#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "content/assets/asset_library.h"
#include "content/assets/noise.h"

namespace ironshift {
namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

std::vector<float> Silence(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f); }

float Noise(std::size_t i, uint64_t seed) { return Hash01(i, seed) * 2.0f - 1.0f; }

// A tone added at start for length seconds with a quick attack and an exponential decay.
void AddTone(std::vector<float>& out, float start, float length, float freq, float gain, float decay,
             float harmonics = 0.0f) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float env = std::min(1.0f, t * 400.0f) * std::exp(-t * decay) * std::min(1.0f, (length - t) * 80.0f);
    const float s = std::sin(kTau * freq * t) + harmonics * 0.5f * std::sin(kTau * freq * 2 * t) +
                    harmonics * 0.25f * std::sin(kTau * freq * 3 * t);
    out[first + i] += s * env * gain;
  }
}

// Noise through a one-pole low-pass whose cutoff moves over time.
void AddNoise(std::vector<float>& out, float start, float length, float gain, float decay, uint64_t seed,
              const std::function<float(float)>& cutoff) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  float y = 0;
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float a = 1.0f - std::exp(-kTau * cutoff(t) / kRate);
    y += a * (Noise(i, seed) - y);
    const float env = std::min(1.0f, t * 300.0f) * std::exp(-t * decay) * std::min(1.0f, (length - t) * 60.0f);
    out[first + i] += y * env * gain;
  }
}

float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// Four bars of 120 beats a minute: bass, chords, and a hat, ending where it starts.
std::vector<float> Music(uint64_t seed, const int (&roots)[4], bool busy, float gain) {
  const float beat = 0.5f;
  std::vector<float> out = Silence(beat * 16);
  for (int bar = 0; bar < 4; ++bar) {
    const int root = roots[bar];
    const float t0 = static_cast<float>(bar) * beat * 4;
    for (int b = 0; b < 4; ++b) AddTone(out, t0 + static_cast<float>(b) * beat, beat * 0.9f, Midi(root - 12), 0.32f, 3.0f, 0.6f);
    for (int note : {root, root + 4, root + 7})
      AddTone(out, t0, beat * 4 * 0.98f, Midi(note + 12), 0.09f, 0.6f, 0.3f);
    if (busy) {
      for (int e = 0; e < 8; ++e)
        AddNoise(out, t0 + static_cast<float>(e) * beat / 2, 0.06f, e % 2 ? 0.10f : 0.16f, 50.0f,
                 seed + static_cast<uint64_t>(bar * 8 + e), [](float) { return 9000.0f; });
      for (int k = 0; k < 2; ++k)
        AddTone(out, t0 + static_cast<float>(k) * beat * 2, 0.25f, 55.0f, 0.5f, 14.0f);
      const int melody[4] = {7, 12, 9, 4};
      AddTone(out, t0 + beat * 2.5f, beat * 1.4f, Midi(root + 12 + melody[(bar + static_cast<int>(seed % 3)) % 4]),
              0.12f, 2.0f, 0.4f);
    }
  }
  for (float& s : out) s *= gain;
  return out;
}

void Normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

}  // namespace

std::shared_ptr<AudioClip> MakeSound(std::string_view name, uint64_t seed) {
  std::vector<float> s;
  if (name == "click") {
    s = Silence(0.05f);
    AddTone(s, 0, 0.05f, 1800.0f, 0.5f, 90.0f);
    AddNoise(s, 0, 0.02f, 0.4f, 150.0f, seed, [](float) { return 6000.0f; });
    Normalize(s, 0.6f);
  } else if (name == "ding") {
    s = Silence(0.9f);
    AddTone(s, 0, 0.9f, 1318.5f, 0.6f, 5.0f, 0.5f);
    AddTone(s, 0, 0.9f, 1975.5f, 0.25f, 7.0f);
    Normalize(s, 0.6f);
  } else if (name == "coin") {
    s = Silence(0.45f);
    AddTone(s, 0, 0.09f, 987.8f, 0.5f, 10.0f);
    AddTone(s, 0.08f, 0.37f, 1318.5f, 0.5f, 8.0f, 0.3f);
    Normalize(s, 0.55f);
  } else if (name == "blast") {
    s = Silence(1.6f);
    AddNoise(s, 0, 1.6f, 1.0f, 2.6f, seed, [](float t) { return 2400.0f * std::exp(-t * 3.0f) + 120.0f; });
    AddTone(s, 0, 0.8f, 48.0f, 0.8f, 4.0f);
    Normalize(s, 0.9f);
  } else if (name == "shot") {
    s = Silence(0.25f);
    AddNoise(s, 0, 0.25f, 1.0f, 22.0f, seed, [](float t) { return 5000.0f * std::exp(-t * 12.0f) + 300.0f; });
    AddTone(s, 0, 0.08f, 140.0f, 0.5f, 30.0f);
    Normalize(s, 0.8f);
  } else if (name == "engine_loop") {
    // 2 s holds whole cycles of every partial, so the loop has no seam.
    s = Silence(2.0f);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      const float wobble = 1.0f + 0.15f * std::sin(kTau * 3.0f * t);
      float v = 0;
      for (int h = 1; h <= 6; ++h) v += std::sin(kTau * 55.0f * static_cast<float>(h) * t) / static_cast<float>(h);
      s[i] = v * wobble * 0.25f + 0.08f * std::sin(kTau * 27.5f * t);
    }
    Normalize(s, 0.5f);
  } else if (name == "footstep") {
    s = Silence(0.16f);
    AddNoise(s, 0, 0.16f, 1.0f, 35.0f, seed, [](float) { return 900.0f; });
    AddTone(s, 0, 0.1f, 90.0f, 0.6f, 40.0f);
    Normalize(s, 0.5f);
  } else if (name == "splash") {
    s = Silence(0.8f);
    AddNoise(s, 0, 0.8f, 1.0f, 5.0f, seed, [](float t) { return 3000.0f + 3000.0f * std::sin(t * 9.0f); });
    Normalize(s, 0.6f);
  } else if (name == "whoosh") {
    s = Silence(0.6f);
    AddNoise(s, 0, 0.6f, 1.0f, 1.0f, seed, [](float t) { return 400.0f + 5000.0f * std::sin(t / 0.6f * 3.14159f); });
    for (std::size_t i = 0; i < s.size(); ++i) s[i] *= std::sin(static_cast<float>(i) / static_cast<float>(s.size()) * 3.14159f);
    Normalize(s, 0.5f);
  } else if (name == "level_complete") {
    s = Silence(2.2f);
    const int notes[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i) AddTone(s, 0.14f * static_cast<float>(i), 0.5f, Midi(notes[i]), 0.4f, 4.0f, 0.5f);
    for (int n : {72, 76, 79}) AddTone(s, 0.6f, 1.6f, Midi(n), 0.25f, 1.8f, 0.4f);
    Normalize(s, 0.7f);
  } else if (name == "level_failed") {
    s = Silence(1.9f);
    const int notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) AddTone(s, 0.3f * static_cast<float>(i), 0.6f, Midi(notes[i]), 0.4f, 3.0f, 0.6f);
    AddTone(s, 0.9f, 1.0f, Midi(55), 0.4f, 2.0f, 0.8f);
    Normalize(s, 0.65f);
  } else if (name == "music_gameplay") {
    const int roots[4] = {57, 53, 60, 55};
    s = Music(seed, roots, true, 1.0f);
    Normalize(s, 0.45f);
  } else if (name == "music_menu") {
    const int roots[4] = {60, 57, 53, 55};
    s = Music(seed, roots, false, 1.0f);
    Normalize(s, 0.4f);
  } else {
    return nullptr;
  }
  return AudioClip::Create(std::string(name), 1, kRate, std::move(s));
}

}  // namespace ironshift
