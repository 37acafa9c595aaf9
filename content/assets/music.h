#pragma once

#include <cstdint>
#include <vector>

namespace ironshift {

// The two generated music loops, interleaved stereo at the synthesiser's
// rate: each ends where it starts, so it loops without a seam.
// The menu: a calm 96 beats a minute, eight bars of C major with a bell tune.
std::vector<float> MenuMusic(uint64_t seed);
// Play: a driving 128 beats a minute, eight bars of A minor with a lead.
std::vector<float> GameplayMusic(uint64_t seed);

}  // namespace ironshift
