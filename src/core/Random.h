// The program's one uniform pseudo-random generator. It is seeded from the clock when first used; callers
// may reseed it from the clock before a set of draws, and tests seed it with a fixed value.
#pragma once

#include <cstdint>

namespace latticor {

// A uniform draw in [0, 1).
double UniformRandom();
// Reseeds the generator from the system clock.
void RandomizeFromClock();
// Reseeds the generator with a fixed seed (the same seed gives the same sequence).
void SeedRandom(std::uint64_t seed);

}  // namespace latticor
