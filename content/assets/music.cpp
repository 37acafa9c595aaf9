/*
 * Composes the two music loops in code and returns them as interleaved stereo samples. Small
 * instrument functions draw single notes into a Canvas at a time in seconds, and each part of the
 * tune has its own canvas. GameplayMusic and MenuMusic walk through eight bars of chord, bass and
 * melody tables to place those notes, add echoes made from finished canvases, and pass everything
 * to MixStereo. Gameplay parts are drawn on several threads, menu parts on the caller's. The seed
 * reaches only noise-based drums, so the notes are the same for every seed.
 */
#include "content/assets/music.h"

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "content/assets/synth.h"

namespace ironshift {
namespace {

using namespace synth;
using Samples = std::vector<float>;

// ---- drums --------------------------------------------------------------------

void Kick(Canvas& c, float at, float gain) {
  // Oscillators, envelopes and filters carry state from sample to sample, so each drawn note needs
  // its own fresh set.
  Sine s;
  Decay body(7.0f), sweep(28.0f);
  c.Draw(at, 0.45f, [&](float t) {
    // The pitch drops towards 45 Hz as the sweep dies away, much sooner than the body does.
    const float hz = 45.0f + 115.0f * sweep.Next();
    // The ramp reaches full level after a third of a millisecond, which avoids a hard step at the
    // start.
    return s.Next(hz) * gain * body.Next() * std::min(1.0f, t * 3000.0f);
  });
  // Seeded from the start time, so kicks at different times get different noise without a seed
  // parameter.
  Noise n(static_cast<uint64_t>(at * 1000.0f) + 17u);
  Decay click(400.0f);
  c.Draw(at, 0.01f, [&](float t) { return n.Next() * gain * 0.3f * click.Next() * std::min(1.0f, t * 4000.0f); });
}

void Snare(Canvas& c, float at, float gain, uint64_t seed) {
  Sine s;
  Decay tone(22.0f), rattle(14.0f);
  Noise n(seed);
  Filter f;
  c.Draw(at, 0.28f, [&](float t) {
    // A 190 Hz tone for the drum's body and band-passed noise for the rattle, each with its own
    // decay.
    return gain * std::min(1.0f, t * 4000.0f) *
           (0.5f * s.Next(190.0f) * tone.Next() + 0.8f * f.Band(n.Next(), 3200.0f, 0.6f) * rattle.Next());
  });
}

void Hat(Canvas& c, float at, float gain, bool open, uint64_t seed) {
  Noise n(seed);
  Filter f;
  // An open hat decays more slowly and is drawn for 0.35 s instead of 0.08 s.
  Decay d(open ? 11.0f : 55.0f);
  c.Draw(at, open ? 0.35f : 0.08f,
         [&](float t) { return f.High(n.Next(), 7500.0f, 0.8f) * gain * d.Next() * std::min(1.0f, t * 4000.0f); });
}

void Shaker(Canvas& c, float at, float gain, uint64_t seed) {
  Noise n(seed);
  Filter f;
  c.Draw(at, 0.06f, [&](float t) { return f.Band(n.Next(), 6500.0f, 1.0f) * gain * Gate(t, 0.06f, 0.015f, 0.04f); });
}

void Crash(Canvas& c, float at, float gain, uint64_t seed) {
  Noise n(seed);
  Filter f;
  Decay d(2.2f);
  c.Draw(at, 1.8f, [&](float t) { return f.High(n.Next(), 5000.0f, 0.6f) * gain * d.Next() * std::min(1.0f, t * 2000.0f); });
}

// ---- instruments --------------------------------------------------------------

void Bass(Canvas& c, float at, float length, float note, float gain) {
  Saw saw;
  Sine sub;
  Filter f;
  Decay env(9.0f);
  const float hz = Midi(note);
  c.Draw(at, length, [&](float t) {
    // A saw for the edge and a sine at the same pitch for weight. The filter closes from its
    // brightest towards 220 Hz, so each note starts sharp and turns dull.
    const float x = 0.6f * saw.Next(hz) + 0.7f * sub.Next(hz);
    return f.Low(x, 220.0f + 1300.0f * env.Next(), 1.1f) * gain * Gate(t, length, 0.004f, 0.04f);
  });
}

// A soft round bass for the menu.
void SoftBass(Canvas& c, float at, float length, float note, float gain) {
  Sine a, b;
  const float hz = Midi(note);
  c.Draw(at, length, [&](float t) {
    return (a.Next(hz) + 0.25f * b.Next(hz * 2.0f)) * gain * Gate(t, length, 0.02f, 0.12f);
  });
}

void Pad(Canvas& c, float at, float length, const std::vector<float>& notes, float gain, float cutoff) {
  for (float note : notes) {
    // Every chord note has its own oscillators and filter, so a chord is the sum of separate
    // voices.
    Saw a, b;
    Filter f;
    const float hz = Midi(note);
    const float tail = 0.6f;
    // The note is drawn past its length by the tail, so one chord fades out while the next fades
    // in.
    c.Draw(at, length + tail, [&](float t) {
      // Two saws detuned by 0.35% either way: at 220 Hz they are about 1.5 Hz apart, which gives a
      // slow beating.
      const float x = a.Next(hz * 0.9965f) + b.Next(hz * 1.0035f);
      return f.Low(x, cutoff, 0.7f) * gain * Gate(t, length + tail, 0.25f, tail);
    });
  }
}

void Lead(Canvas& c, float at, float length, float note, float gain) {
  Square sq;
  Saw saw;
  Filter f;
  const float hz = Midi(note);
  c.Draw(at, length + 0.06f, [&](float t) {
    // Vibrato starts after 0.15 s and is full at 0.4 s, so short notes stay steadier. A one-eighth
    // note of the gameplay tune, drawn for about 0.28 s, gets to roughly half depth.
    const float depth = t > 0.15f ? std::min(1.0f, (t - 0.15f) * 4.0f) : 0.0f;
    // A third of a semitone of vibrato: 2^(x/12) is 1 + x × 0.0578 this close to 0.
    const float h = hz * (1.0f + 0.0578f * 0.3f * depth * Sine01(5.5f * t));
    const float x = 0.7f * sq.Next(h, 0.3f) + 0.3f * saw.Next(h);
    return f.Low(x, 3200.0f, 0.8f) * gain * Gate(t, length + 0.06f, 0.006f, 0.06f);
  });
}

void Pluck(Canvas& c, float at, float note, float gain) {
  Saw saw;
  Square sq;
  Filter f;
  Decay bright(12.0f), level(6.0f);
  const float hz = Midi(note);
  c.Draw(at, 0.45f, [&](float t) {
    // The square sounds an octave above the saw.
    const float x = 0.6f * saw.Next(hz) + 0.4f * sq.Next(hz * 2.0f, 0.5f);
    // The filter closes faster than the level falls, so the bright attack goes first and a duller
    // tone rings on.
    return f.Low(x, 300.0f + 3000.0f * bright.Next(), 0.9f) * gain * level.Next() * std::min(1.0f, t * 1500.0f);
  });
}

// A bell by frequency modulation: an inharmonic partner that fades first.
void Bell(Canvas& c, float at, float length, float note, float gain) {
  Sine carrier, modulator;
  Decay index(3.0f), level(2.0f);
  const float hz = Midi(note);
  c.Draw(at, length + 1.0f, [&](float t) {
    const float m = modulator.Next(hz * 3.5f) * 2.2f * index.Next();
    // The carrier's phase is stepped by hand so that the modulation can be added to it. Phases
    // count whole turns, hence the division of m by kTau.
    const float p = carrier.phase.Step(hz);
    return Sine01(p + m / kTau) * gain * level.Next() * std::min(1.0f, t * 300.0f);
  });
}

// ---- mixing -------------------------------------------------------------------

// Echoes of a whole loop, wrapping round its end.
Samples Echo(const Samples& dry, float delay, float feedback, int taps) {
  // Holds the echoes only; the dry part is mixed as a stem of its own, so the two can be panned
  // apart.
  Samples wet(dry.size(), 0.0f);
  const auto n = static_cast<long>(dry.size());
  const long d = Frames(delay);
  float g = 1.0f;
  for (int k = 1; k <= taps; ++k) {
    // The gain falls by the feedback factor with each tap: 0.3 gives 0.3, then 0.09.
    g *= feedback;
    // The remainder keeps the shift inside the loop, even for late taps. dry must not be empty, as
    // n is the divisor.
    const long shift = (static_cast<long>(k) * d) % n;
    for (long i = 0; i < n; ++i) {
      // Samples before the shift read from the loop's end, so the echo of the last notes is heard
      // at the start and the loop joins up.
      const long from = i >= shift ? i - shift : i - shift + n;
      wet[static_cast<std::size_t>(i)] += g * dry[static_cast<std::size_t>(from)];
    }
  }
  return wet;
}

// Only points at the samples, which must outlive the mix.
struct Stem {
  const Samples* samples;
  float left, right;
  // Seconds the right side lags, for width.
  float lag = 0.0f;
};

// Each stem must hold at least frames samples, and its lag must not be longer than the loop.
Samples MixStereo(std::initializer_list<Stem> stems, std::size_t frames) {
  Samples out(frames * 2, 0.0f);
  const auto n = static_cast<long>(frames);
  for (const Stem& s : stems) {
    const long lag = Frames(s.lag);
    const float* in = s.samples->data();
    for (long i = 0; i < n; ++i) {
      // The lag wraps like the echoes do, so the right side has no gap at the loop's start.
      const long from = i >= lag ? i - lag : i - lag + n;
      out[static_cast<std::size_t>(2 * i)] += in[i] * s.left;
      out[static_cast<std::size_t>(2 * i + 1)] += in[from] * s.right;
    }
  }
  SoftClip(out, 1.3f);
  // Comes last, so the clipper does not change the level set here.
  Normalize(out, 0.8f);
  return out;
}

// Independent stems drawn at once, each on its own thread and in its own
// order, so every stem's samples are the ones one thread would make.
void InParallel(std::initializer_list<std::function<void()>> parts) {
  // The first part runs on the calling thread, so there must be at least one. All others are
  // joined before returning, which keeps the callers' by-reference captures valid.
  std::vector<std::thread> others;
  for (auto p = parts.begin() + 1; p < parts.end(); ++p) others.emplace_back(*p);
  (*parts.begin())();
  for (std::thread& t : others) t.join();
}

struct Note {
  int bar;
  float at;      // in eighths from the bar's start
  float length;  // in eighths
  float note;
};

}  // namespace

std::vector<float> GameplayMusic(uint64_t seed) {
  // At 128 beats a minute a beat is 0.46875 s, a bar 1.875 s and the eight bars 15 s.
  const float beat = 60.0f / 128.0f, eighth = beat / 2.0f, bar = beat * 4.0f;
  const int bars = 8;
  const float length = bar * bars;
  Canvas drums(length, true), hats(length, true), bass(length, true), pad(length, true), arp(length, true),
      lead(length, true);

  // One root per bar, in semitone numbers; each must fit the chord of the same bar below.
  const float roots[bars] = {45, 41, 48, 43, 45, 41, 43, 40};
  const std::vector<std::vector<float>> chords = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62},
                                                  {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {56, 59, 64}};
  // Semitones above the bar's root: 12 is the octave and 7 the fifth.
  const float bassLine[8] = {0, 0, 12, 0, 0, 12, 0, 7};
  // Indices into the bar's chord, so they must stay below its three notes.
  const int arpLine[8] = {0, 1, 2, 1, 0, 1, 2, 1};
  auto barStart = [&](int b) { return bar * static_cast<float>(b); };
  // Bars are 101 apart and the offsets added below reach at most 40, so no two bars share a noise
  // seed.
  auto barSeed = [&](int b) { return seed + static_cast<uint64_t>(b) * 101u; };
  const Note melody[] = {
      {0, 0, 1, 76}, {0, 1, 1, 76}, {0, 2, 1, 74}, {0, 3, 1, 72}, {0, 4, 2, 74}, {0, 6, 2, 76},
      {1, 0, 2, 72}, {1, 2, 2, 69}, {1, 4, 1, 72}, {1, 5, 1, 74}, {1, 6, 2, 72},
      {2, 0, 1, 76}, {2, 1, 1, 76}, {2, 2, 2, 79}, {2, 4, 1, 76}, {2, 5, 1, 74}, {2, 6, 2, 72},
      {3, 0, 3, 74}, {3, 3, 1, 71}, {3, 4, 4, 67},
      {4, 0, 1, 76}, {4, 1, 1, 76}, {4, 2, 1, 74}, {4, 3, 1, 72}, {4, 4, 2, 74}, {4, 6, 2, 76},
      {5, 0, 2, 77}, {5, 2, 1, 76}, {5, 3, 1, 74}, {5, 4, 2, 72}, {5, 6, 2, 69},
      {6, 0, 2, 71}, {6, 2, 2, 74}, {6, 4, 2, 79}, {6, 6, 1, 77}, {6, 7, 1, 76},
      {7, 0, 4, 76}, {7, 4, 2, 68}, {7, 6, 2, 71},
  };
  // Each is written by one part and read only after InParallel has joined.
  Samples leadEcho, arpEcho;

  // Every part draws only into canvases that no other part touches, so none of them needs a lock.
  InParallel({
      [&] {
        for (int b = 0; b < bars; ++b) {
          const float t0 = barStart(b);
          const uint64_t s = barSeed(b);
          // Kick on one and three, pushed on the off-beat every other bar; snare on two and four.
          for (int e : {0, 4}) Kick(drums, t0 + eighth * static_cast<float>(e), 0.9f);
          if (b % 2 == 1) Kick(drums, t0 + eighth * 3, 0.6f);
          if (b == 3 || b == 7) Kick(drums, t0 + eighth * 6.5f, 0.5f);
          for (int e : {2, 6}) Snare(drums, t0 + eighth * static_cast<float>(e), 0.55f, s + static_cast<uint64_t>(e));
          // The last bar ends in a roll of four snares half an eighth apart, rising in gain from
          // 0.25 to 0.49, to lead back into the first.
          if (b == 7)
            for (int k = 0; k < 4; ++k)
              Snare(drums, t0 + eighth * 6 + eighth * 0.5f * static_cast<float>(k),
                    0.25f + 0.08f * static_cast<float>(k), s + 30u + static_cast<uint64_t>(k));
        }
      },
      [&] {
        for (int b = 0; b < bars; ++b) {
          const float t0 = barStart(b);
          const uint64_t s = barSeed(b);
          // Hats on the beat are louder than those between, and the bar's last one is open.
          for (int e = 0; e < 8; ++e)
            Hat(hats, t0 + eighth * static_cast<float>(e), e % 2 ? 0.18f : 0.28f, e == 7,
                s + 10u + static_cast<uint64_t>(e));
          if (b == 0) Crash(hats, t0, 0.25f, s + 40u);
        }
      },
      [&] {
        for (int b = 0; b < bars; ++b)
          for (int e = 0; e < 8; ++e)
            Bass(bass, barStart(b) + eighth * static_cast<float>(e), eighth * 0.85f, roots[b] + bassLine[e], 0.5f);
      },
      [&] {
        for (int b = 0; b < bars; ++b) Pad(pad, barStart(b), bar, chords[static_cast<std::size_t>(b)], 0.07f, 1300.0f);
      },
      [&] {
        for (int b = 0; b < bars; ++b) {
          std::vector<float> tones(chords[static_cast<std::size_t>(b)]);
          for (int e = 0; e < 8; ++e)
            Pluck(arp, barStart(b) + eighth * static_cast<float>(e), tones[static_cast<std::size_t>(arpLine[e])] + 12.0f,
                  0.16f);
        }
        // Made in the same part as the arpeggio, since it needs the finished samples.
        arpEcho = Echo(arp.samples, beat * 0.75f, 0.3f, 2);
      },
      [&] {
        // Bar and eighths turn into seconds: {3, 3, 1, 71} starts at 3 × 1.875 + 3 × 0.234 = 6.33
        // s. The factor 0.92 shortens each note a little to part it from the next.
        for (const Note& n : melody)
          Lead(lead, bar * static_cast<float>(n.bar) + eighth * n.at, eighth * n.length * 0.92f, n.note, 0.2f);
        leadEcho = Echo(lead.samples, eighth * 1.5f, 0.35f, 3);
      },
  });

  // Dry lead and its echo lean to opposite sides, as do the arpeggio and its echo, which spreads
  // them across the stereo field.
  return MixStereo({{&drums.samples, 1.0f, 1.0f},
                    {&hats.samples, 0.8f, 1.0f, 0.004f},
                    {&bass.samples, 1.0f, 1.0f},
                    {&pad.samples, 1.0f, 1.0f, 0.012f},
                    {&arp.samples, 0.6f, 1.0f},
                    {&arpEcho, 1.0f, 0.5f},
                    {&lead.samples, 1.0f, 0.85f},
                    {&leadEcho, 0.4f, 0.9f}},
                   drums.samples.size());
}

std::vector<float> MenuMusic(uint64_t seed) {
  // At 96 beats a minute a bar lasts 2.5 s and the loop 20 s.
  const float beat = 60.0f / 96.0f, eighth = beat / 2.0f, bar = beat * 4.0f;
  const int bars = 8;
  const float length = bar * bars;
  Canvas drums(length, true), bass(length, true), pad(length, true), arp(length, true), bell(length, true);

  const float roots[bars] = {48, 45, 41, 43, 48, 40, 41, 43};
  const std::vector<std::vector<float>> chords = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {55, 59, 62},
                                                  {60, 64, 67}, {55, 59, 64}, {57, 60, 65}, {55, 59, 62}};
  const int arpLine[8] = {0, 1, 2, 3, 2, 1, 0, 1};
  for (int b = 0; b < bars; ++b) {
    const float t0 = bar * static_cast<float>(b);
    // Bars are 97 apart and the offsets go up to 35, so seeds do not meet across bars.
    const uint64_t s = seed + static_cast<uint64_t>(b) * 97u;
    Kick(drums, t0, 0.5f);
    Kick(drums, t0 + beat * 2, 0.4f);
    for (int k : {1, 3}) Hat(drums, t0 + beat * static_cast<float>(k), 0.12f, false, s + static_cast<uint64_t>(k));
    for (int k = 0; k < 16; ++k)
      Shaker(drums, t0 + beat * 0.25f * static_cast<float>(k), k % 4 == 2 ? 0.09f : 0.05f, s + 20u + static_cast<uint64_t>(k));

    // The root an octave down for the first three beats, then the fifth above it: for 48 that is
    // 36, 36 and 43.
    SoftBass(bass, t0, beat * 1.9f, roots[b] - 12.0f, 0.45f);
    SoftBass(bass, t0 + beat * 2, beat * 0.95f, roots[b] - 12.0f, 0.4f);
    SoftBass(bass, t0 + beat * 3, beat * 0.95f, roots[b] - 5.0f, 0.35f);
    Pad(pad, t0, bar, chords[static_cast<std::size_t>(b)], 0.06f, 1000.0f);
    std::vector<float> tones(chords[static_cast<std::size_t>(b)]);
    // The pattern uses index 3, so the three-note chord gains its lowest note an octave higher.
    tones.push_back(tones[0] + 12.0f);
    for (int e = 0; e < 8; ++e)
      Pluck(arp, t0 + eighth * static_cast<float>(e), tones[static_cast<std::size_t>(arpLine[e])] + 12.0f, 0.12f);
  }

  const Note melody[] = {
      {0, 0, 4, 76}, {0, 4, 2, 79}, {0, 6, 2, 76},
      {1, 0, 2, 74}, {1, 2, 2, 72}, {1, 4, 4, 69},
      {2, 0, 3, 72}, {2, 3, 1, 74}, {2, 4, 2, 76}, {2, 6, 2, 77},
      {3, 0, 6, 74},
      {4, 0, 4, 76}, {4, 4, 2, 79}, {4, 6, 2, 84},
      {5, 0, 4, 83}, {5, 4, 2, 79}, {5, 6, 2, 76},
      {6, 0, 3, 81}, {6, 3, 1, 79}, {6, 4, 2, 77}, {6, 6, 2, 76},
      {7, 0, 4, 74}, {7, 4, 4, 67},
  };
  for (const Note& n : melody) Bell(bell, bar * static_cast<float>(n.bar) + eighth * n.at, eighth * n.length, n.note, 0.22f);
  // Echoes are taken only after all bells and plucks are drawn, as they copy the canvas as it
  // stands.
  const Samples bellEcho = Echo(bell.samples, beat * 0.75f, 0.35f, 3);
  const Samples arpEcho = Echo(arp.samples, beat * 0.5f, 0.3f, 2);

  return MixStereo({{&drums.samples, 1.0f, 1.0f},
                    {&bass.samples, 1.0f, 1.0f},
                    {&pad.samples, 1.0f, 1.0f, 0.015f},
                    {&arp.samples, 1.0f, 0.6f},
                    {&arpEcho, 0.5f, 1.0f},
                    {&bell.samples, 0.9f, 1.0f},
                    {&bellEcho, 1.0f, 0.5f}},
                   drums.samples.size());
}

}  // namespace ironshift
