/*
 * Turns integer keys and lattice points into repeatable pseudo-random values by hashing, then
 * blends the values at a cell's four corners into smooth noise and sums octaves of it. Nothing is
 * kept between calls, so coordinates and seed alone decide a result.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace ironshift {

// Deterministic hashing and noise for procedural assets: the same inputs give
// the same values on every machine.
inline uint64_t Mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

inline float Hash01(uint64_t key, uint64_t seed) {
  // Keeping the hash's top 24 bits lets a float hold the value exactly, so the result can be 0 but
  // stays below 1.
  return static_cast<float>(Mix64(key ^ Mix64(seed)) >> 40) / static_cast<float>(1ull << 24);
}

inline float LatticeValue(int x, int y, uint64_t seed) {
  // Going through uint32_t stops a negative y from sign-extending over the half that holds x.
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  return Hash01(key, seed);
}

// Smooth value noise in 0..1.
inline float ValueNoise(float x, float y, uint64_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = LatticeValue(ix, iy, seed), b = LatticeValue(ix + 1, iy, seed);
  const float c = LatticeValue(ix, iy + 1, seed), d = LatticeValue(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves of value noise, 0..1.
inline float Fbm(float x, float y, uint64_t seed, int octaves) {
  // Needs at least one octave, since norm would otherwise be zero.
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + static_cast<uint64_t>(i)) * amp;
    norm += amp;
    x *= 2.0f;
    y *= 2.0f;
    amp *= 0.5f;
  }
  return sum / norm;
}

}  // namespace ironshift
