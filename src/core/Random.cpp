// The program's one uniform pseudo-random generator.
#include "core/Random.h"

#include <chrono>
#include <optional>
#include <random>

namespace latticor {

namespace {
std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}
std::mt19937_64& Generator() {
    static std::mt19937_64 g(ClockSeed());
    return g;
}
std::optional<std::uint64_t>& FixedClockSeed() {
    static std::optional<std::uint64_t> seed;
    return seed;
}
}  // namespace

double UniformRandom() {
    // The top 53 bits as a fraction: exactly representable, so the result is never 1.
    return static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
}

void RandomizeFromClock() { Generator().seed(FixedClockSeed() ? *FixedClockSeed() : ClockSeed()); }

void SeedRandom(std::uint64_t seed) { Generator().seed(seed); }

void SetFixedClockSeed(std::uint64_t seed) { FixedClockSeed() = seed; }

void ClearFixedClockSeed() { FixedClockSeed().reset(); }

}  // namespace latticor
