/*
 * Sets up a ready-made one-shot system: rateOverTime at 0 leaves the burst at time 0 as the sole
 * source, and the returned pointer lets callers restyle it.
 */
#include "content/effects/bursts.h"

namespace ironshift {

ParticleSystem* AddBurst(GameObject* go, Color color, float speed, float lifetime, float size, int count) {
  ParticleSystem* ps = go->AddComponent<ParticleSystem>();
  ps->main.looping = false;
  ps->main.duration = 0.1f;
  ps->main.startLifetime = lifetime;
  ps->main.startSpeed = speed;
  ps->main.startSize = size;
  ps->main.startColor = color;
  ps->emission.rateOverTime = 0.0f;
  ps->emission.bursts.push_back({0.0f, count});
  return ps;
}

}  // namespace ironshift
