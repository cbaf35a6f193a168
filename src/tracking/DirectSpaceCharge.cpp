// Direct space charge between the macro-particles of distribution tracking.
#include "tracking/DirectSpaceCharge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/Globals.h"

namespace latticor {

// Sums the pairwise kicks of the live particles in compact arrays, then writes them back by slot
// for the element step to add; a second function measures unit lengths against the Twiss values.
void DirectSpaceChargeKicks(int count, double length, double current) {
    const double k =
        0.5 * length * current * VacuumPermeability / ((RelGamma * RelGamma - 1.0) * std::numbers::pi * MagRigidity);
    // Entrance coordinates and sweep bands of the live particles, copied out of the checked tables once.
    struct TBand {
        int Slot;
        double X, Z, XLow, XHigh, ZLow, ZHigh;
    };
    std::vector<TBand> live;
    live.reserve(count);
    for (int i = 1; i <= count; ++i) {
        // Cleared before the live test, so a lost particle keeps no kick from an earlier element.
        SpChKickX[i] = SpChKickZ[i] = 0;
        if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground) continue;
        const double x = ParticleX[2 * i - 1], dx = length * ParticleX[2 * i];
        const double z = ParticleZ[2 * i - 1], dz = length * ParticleZ[2 * i];
        // The swept range grows by half the displacement at each end: x = 0 and dx = 2 mm give -1
        // to 3 mm.
        live.push_back({i, x, z, std::min(x, x + dx) - 0.5 * std::fabs(dx), std::max(x, x + dx) + 0.5 * std::fabs(dx),
                        std::min(z, z + dz) - 0.5 * std::fabs(dz), std::max(z, z + dz) + 0.5 * std::fabs(dz)});
    }
    std::vector<double> kx(live.size(), 0.0), kz(live.size(), 0.0);
    for (std::size_t a = 0; a < live.size(); ++a) {
        const TBand& p = live[a];
        // Each pair is met once, so the lower slot's band decides for both particles.
        for (std::size_t b = a + 1; b < live.size(); ++b) {
            const TBand& q = live[b];
            const bool inX = q.X < p.XLow || q.X > p.XHigh;
            const bool inZ = q.Z < p.ZLow || q.Z > p.ZHigh;
            if (!inX && !inZ) continue;
            const double dx = q.X - p.X, dz = q.Z - p.Z;
            const double r2 = dx * dx + dz * dz;
            // The cap holds below 10 micrometres and meets 1 / r2 there without a jump.
            const double w = r2 < 1e-10 ? 1e10 : 1.0 / r2;
            if (inX) {
                // Opposite amounts go to the two partners.
                kx[b] += w * dx;
                kx[a] -= w * dx;
            }
            if (inZ) {
                kz[b] += w * dz;
                kz[a] -= w * dz;
            }
        }
    }
    for (std::size_t a = 0; a < live.size(); ++a) {
        SpChKickX[live[a].Slot] = k * kx[a];
        SpChKickZ[live[a].Slot] = k * kz[a];
    }
}

double FigureOfMerit() {
    double f = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        const double l = UnitLength[i];
        // Skipped before its beta values are used as divisors.
        if (l == 0) continue;
        // With l = 2, alpha = 0 and beta = 4 this gives 1.
        const double fx = l * std::sqrt((1 + AlphaX[i] * AlphaX[i]) / BetaX[i]);
        const double fz = l * std::sqrt((1 + AlphaZ[i] * AlphaZ[i]) / BetaZ[i]);
        f = std::max({f, fx, fz});
    }
    return f;
}

}  // namespace latticor
