// The program's one uniform pseudo-random generator. It is seeded from the clock when first used; callers
// reseed it from the clock before a set of draws, and tests seed it with a fixed value or make the reseeding
// use a fixed value, so that the draws of a random action are reproducible.
#pragma once

#include <cstdint>

namespace latticor {

// A uniform draw in [0, 1).
double UniformRandom();
// Reseeds the generator from the system clock, or with the fixed seed while one is set.
void RandomizeFromClock();
// Reseeds the generator with a fixed seed (the same seed gives the same sequence).
void SeedRandom(std::uint64_t seed);
// Makes every later RandomizeFromClock reseed with seed instead of the clock; ClearFixedClockSeed undoes it.
void SetFixedClockSeed(std::uint64_t seed);
void ClearFixedClockSeed();

}  // namespace latticor
