/*
 * Produces random numbers from one shared 128-bit state. Integers, floats, vectors and rotations
 * all draw from NextUInt, so the number and order of calls decide what each caller gets, and
 * InitState restarts the sequence.
 */
#include "engine/core/random.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace ironshift {
namespace {
// xoshiro128** seeded through splitmix64: small, fast and good enough for play.
struct State {
  uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
};
State& Rng() {
  static State state;
  return state;
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(uint64_t seed) {
  State& st = Rng();
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  st.s[0] = static_cast<uint32_t>(a);
  st.s[1] = static_cast<uint32_t>(a >> 32);
  st.s[2] = static_cast<uint32_t>(b);
  st.s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero, because a step only shifts, rotates and xors it.
  if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
}

uint32_t Random::NextUInt() {
  uint32_t* s = Rng().s;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widen before subtracting: the span of two ints can exceed int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  // Two draws form one 64-bit value, which keeps the bias of the remainder tiny. Range(-2, 3) has
  // a span of 5, so a remainder of 4 gives 2, the largest result.
  uint64_t r = ((static_cast<uint64_t>(NextUInt()) << 32) | NextUInt()) % span;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

// As floats, both the divisor and the largest draws round to 2^32, which is how exactly 1 can come
// out.
float Random::value() { return static_cast<float>(NextUInt()) / 4294967295.0f; }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

Vector2 Random::insideUnitCircle() {
  while (true) {
    Vector2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Rejecting the corners of the square keeps the points uniform; about 79% of tries pass.
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector3 Random::insideUnitSphere() {
  while (true) {
    Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector3 Random::onUnitSphere() {
  while (true) {
    Vector3 v = insideUnitSphere();
    // Very short vectors are drawn again, since a zero one has no direction to normalise.
    if (v.sqrMagnitude() > 1e-6f) return v.normalized();
  }
}

Quaternion Random::rotation() {
  // Uniform over rotations (Shoemake).
  float u1 = value(), u2 = value() * 2.0f * Mathf::PI, u3 = value() * 2.0f * Mathf::PI;
  float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).normalized();
}

}  // namespace ironshift
