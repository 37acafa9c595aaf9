/*
 * Synthesises the game's sound effects from code. The recipes here layer voices on a Canvas, then
 * hand it to Done for a one-shot or Looped for a seamless loop, which set the final peak and move
 * the samples out. Most voices are built from Hiss, filtered noise, and Tone, a gliding sine,
 * whose callbacks receive the time since the voice's own start. Recipes maps each name to a
 * channel count and a function; MakeSound finds the row and leaves the rendering to a background
 * job, so a recipe should depend on nothing but its seed.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "content/assets/asset_library.h"
#include "content/assets/music.h"
#include "content/assets/synth.h"

namespace ironshift {
namespace {

using namespace synth;
using Samples = std::vector<float>;

// ---- voices shared by the recipes ----------------------------------------------

float Fall(float t, float rate) { return std::exp(-t * rate); }

// Noise through a filter whose cutoff (or centre) and level follow the time.
enum class Pass { Low, Band, High };
template <class Cutoff, class Level>
void Hiss(Canvas& c, float start, float length, uint64_t seed, Pass pass, float q, Cutoff cutoff, Level level) {
  // The noise source and filter live outside the per-sample callback because both carry state from
  // one sample to the next; rebuilding them inside it would restart the noise on each sample.
  Noise n(seed);
  Filter f;
  c.Draw(start, length, [&](float t) {
    f.Run(n.Next(), cutoff(t), q);
    const float v = pass == Pass::Low ? f.low : pass == Pass::Band ? f.band : f.high;
    return v * level(t);
  });
}

// A sine whose pitch and level follow the time.
template <class Hz, class Level>
void Tone(Canvas& c, float start, float length, Hz hz, Level level) {
  // The oscillator keeps its phase between samples, so a changing pitch bends smoothly. Computing
  // sin(hz * t) directly would give the wrong pitch during a glide.
  Sine s;
  c.Draw(start, length, [&](float t) { return s.Next(hz(t)) * level(t); });
}

// Struck metal: inharmonic partials, each fading at its own rate.
struct Partial {
  // The ratio multiplies the strike's base pitch, and decay is the rate given to Fall: a level
  // drops to about 37% after 1/decay seconds, so 4 rings for a quarter of a second and 60 for a
  // sixtieth.
  float ratio, level, decay;
};
// Partials are drawn one on top of another. The ramp t * 2000 reaches full level after half a
// millisecond, short enough to sound struck but without a jump from silence. The length cuts the
// ringing off, so a slow decay needs more than the default 0.6 s.
void Metal(Canvas& c, float start, float base, float gain, std::initializer_list<Partial> partials, float length = 0.6f) {
  for (const Partial& p : partials)
    Tone(c, start, length, [&](float) { return base * p.ratio; },
         [&](float t) { return gain * p.level * Fall(t, p.decay) * std::min(1.0f, t * 2000.0f); });
}

// A low blow: a falling sine and a short burst of dark noise.
void Thump(Canvas& c, float start, uint64_t seed, float gain, float fromHz, float toHz, float rate,
           float noiseCutoff = 500.0f) {
  // The pitch starts at fromHz and sinks towards toHz a little more slowly than the level fades.
  // For 120 to 60 Hz at rate 12 it is near 83 Hz after 0.1 s. The noise below fades faster than
  // both, leaving the tone as the tail.
  Tone(c, start, 0.4f, [&](float t) { return toHz + (fromHz - toHz) * Fall(t, rate * 0.8f); },
       [&](float t) { return gain * Fall(t, rate) * std::min(1.0f, t * 800.0f); });
  Hiss(c, start, 0.3f, seed, Pass::Low, 0.7f, [&](float) { return noiseCutoff; },
       [&](float t) { return gain * 1.4f * Fall(t, rate * 1.2f); });
}

// A dry tick of noise, a few milliseconds long.
void Tick(Canvas& c, float start, uint64_t seed, float gain, float cutoff = 4000.0f, float rate = 250.0f) {
  // The attack takes a quarter of a millisecond, and at the default rate the noise has fallen
  // below a thousandth of its level by the time its 30 ms run out.
  Hiss(c, start, 0.03f, seed, Pass::High, 0.7f, [&](float) { return cutoff; },
       [&](float t) { return gain * Fall(t, rate) * std::min(1.0f, t * 4000.0f); });
}

// Short falling-then-rising whistles of water.
void Bubbles(Canvas& c, float from, float to, int count, uint64_t seed, float gain) {
  Noise r(seed);
  for (int i = 0; i < count; ++i) {
    // The draws come from one random stream, so adding or reordering one changes the bubbles after
    // it for the same seed.
    const float at = r.Range(from, to), f0 = r.Range(380.0f, 1400.0f), len = r.Range(0.025f, 0.06f);
    const float level = gain * r.Range(0.3f, 1.0f);
    // The pitch climbs from f0 to 2.6 times f0 over the bubble, for instance 500 to 1300 Hz. The
    // half-sine level starts and ends at zero, so even a 25 ms bubble has no click.
    Tone(c, at, len, [&](float t) { return f0 * (1.0f + 1.6f * t / len); },
         [&](float t) { return level * std::sin(kPi * t / len); });
  }
}

// Sparse pops of bright noise: fire, debris, sparks.
void Crackle(Canvas& c, float from, float to, int count, uint64_t seed, float gain, float cutoff = 3000.0f) {
  Noise r(seed);
  for (int i = 0; i < count; ++i) {
    // Squaring the random level makes quiet pops common and loud ones rare: a draw of 0.5 gives a
    // quarter of the gain and 0.1 only a hundredth.
    const float at = r.Range(from, to), level = gain * std::pow(r.Range(0.1f, 1.0f), 2.0f);
    // Each pop has its own noise seed, since a shared one would repeat the same grain at different
    // levels. The added 1 keeps the first pop off the seed that placed them.
    Tick(c, at, seed + 7u * static_cast<uint64_t>(i) + 1u, level, cutoff * r.Range(0.6f, 1.6f), r.Range(150.0f, 500.0f));
  }
}

// A swept band of noise that swells and fades: swings, wings, whooshes.
void Swoosh(Canvas& c, float start, float length, uint64_t seed, float lowHz, float highHz, float gain, float q = 1.2f) {
  // Centre frequency and level both peak halfway. The centre returns to lowHz at the end, so a
  // sweep of 500 to 4000 Hz over 0.35 s is at its brightest and loudest at 0.175 s.
  Hiss(c, start, length, seed, Pass::Band, q,
       [&](float t) { return lowHz + (highHz - lowHz) * std::sin(kPi * t / length); },
       [&](float t) { return gain * std::pow(std::sin(kPi * t / length), 1.5f); });
}

// A brass-like note: a saw whose filter opens as it sounds.
void Brass(Canvas& c, float start, float length, float note, float gain, float bend = 0.0f) {
  // Two saws, the second 0.4% sharp, drift in and out of step and thicken the note; at 440 Hz they
  // beat a little under twice a second.
  Saw a, b;
  Filter f;
  const float hz = Midi(note);
  // The note sounds 0.15 s beyond its length to make room for the release, so the canvas must have
  // space for that as well.
  c.Draw(start, length + 0.15f, [&](float t) {
    // The bend is in semitones and is complete when t reaches length: -1 ends at about 0.944 of
    // the starting pitch. The floor of 0.01 avoids dividing by a zero length.
    const float h = hz * std::exp2(bend * std::min(1.0f, t / std::max(length, 0.01f)) / 12.0f);
    // The filter opens from 400 Hz to about 2770 Hz in the first 83 ms, then settles slowly
    // towards 1960 Hz, which gives the note its bright attack and softer hold.
    const float cutoff = 400.0f + 2600.0f * std::min(1.0f, t * 12.0f) * (0.6f + 0.4f * Fall(t, 3.0f));
    const float x = 0.6f * a.Next(h) + 0.4f * b.Next(h * 1.004f);
    return f.Low(x, cutoff, 0.9f) * gain * Gate(t, length + 0.15f, 0.02f, 0.15f);
  });
}

Samples Done(Canvas& c, float peak, float drive = 0.0f) {
  // Clipping comes before normalising because it changes the level; done the other way round, the
  // clip would no longer end up at the requested peak.
  if (drive > 0.0f) SoftClip(c.samples, drive);
  Normalize(c.samples, peak);
  if (!c.wraps()) {
    // The last few milliseconds fade, so no sound stops with a click.
    const std::size_t fade = std::min<std::size_t>(c.samples.size(), static_cast<std::size_t>(Frames(0.01f)));
    // The last sample is multiplied by zero and earlier ones by steadily more. Limiting fade to
    // the sample count keeps the index in range for clips shorter than 10 ms. A wrapping canvas
    // skips this, since a fade would leave a gap at the seam.
    for (std::size_t i = 0; i < fade; ++i) c.samples[c.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  // The samples are moved out, so the canvas must not be drawn on or finished again afterwards.
  return std::move(c.samples);
}

// A loop: rendered a little longer, then folded so its end runs into its start.
Samples Looped(Canvas& c, float seconds, float peak) {
  // The canvas must be longer than the loop, because the surplus is what gets folded into the
  // start. Folding precedes normalising since the overlap can change the peak, and Done is not
  // used because its end fade would be heard on each pass.
  FoldLoop(c.samples, static_cast<std::size_t>(Frames(seconds)));
  Normalize(c.samples, peak);
  return std::move(c.samples);
}

// ---- interface ----------------------------------------------------------------

Samples Click(uint64_t seed) {
  Canvas c(0.06f, false);
  Tone(c, 0, 0.06f, [](float) { return 1800.0f; }, [](float t) { return 0.5f * Fall(t, 90.0f); });
  Tick(c, 0, seed, 0.5f, 5000.0f, 200.0f);
  return Done(c, 0.6f);
}

// The seed goes unused here and in the other recipes without noise; the parameter stays so the
// function fits the table, and every seed gives the same sound.
Samples Ding(uint64_t) {
  Canvas c(1.2f, false);
  // The length is given in full because the default 0.6 s would cut the fundamental while it is
  // still at about 9% of its level.
  Metal(c, 0, 1318.5f, 0.6f, {{1.0f, 1.0f, 4.0f}, {2.0f, 0.35f, 6.0f}, {2.76f, 0.22f, 8.0f}, {5.4f, 0.08f, 12.0f}}, 1.2f);
  return Done(c, 0.6f);
}

Samples Coin(uint64_t) {
  Canvas c(0.5f, false);
  Square sq;
  Filter f;
  c.Draw(0, 0.5f, [&](float t) {
    // Two notes share one oscillator, so the step at 80 ms changes pitch without restarting the
    // phase. The decay counts from that step, which lets the second note start at full level.
    const float hz = t < 0.08f ? 987.8f : 1318.5f;
    const float level = t < 0.08f ? 1.0f : Fall(t - 0.08f, 7.0f);
    return f.Low(sq.Next(hz, 0.5f), 5000.0f) * level * 0.5f;
  });
  return Done(c, 0.5f);
}

Samples ScoreGain(uint64_t) {
  Canvas c(0.6f, false);
  const float notes[] = {1046.5f, 1318.5f, 1568.0f};
  for (int i = 0; i < 3; ++i) {
    Square sq;
    const float hz = notes[i];
    // Notes start 60 ms apart but last 140 ms, so they overlap into a rising chord. The bell that
    // follows enters at 0.18 s, the next step of the same rhythm.
    c.Draw(0.06f * static_cast<float>(i), 0.14f, [&](float t) { return sq.Next(hz, 0.25f) * 0.35f * Fall(t, 18.0f); });
  }
  Metal(c, 0.18f, 1568.0f, 0.4f, {{1.0f, 1.0f, 6.0f}, {2.0f, 0.4f, 9.0f}}, 0.42f);
  return Done(c, 0.5f);
}

Samples HitConfirm(uint64_t seed) {
  Canvas c(0.1f, false);
  Metal(c, 0, 2600.0f, 0.6f, {{1.0f, 1.0f, 60.0f}, {1.5f, 0.5f, 80.0f}}, 0.1f);
  Tick(c, 0, seed, 0.4f, 6000.0f, 400.0f);
  return Done(c, 0.5f);
}

Samples HealthPickup(uint64_t) {
  Canvas c(0.75f, false);
  Sine a, b;
  c.Draw(0, 0.75f, [&](float t) {
    // The pitch rises seven semitones in a quarter second, from 660 to about 989 Hz, then holds
    // there; the last factor adds a vibrato of 1% six times a second. The bell below, at 1980 Hz,
    // lies about an octave above the held note.
    const float hz = 660.0f * std::exp2(std::min(t, 0.25f) / 0.25f * 7.0f / 12.0f) * (1.0f + 0.01f * std::sin(kTau * 6.0f * t));
    return (a.Next(hz) + 0.3f * b.Next(hz * 2.0f)) * Gate(t, 0.75f, 0.02f, 0.3f) * Fall(t, 2.5f);
  });
  Metal(c, 0.22f, 1980.0f, 0.2f, {{1.0f, 1.0f, 10.0f}, {1.333f, 0.6f, 12.0f}}, 0.5f);
  return Done(c, 0.5f);
}

// One second with a wooden tick at its start: looped, it counts the seconds.
Samples Countdown(uint64_t seed) {
  // The strike is over after 0.15 s, but the silence after it must stay: the clip's length is what
  // sets the beat.
  Canvas c(1.0f, false);
  Metal(c, 0, 1250.0f, 0.7f, {{1.0f, 1.0f, 40.0f}, {2.32f, 0.5f, 60.0f}}, 0.15f);
  Tick(c, 0, seed, 0.5f, 3000.0f, 300.0f);
  return Done(c, 0.55f);
}

Samples LevelComplete(uint64_t seed) {
  Canvas c(2.8f, false);
  struct Note {
    float at, length, note;
  };
  // The notes are MIDI numbers: G, C, E, G, E and a held G. At 0.95 s the chord below joins the
  // last one with C and E above and a low C, so the tune resolves on C major. Those onsets must
  // stay equal for the chord to land together.
  const Note line[] = {{0.0f, 0.13f, 67}, {0.15f, 0.13f, 72}, {0.3f, 0.13f, 76}, {0.45f, 0.28f, 79},
                       {0.8f, 0.13f, 76}, {0.95f, 1.5f, 79}};
  for (const Note& n : line) Brass(c, n.at, n.length, n.note, 0.35f);
  for (float n : {72.0f, 76.0f, 84.0f}) Brass(c, 0.95f, 1.5f, n, 0.18f);
  Brass(c, 0.95f, 1.5f, 48.0f, 0.25f);
  Thump(c, 0.45f, seed, 0.5f, 120.0f, 60.0f, 12.0f);
  Thump(c, 0.95f, seed + 1, 0.7f, 110.0f, 50.0f, 8.0f);
  Hiss(c, 0.95f, 1.8f, seed + 2, Pass::High, 0.7f, [](float) { return 6000.0f; },
       [](float t) { return 0.25f * Fall(t, 2.2f); });
  return Done(c, 0.7f, 1.2f);
}

Samples LevelFailed(uint64_t seed) {
  Canvas c(2.4f, false);
  const float notes[] = {67, 66, 65};
  // The line steps down in semitones, 67, 66, 65, then 64 at 1.26 s, which is three steps of 0.42
  // s. That last note is doubled an octave lower, and both sag by another semitone as they sound.
  for (int i = 0; i < 3; ++i) Brass(c, 0.42f * static_cast<float>(i), 0.36f, notes[i], 0.35f);
  Brass(c, 1.26f, 0.9f, 64, 0.4f, -1.0f);
  Brass(c, 1.26f, 0.9f, 52, 0.25f, -1.0f);
  Thump(c, 1.26f, seed, 0.5f, 90.0f, 45.0f, 6.0f);
  return Done(c, 0.65f);
}

// ---- weapons ------------------------------------------------------------------

struct ShotShape {
  // Seconds, and the size of the canvas in Shot. With a tail it must exceed 0.02, since the tail
  // starts that much later and is shortened to match.
  float length;
  float crack;      // level of the first snap
  float bodyHz;     // where the blast's noise starts to darken from
  float bodyRate;   // how fast it dies
  // The thump starts at 1.4 times this pitch and falls towards 0.4 times it: 140 gives 196 Hz
  // sinking to 56 Hz.
  float thumpHz;
  float tail;       // level of the room after it
};

void DrawShot(Canvas& c, float at, uint64_t seed, const ShotShape& s, float gain = 1.0f) {
  // One shot uses seed, seed + 1 and seed + 2 for its noise layers, so callers drawing several
  // shots need seeds at least three apart.
  Tick(c, at, seed, s.crack * gain, 3500.0f, 180.0f);
  // The blast darkens quickly: with bodyHz at 2500 the cutoff starts at 2700 Hz and is near 405 Hz
  // after 0.1 s. The constant 200 keeps some low noise sounding.
  Hiss(c, at, s.length, seed + 1, Pass::Low, 0.8f, [&](float t) { return s.bodyHz * Fall(t, 25.0f) + 200.0f; },
       [&](float t) { return gain * 0.9f * Fall(t, s.bodyRate) * std::min(1.0f, t * 3000.0f); });
  Tone(c, at, std::min(0.2f, s.length), [&](float t) { return s.thumpHz * Fall(t, 18.0f) + s.thumpHz * 0.4f; },
       [&](float t) { return gain * 0.8f * Fall(t, s.bodyRate * 0.8f); });
  if (s.tail > 0.0f)
    Hiss(c, at + 0.02f, s.length - 0.02f, seed + 2, Pass::Low, 0.7f, [](float) { return 900.0f; },
         [&](float t) { return gain * s.tail * Fall(t, 7.0f) * std::min(1.0f, t * 60.0f); });
}

Samples Shot(uint64_t seed, const ShotShape& s, float peak) {
  Canvas c(s.length, false);
  DrawShot(c, 0, seed, s);
  return Done(c, peak, 2.0f);
}

// A held trigger: fifteen rounds a second, a loop of one second.
Samples GunBurst(uint64_t seed) {
  // The canvas wraps because the last shot starts at 0.933 s and lasts 0.14 s, so its end belongs
  // over the start of the loop. The slight changes in pitch and level keep the fifteen shots from
  // sounding like one sample repeated.
  Canvas c(1.0f, true);
  Noise r(seed);
  for (int i = 0; i < 15; ++i)
    DrawShot(c, static_cast<float>(i) / 15.0f, seed + 10u * static_cast<uint64_t>(i),
             {0.14f, 0.8f, r.Range(2600.0f, 3400.0f), 50.0f, r.Range(100.0f, 120.0f), 0.12f}, r.Range(0.85f, 1.0f));
  return Done(c, 0.75f, 2.0f);
}

Samples TurretShot(uint64_t seed) {
  Canvas c(0.35f, false);
  Thump(c, 0, seed, 1.0f, 110.0f, 40.0f, 22.0f, 1800.0f);
  Tick(c, 0, seed + 1, 0.6f, 3000.0f, 150.0f);
  Metal(c, 0, 880.0f, 0.2f, {{1.0f, 1.0f, 25.0f}, {1.63f, 0.7f, 30.0f}, {2.51f, 0.5f, 35.0f}}, 0.3f);
  return Done(c, 0.8f, 2.0f);
}

Samples LaserFire(uint64_t seed) {
  Canvas c(0.5f, false);
  Sine s;
  Square q;
  c.Draw(0, 0.5f, [&](float t) {
    // The pitch dives from 2400 Hz towards 300 Hz, passing about 1154 Hz after 0.1 s. The quieter
    // square runs an octave below and follows the same dive.
    const float hz = 300.0f + 2100.0f * Fall(t, 9.0f);
    return (s.Next(hz) + 0.25f * q.Next(hz * 0.5f, 0.3f)) * Fall(t, 6.0f) * std::min(1.0f, t * 500.0f);
  });
  Hiss(c, 0, 0.3f, seed, Pass::Band, 2.0f, [](float) { return 5000.0f; }, [](float t) { return 0.4f * Fall(t, 12.0f); });
  return Done(c, 0.6f);
}

Samples LaserHum(uint64_t seed) {
  Canvas c(1.1f, false);
  Saw a, b;
  Sine s;
  Filter f;
  // Whole cycles of every part in a second, so the loop has no seam.
  c.Draw(0, 1.1f, [&](float t) {
    const float wobble = 0.5f + 0.5f * std::sin(kTau * 4.0f * t);
    // The saws at 110 and 111 Hz beat exactly once a second, so the loop holds one full beat. A
    // fractional frequency here, or in the 4 Hz and 7 Hz wobbles, would leave a jump at the seam.
    const float x = 0.5f * a.Next(110.0f) + 0.5f * b.Next(111.0f);
    return f.Low(x, 900.0f + 900.0f * wobble, 2.0f) * 0.6f + 0.3f * s.Next(220.0f);
  });
  Hiss(c, 0, 1.1f, seed, Pass::Band, 3.0f, [](float) { return 3200.0f; },
       [](float t) { return 0.25f * (0.6f + 0.4f * std::sin(kTau * 7.0f * t)); });
  return Looped(c, 1.0f, 0.5f);
}

Samples MissileLaunch(uint64_t seed) {
  Canvas c(1.5f, false);
  Thump(c, 0, seed, 0.8f, 120.0f, 50.0f, 14.0f, 1500.0f);
  // The cutoff opens from 600 Hz towards 3200 Hz while the level is already sinking, so the roar
  // brightens as it moves off. The high hiss after it has its own seed and is not just the same
  // noise filtered twice.
  Hiss(c, 0.02f, 1.45f, seed + 1, Pass::Low, 0.9f, [](float t) { return 600.0f + 2600.0f * (1.0f - Fall(t, 4.0f)); },
       [](float t) { return Gate(t, 1.45f, 0.05f, 0.4f) * Fall(t, 1.2f); });
  Hiss(c, 0.02f, 1.45f, seed + 2, Pass::High, 0.7f, [](float) { return 5000.0f; },
       [](float t) { return 0.3f * Gate(t, 1.45f, 0.08f, 0.5f) * Fall(t, 1.5f); });
  return Done(c, 0.8f, 1.5f);
}

Samples SwordSwing(uint64_t seed) {
  Canvas c(0.35f, false);
  Swoosh(c, 0, 0.35f, seed, 500.0f, 4000.0f, 1.0f, 1.5f);
  return Done(c, 0.55f);
}

Samples Swing(uint64_t seed) {
  Canvas c(0.25f, false);
  Swoosh(c, 0, 0.25f, seed, 300.0f, 1800.0f, 1.0f, 1.0f);
  return Done(c, 0.5f);
}

Samples BowRelease(uint64_t seed) {
  Canvas c(0.55f, false);
  Saw string;
  Filter f;
  c.Draw(0, 0.55f, [&](float t) {
    // The string starts at 172 Hz and relaxes to 160 Hz within a few hundredths of a second, while
    // the filter closes from 2000 towards 400 Hz, which turns the pluck dull.
    const float hz = 160.0f + 12.0f * Fall(t, 40.0f);
    return f.Low(string.Next(hz), 400.0f + 1600.0f * Fall(t, 10.0f)) * Fall(t, 9.0f) * std::min(1.0f, t * 3000.0f);
  });
  Tone(c, 0, 0.3f, [](float) { return 80.0f; }, [](float t) { return 0.4f * Fall(t, 12.0f); });
  Swoosh(c, 0.01f, 0.16f, seed, 1500.0f, 3500.0f, 0.5f, 1.5f);
  return Done(c, 0.6f);
}

Samples WaterStart(uint64_t seed) {
  Canvas c(0.5f, false);
  Hiss(c, 0, 0.5f, seed, Pass::Low, 0.8f, [](float t) { return 300.0f + 2700.0f * std::min(1.0f, t / 0.3f); },
       [](float t) { return Gate(t, 0.5f, 0.05f, 0.15f); });
  Bubbles(c, 0.05f, 0.4f, 6, seed + 1, 0.25f);
  return Done(c, 0.6f);
}

Samples WaterJet(uint64_t seed) {
  Canvas c(2.2f, false);
  // The slow movements of 0.5, 1 and 1.5 Hz make one, two and three whole cycles in the two-second
  // loop. The extra 0.2 s of canvas is for the fold, since the noise itself does not repeat.
  Hiss(c, 0, 2.2f, seed, Pass::Band, 0.6f,
       [](float t) { return 2500.0f + 600.0f * std::sin(kTau * 0.5f * t) + 300.0f * std::sin(kTau * 1.5f * t); },
       [](float t) { return 0.7f + 0.15f * std::sin(kTau * 1.0f * t); });
  Hiss(c, 0, 2.2f, seed + 1, Pass::Low, 0.7f, [](float) { return 400.0f; }, [](float) { return 0.6f; });
  return Looped(c, 2.0f, 0.5f);
}

Samples Splash(uint64_t seed) {
  Canvas c(0.9f, false);
  Hiss(c, 0, 0.9f, seed, Pass::Low, 0.7f, [](float t) { return 800.0f + 3200.0f * Fall(t, 5.0f); },
       [](float t) { return Fall(t, 6.0f) * std::min(1.0f, t * 400.0f); });
  Bubbles(c, 0.05f, 0.7f, 14, seed + 1, 0.35f);
  return Done(c, 0.6f);
}

// ---- hits and blasts ----------------------------------------------------------

Samples ImpactMetal(uint64_t seed) {
  Canvas c(0.5f, false);
  Metal(c, 0, 700.0f, 0.6f, {{1.0f, 1.0f, 12.0f}, {1.58f, 0.7f, 14.0f}, {2.43f, 0.5f, 18.0f}, {3.9f, 0.3f, 25.0f}}, 0.5f);
  Tick(c, 0, seed, 0.7f, 3000.0f, 200.0f);
  Thump(c, 0, seed + 1, 0.3f, 150.0f, 90.0f, 30.0f);
  return Done(c, 0.7f);
}

Samples ImpactConcrete(uint64_t seed) {
  Canvas c(0.4f, false);
  Thump(c, 0, seed, 0.8f, 110.0f, 60.0f, 28.0f, 800.0f);
  Tick(c, 0, seed + 1, 0.5f, 2500.0f, 150.0f);
  Crackle(c, 0.03f, 0.3f, 8, seed + 2, 0.35f, 4000.0f);
  return Done(c, 0.7f);
}

Samples ImpactBody(uint64_t seed) {
  Canvas c(0.25f, false);
  Thump(c, 0, seed, 1.0f, 90.0f, 60.0f, 32.0f, 500.0f);
  return Done(c, 0.6f);
}

Samples Explosion(uint64_t seed, float length, float scale) {
  Canvas c(length, false);
  // A larger scale slows every decay: at 1 the blast falls to a tenth in about 0.66 s, at 1.8 in
  // about 1.18 s. The length is passed separately and has to grow along with the scale.
  const float rate = 3.5f / scale;
  Hiss(c, 0, length, seed, Pass::Low, 0.8f, [&](float t) { return 3000.0f * Fall(t, 5.0f / scale) + 120.0f; },
       [&](float t) { return Fall(t, rate) * std::min(1.0f, t * 200.0f); });
  Tone(c, 0, length, [&](float t) { return 28.0f + 45.0f * Fall(t, 6.0f / scale); },
       [&](float t) { return 1.0f * Fall(t, rate * 1.5f) * std::min(1.0f, t * 300.0f); });
  Tick(c, 0, seed + 1, 0.8f, 2000.0f, 60.0f);
  // The number of pops grows with the scale, 20 at 1 and 36 at 1.8. Above 1.2 a second, brighter
  // and quieter shower starts later, so the small explosion goes without it.
  Crackle(c, 0.05f, length * 0.8f, static_cast<int>(20 * scale), seed + 2, 0.3f, 2500.0f);
  if (scale > 1.2f) Crackle(c, 0.4f, length * 0.9f, 14, seed + 3, 0.15f, 6000.0f);
  return Done(c, 0.9f, 2.5f);
}

Samples PlayerHurt(uint64_t seed) {
  Canvas c(0.5f, false);
  Metal(c, 0, 420.0f, 0.5f, {{1.0f, 1.0f, 16.0f}, {1.71f, 0.6f, 20.0f}, {2.66f, 0.4f, 26.0f}}, 0.5f);
  Square buzz;
  Noise n(seed);
  Filter f;
  c.Draw(0.01f, 0.45f, [&](float t) {
    // Noise varies the level of the 55 Hz square before the band filter, which makes the buzz
    // rough. It enters 10 ms late, so the metal strike is heard first.
    return f.Band(buzz.Next(55.0f, 0.3f) * (0.6f + 0.4f * n.Next()), 1500.0f, 1.2f) * Gate(t, 0.45f, 0.01f, 0.1f) *
           Fall(t, 6.0f) * 0.7f;
  });
  Crackle(c, 0.0f, 0.3f, 10, seed + 1, 0.3f, 5000.0f);
  return Done(c, 0.7f);
}

Samples SoldierDown(uint64_t seed) {
  Canvas c(0.75f, false);
  Thump(c, 0, seed, 1.0f, 90.0f, 55.0f, 20.0f, 450.0f);
  Thump(c, 0.18f, seed + 1, 0.5f, 80.0f, 50.0f, 25.0f, 400.0f);
  Noise r(seed + 2);
  for (int i = 0; i < 5; ++i)
    Metal(c, r.Range(0.04f, 0.32f), r.Range(1800.0f, 3000.0f), 0.12f, {{1.0f, 1.0f, 50.0f}, {1.45f, 0.6f, 60.0f}}, 0.1f);
  return Done(c, 0.7f);
}

// ---- machines -----------------------------------------------------------------

Samples TurretReload(uint64_t seed) {
  Canvas c(0.8f, false);
  Metal(c, 0, 1800.0f, 0.5f, {{1.0f, 1.0f, 60.0f}, {1.61f, 0.6f, 70.0f}}, 0.1f);
  Tick(c, 0, seed, 0.4f);
  // The parts follow one another: a click at 0, a slide from 0.1 to 0.45 s rising from 1200 to
  // 2600 Hz, and a clunk at 0.5 s. Lengthening the slide means moving the clunk too.
  Hiss(c, 0.1f, 0.35f, seed + 1, Pass::Band, 2.0f, [](float t) { return 1200.0f + 1400.0f * t / 0.35f; },
       [](float t) { return 0.4f * std::sin(kPi * t / 0.35f); });
  Thump(c, 0.5f, seed + 2, 0.5f, 160.0f, 90.0f, 35.0f, 900.0f);
  Metal(c, 0.5f, 1500.0f, 0.5f, {{1.0f, 1.0f, 45.0f}, {1.77f, 0.5f, 55.0f}}, 0.15f);
  return Done(c, 0.6f);
}

Samples DryFire(uint64_t seed) {
  Canvas c(0.08f, false);
  Metal(c, 0, 3200.0f, 0.5f, {{1.0f, 1.0f, 90.0f}, {1.6f, 0.6f, 110.0f}}, 0.08f);
  Tick(c, 0, seed, 0.3f, 6000.0f);
  return Done(c, 0.5f);
}

Samples Door(uint64_t seed) {
  Canvas c(1.2f, false);
  Hiss(c, 0, 0.9f, seed, Pass::High, 0.7f, [](float) { return 2500.0f; },
       [](float t) { return 0.35f * Gate(t, 0.9f, 0.05f, 0.4f); });
  Saw motor;
  Filter f;
  // The motor climbs from 90 to about 115 Hz and stops at 0.9 s together with the hiss, leaving a
  // gap of 50 ms before the closing blow.
  c.Draw(0.05f, 0.85f, [&](float t) {
    return f.Low(motor.Next(90.0f + 30.0f * t), 600.0f) * 0.4f * Gate(t, 0.85f, 0.1f, 0.2f);
  });
  Thump(c, 0.95f, seed + 1, 0.8f, 120.0f, 60.0f, 18.0f);
  Metal(c, 0.95f, 300.0f, 0.3f, {{1.0f, 1.0f, 12.0f}, {2.1f, 0.5f, 16.0f}}, 0.25f);
  return Done(c, 0.6f);
}

Samples BoxDrop(uint64_t seed) {
  Canvas c(0.5f, false);
  Thump(c, 0, seed, 1.0f, 140.0f, 90.0f, 25.0f, 700.0f);
  Metal(c, 0, 220.0f, 0.35f, {{1.0f, 1.0f, 20.0f}, {2.41f, 0.6f, 28.0f}}, 0.3f);
  Thump(c, 0.14f, seed + 1, 0.4f, 140.0f, 90.0f, 30.0f, 700.0f);
  return Done(c, 0.65f);
}

Samples FireCrackle(uint64_t seed) {
  Canvas c(2.3f, false);
  Hiss(c, 0, 2.3f, seed, Pass::Low, 0.7f, [](float) { return 350.0f; },
       [](float t) { return 0.5f + 0.15f * std::sin(kTau * 0.5f * t) + 0.1f * std::sin(kTau * 1.5f * t); });
  // Pops are scattered over all 2.3 s, past the two-second loop, so the folded surplus carries
  // crackle too and the seam is no barer than the rest.
  Crackle(c, 0, 2.3f, 80, seed + 1, 0.8f, 3500.0f);
  Noise r(seed + 2);
  for (int i = 0; i < 6; ++i) {
    const float at = r.Range(0.0f, 2.2f);
    Hiss(c, at, 0.02f, seed + 10 + static_cast<uint64_t>(i), Pass::Band, 1.5f, [](float) { return 2000.0f; },
         [](float t) { return 0.7f * Fall(t, 150.0f); });
  }
  return Looped(c, 2.0f, 0.5f);
}

// A petrol engine at idle: forty firings a second, each a little different,
// through an exhaust's resonance. Pitched up by the car's speed.
Samples EngineLoop(uint64_t seed) {
  const float seconds = 2.0f, firing = 40.0f;
  Canvas c(seconds + 0.1f, false);
  Noise r(seed);
  // One strength for each firing in the loop, 2 s times 40, so 80 values.
  std::vector<float> strength(static_cast<std::size_t>(seconds * firing));
  for (float& s : strength) s = r.Range(0.8f, 1.0f);
  Phase cycle;
  Filter exhaust, body;
  Noise n(seed + 1);
  c.Draw(0, seconds + 0.1f, [&](float t) {
    const float p = cycle.Step(firing);
    // The firing index returns to 0 at two seconds, so the extra 0.1 s repeats the strengths of
    // the first four firings. What is folded over the start therefore has the same pulses as the
    // start itself.
    const auto k = static_cast<std::size_t>(std::fmod(t * firing, seconds * firing));
    // A sharp pressure pulse at each firing, dying within the cycle.
    const float pulse = std::exp(-p * 9.0f) * strength[k % strength.size()];
    const float x = pulse + 0.15f * n.Next() * pulse;
    return body.Low(exhaust.Band(x, 320.0f, 1.4f) * 1.5f + x * 0.6f, 2200.0f);
  });
  Hiss(c, 0, seconds + 0.1f, seed + 2, Pass::Low, 0.7f, [](float) { return 700.0f; }, [](float) { return 0.08f; });
  return Looped(c, seconds, 0.55f);
}

Samples HeliRotor(uint64_t seed) {
  Canvas c(1.1f, false);
  // Seven blade slaps a second; the loop holds whole cycles.
  for (int i = 0; i < 8; ++i) {
    // The eighth slap falls at exactly 1.0 s, beyond the loop's end, where it lines up with the
    // first once folded. With only seven, the surplus would hold no slap to blend there.
    const float at = static_cast<float>(i) / 7.0f;
    Hiss(c, at, 0.13f, seed + static_cast<uint64_t>(i), Pass::Low, 0.9f, [](float) { return 650.0f; },
         [](float t) { return std::min(1.0f, t * 200.0f) * Fall(t, 24.0f); });
    Tone(c, at, 0.12f, [](float) { return 38.0f; }, [](float t) { return 0.5f * std::sin(kPi * t / 0.12f); });
  }
  Sine whine;
  c.Draw(0, 1.1f, [&](float t) { return 0.05f * whine.Next(1450.0f + 6.0f * std::sin(kTau * 2.0f * t)); });
  Hiss(c, 0, 1.1f, seed + 20, Pass::Low, 0.7f, [](float) { return 2000.0f; }, [](float) { return 0.08f; });
  return Looped(c, 1.0f, 0.6f);
}

Samples WingFlap(uint64_t seed) {
  const float len = 0.45f;
  Canvas c(len, false);
  Hiss(c, 0, len, seed, Pass::Low, 0.9f, [&](float t) { return 250.0f + 900.0f * std::sin(kPi * t / len); },
       [&](float t) {
         // The 38 Hz flutter moves the loudness between 0.6 and 1.4 times the swell, like air
         // beating on a membrane.
         return std::pow(std::sin(kPi * t / len), 1.5f) * (1.0f + 0.4f * std::sin(kTau * 38.0f * t));
       });
  Tone(c, 0, len, [](float) { return 60.0f; }, [&](float t) { return 0.3f * std::sin(kPi * t / len); });
  return Done(c, 0.6f);
}

Samples TransformWhoosh(uint64_t seed) {
  const float len = 0.9f;
  Canvas c(len, false);
  // The centre rises by equal ratios, not equal steps: halfway it is at about 1095 Hz, where a
  // straight line would already be at 2150 Hz. This makes the rise sound even to the ear.
  Hiss(c, 0, len, seed, Pass::Band, 1.2f, [&](float t) { return 300.0f * std::pow(4000.0f / 300.0f, t / len); },
       [&](float t) { return std::pow(std::sin(kPi * t / len), 1.2f); });
  for (float base : {600.0f, 900.0f}) {
    Sine s;
    c.Draw(0, len, [&](float t) {
      // Each tone rises to three times its base, 600 to 1800 and 900 to 2700 Hz, and both tremble
      // in step 18 times a second.
      return 0.12f * s.Next(base * (1.0f + 2.0f * t / len)) * (0.5f + 0.5f * std::sin(kTau * 18.0f * t)) *
             std::sin(kPi * t / len);
    });
  }
  return Done(c, 0.6f);
}

Samples TransformClank(uint64_t seed) {
  Canvas c(1.0f, false);
  Saw servo;
  Filter f;
  c.Draw(0, 0.45f, [&](float t) {
    return f.Low(servo.Next(150.0f + 270.0f * t / 0.45f), 900.0f) * 0.3f * Gate(t, 0.45f, 0.03f, 0.08f);
  });
  // Each pair is a start time and a base pitch. These three blows fall while the servo is still
  // running; the deep landing at 0.5 s comes just after it stops at 0.45 s.
  const float hits[][2] = {{0.0f, 520.0f}, {0.16f, 690.0f}, {0.3f, 430.0f}};
  for (const auto& h : hits)
    Metal(c, h[0], h[1], 0.45f, {{1.0f, 1.0f, 18.0f}, {1.58f, 0.6f, 22.0f}, {2.63f, 0.4f, 30.0f}}, 0.3f);
  Thump(c, 0.5f, seed, 1.0f, 80.0f, 45.0f, 12.0f, 300.0f);
  Metal(c, 0.5f, 260.0f, 0.45f, {{1.0f, 1.0f, 6.0f}, {2.27f, 0.5f, 9.0f}, {3.6f, 0.3f, 12.0f}}, 0.5f);
  Metal(c, 0.62f, 2400.0f, 0.3f, {{1.0f, 1.0f, 60.0f}, {1.5f, 0.5f, 70.0f}}, 0.1f);
  return Done(c, 0.75f, 1.2f);
}

// ---- footsteps ----------------------------------------------------------------

enum class Ground { Asphalt, Concrete, Grass, Metal, Water };

// A heavy foot: the robot's weight; a lighter walker plays it at a higher pitch.
Samples Footstep(uint64_t seed, Ground g) {
  // Metal gets the longer canvas because its partials ring for 0.5 s; the other grounds are over
  // within 0.35 s apart from the faint end of the thump.
  Canvas c(g == Ground::Metal ? 0.5f : 0.35f, false);
  switch (g) {
    case Ground::Asphalt:
      Thump(c, 0, seed, 0.8f, 75.0f, 55.0f, 28.0f, 500.0f);
      Hiss(c, 0.015f, 0.12f, seed + 1, Pass::Band, 1.0f, [](float) { return 1800.0f; },
           [](float t) { return 0.35f * Fall(t, 35.0f); });
      Metal(c, 0, 1900.0f, 0.12f, {{1.0f, 1.0f, 70.0f}, {1.63f, 0.6f, 80.0f}}, 0.08f);
      break;
    case Ground::Concrete:
      Thump(c, 0, seed, 0.8f, 85.0f, 60.0f, 30.0f, 650.0f);
      Tick(c, 0, seed + 1, 0.45f, 3000.0f, 120.0f);
      Hiss(c, 0.01f, 0.1f, seed + 2, Pass::Band, 1.0f, [](float) { return 2500.0f; },
           [](float t) { return 0.3f * Fall(t, 40.0f); });
      break;
    // The braces are needed: without them a jump to a later case would pass the initialisation of
    // grain, which C++ forbids.
    case Ground::Grass: {
      Thump(c, 0, seed, 0.45f, 70.0f, 50.0f, 25.0f, 350.0f);
      Noise grain(seed + 3);
      Hiss(c, 0, 0.2f, seed + 1, Pass::High, 0.7f, [](float) { return 2500.0f; },
           [&](float t) { return 0.5f * Fall(t, 14.0f) * std::fabs(grain.Next()); });
      break;
    }
    case Ground::Metal:
      Thump(c, 0, seed, 0.6f, 90.0f, 60.0f, 25.0f, 600.0f);
      Metal(c, 0, 310.0f, 0.5f, {{1.0f, 0.8f, 14.0f}, {2.1f, 0.5f, 18.0f}, {3.3f, 0.3f, 22.0f}, {4.7f, 0.15f, 30.0f}}, 0.5f);
      break;
    case Ground::Water:
      // The splash darkens from 1200 to 600 Hz as it fades, while three small bubbles and a weak
      // thump fill in the step.
      Hiss(c, 0, 0.3f, seed, Pass::Band, 0.8f, [](float t) { return 1200.0f - 600.0f * t / 0.3f; },
           [](float t) { return Fall(t, 10.0f) * std::min(1.0f, t * 300.0f); });
      Bubbles(c, 0.03f, 0.2f, 3, seed + 1, 0.3f);
      Thump(c, 0, seed + 2, 0.3f, 70.0f, 50.0f, 25.0f, 300.0f);
      break;
  }
  // Every ground ends at the same peak, so the levels inside the cases set only the balance
  // between layers.
  return Done(c, 0.5f);
}

// ---- the table ----------------------------------------------------------------

struct Recipe {
  const char* name;
  // Must match what make returns: 2 means interleaved left and right samples, as the music gives,
  // and 1 a single stream.
  int channels;
  std::function<Samples(uint64_t)> make;
};

const std::vector<Recipe>& Recipes() {
  // Built on first use and not changed after, so references to its rows stay valid for the rest of
  // the program. Several names share a recipe, such as shot and shot_rifle, or footstep and
  // footstep_asphalt.
  static const std::vector<Recipe> recipes = {
      // Interface and level flow.
      {"click", 1, Click},
      {"ding", 1, Ding},
      {"coin", 1, Coin},
      {"score_gain", 1, ScoreGain},
      {"hit_confirm", 1, HitConfirm},
      {"health_pickup", 1, HealthPickup},
      {"countdown", 1, Countdown},
      {"level_complete", 1, LevelComplete},
      {"level_failed", 1, LevelFailed},
      {"music_menu", 2, MenuMusic},
      {"music_gameplay", 2, GameplayMusic},
      // Weapons.
      {"shot", 1, [](uint64_t s) { return Shot(s, {0.45f, 1.0f, 2500.0f, 30.0f, 140.0f, 0.15f}, 0.85f); }},
      {"shot_rifle", 1, [](uint64_t s) { return Shot(s, {0.45f, 1.0f, 2500.0f, 30.0f, 140.0f, 0.15f}, 0.85f); }},
      {"shot_pistol", 1, [](uint64_t s) { return Shot(s, {0.3f, 1.0f, 3500.0f, 40.0f, 220.0f, 0.1f}, 0.8f); }},
      {"shot_rapid", 1, [](uint64_t s) { return Shot(s, {0.16f, 0.8f, 3000.0f, 55.0f, 110.0f, 0.0f}, 0.75f); }},
      {"gun_burst", 1, GunBurst},
      {"shot_enemy", 1, [](uint64_t s) { return Shot(s, {0.35f, 0.3f, 1500.0f, 28.0f, 100.0f, 0.2f}, 0.75f); }},
      {"shot_turret", 1, TurretShot},
      {"laser_fire", 1, LaserFire},
      {"laser_hum", 1, LaserHum},
      {"missile_launch", 1, MissileLaunch},
      {"sword_swing", 1, SwordSwing},
      {"swing", 1, Swing},
      {"bow_release", 1, BowRelease},
      {"water_start", 1, WaterStart},
      {"water_jet", 1, WaterJet},
      {"splash", 1, Splash},
      {"turret_reload", 1, TurretReload},
      {"dry_fire", 1, DryFire},
      // Hits, blasts and damage.
      {"impact_metal", 1, ImpactMetal},
      {"impact_concrete", 1, ImpactConcrete},
      {"impact_body", 1, ImpactBody},
      {"explosion_small", 1, [](uint64_t s) { return Explosion(s, 1.2f, 1.0f); }},
      {"explosion_large", 1, [](uint64_t s) { return Explosion(s, 2.4f, 1.8f); }},
      {"blast", 1, [](uint64_t s) { return Explosion(s, 1.6f, 1.3f); }},
      {"player_hurt", 1, PlayerHurt},
      {"soldier_down", 1, SoldierDown},
      // Machines, creatures and the world.
      {"engine_loop", 1, EngineLoop},
      {"heli_rotor", 1, HeliRotor},
      {"wing_flap", 1, WingFlap},
      {"whoosh", 1, TransformWhoosh},
      {"transform_whoosh", 1, TransformWhoosh},
      {"transform_clank", 1, TransformClank},
      {"door", 1, Door},
      {"box_drop", 1, BoxDrop},
      {"fire_crackle", 1, FireCrackle},
      // Footsteps by what is underfoot.
      {"footstep", 1, [](uint64_t s) { return Footstep(s, Ground::Asphalt); }},
      {"footstep_asphalt", 1, [](uint64_t s) { return Footstep(s, Ground::Asphalt); }},
      {"footstep_concrete", 1, [](uint64_t s) { return Footstep(s, Ground::Concrete); }},
      {"footstep_grass", 1, [](uint64_t s) { return Footstep(s, Ground::Grass); }},
      {"footstep_metal", 1, [](uint64_t s) { return Footstep(s, Ground::Metal); }},
      {"footstep_water", 1, [](uint64_t s) { return Footstep(s, Ground::Water); }},
  };
  return recipes;
}

}  // namespace

const std::vector<std::string>& SoundLibraryNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // The names are taken from the table in its order, so a new row appears here without further
    // work.
    for (const Recipe& r : Recipes()) out.emplace_back(r.name);
    return out;
  }();
  return names;
}

std::shared_ptr<AudioClip> MakeSound(std::string_view name, uint64_t seed) {
  // The job holds the row by reference, which works because the table is static and outlives it,
  // and copies the seed since the caller's is gone by then. The final string joins name and seed,
  // such as coin/7, so the same sound with two seeds gets two strings. An unknown name gives null.
  for (const Recipe& r : Recipes())
    if (name == r.name)
      return AudioClip::CreateInBackground(std::string(name), r.channels, kRate, [&r, seed] { return r.make(seed); },
                                           std::string(name) + "/" + std::to_string(seed));
  return nullptr;
}

}  // namespace ironshift
