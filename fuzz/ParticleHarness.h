// The particle and map readers share one harness body: each input is appended to the particle store as the
// distribution window's Open does. The input's first byte chooses an empty store or one nearly full, so that
// the store-full refusal is reached too. On a failure the counts and the particles held before must be as
// they were; after a success no particle may hold Inf or NaN.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/ParticleFiles.h"

namespace latticor::fuzz {

inline std::uint64_t StoreDigest(int count, int live) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&](double v) {
        std::uint64_t w;
        static_assert(sizeof w == sizeof v);
        __builtin_memcpy(&w, &v, sizeof w);
        h = (h ^ w) * 0x100000001b3ULL;
    };
    mix(count);
    mix(live);
    for (int p = 1; p <= count && p <= MaxParticles; ++p) {
        for (double v : {ParticleX[2 * p - 1], ParticleX[2 * p], ParticleZ[2 * p - 1], ParticleZ[2 * p],
                         ParticleInfo[p].MomentumDeviation})
            mix(v);
        mix(ParticleInfo[p].Colour);
    }
    return h;
}

template <class Read>
void RunParticleInput(const char* name, Read read, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const int held = data[0] & 1 ? MaxParticles - 3 : 0;
    for (int p = 1; p <= held; ++p) {
        ParticleX[2 * p - 1] = ParticleX[2 * p] = ParticleZ[2 * p - 1] = ParticleZ[2 * p] = 1e-3;
        ParticleInfo[p] = {0.0, 255};
    }
    int count = held, live = held, status = 0;
    const std::uint64_t before = StoreDigest(count, live);
    read(WriteInput(data + 1, size - 1), count, live, status);
    if (status != 0) {
        if (StoreDigest(count, live) != before) Fail(name, "refused input changed the particle store");
        return;
    }
    if (count < held || count > MaxParticles || live < held || live > count)
        Fail(name, "accepted input left counts outside the store");
    for (int p = held + 1; p <= count; ++p) {
        for (double v : {ParticleX[2 * p - 1], ParticleX[2 * p], ParticleZ[2 * p - 1], ParticleZ[2 * p],
                         ParticleInfo[p].MomentumDeviation})
            if (!std::isfinite(v)) Fail(name, "accepted input left Inf or NaN in a particle");
    }
}

}  // namespace latticor::fuzz
