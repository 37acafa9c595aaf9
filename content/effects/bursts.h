#pragma once

#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/particles/particle_system.h"

namespace ironshift {

// A particle system that throws one burst of count particles each time it
// plays (on enable, or when told), and nothing in between.
ParticleSystem* AddBurst(GameObject* go, Color color, float speed, float lifetime, float size, int count);

}  // namespace ironshift
