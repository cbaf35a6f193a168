// The septum of multi-turn injection.
#include "tracking/SeptumInjection.h"

#include "core/Globals.h"
#include "tracking/DistribStep.h"

namespace latticor {

// Finds the wall beyond which an injected beam centre lies and removes the particles that the
// septum there catches. The side found by SeptumSide is handed to SeptumTest, which judges
// particles in that one plane, marks the caught ones in the tracker and changes the tallies in
// ResultPairsX or ResultPairsZ. A centre exactly on a wall counts as inside.
int SeptumSide(int p, double x0, double z0) {
    const int h = x0 < WallsX[2 * p - 1] ? SeptumLeft : (x0 > WallsX[2 * p] ? SeptumRight : SeptumNone);
    const int v = z0 < WallsZ[2 * p - 1] ? SeptumLower : (z0 > WallsZ[2 * p] ? SeptumUpper : SeptumNone);
    if (h != SeptumNone && v != SeptumNone) return SeptumBothPlanes;
    return h != SeptumNone ? h : v;
}

void SeptumTest(TDistributionTracker& tracker, int first, int last, int side, int p, double t) {
    const double left = WallsX[2 * p - 1], right = WallsX[2 * p];
    const double lower = WallsZ[2 * p - 1], upper = WallsZ[2 * p];
    for (int i = first; i <= last; ++i) {
        if (!tracker.IsLive(i)) continue;
        const double x = ParticleX[2 * i - 1], z = ParticleZ[2 * i - 1];
        bool stopped = false;
        switch (side) {
            // A particle survives only beyond the septum's full thickness: with left = -0.05 and t
            // = 0.002 it is stopped at x > -0.052.
            case SeptumLeft: stopped = x > left - t; break;
            case SeptumRight: stopped = x < right + t; break;
            case SeptumLower: stopped = z > lower - t; break;
            case SeptumUpper: stopped = z < upper + t; break;
            default: break;
        }
        if (!stopped) continue;
        tracker.MarkLost(i);
        switch (side) {
            case SeptumLeft: ResultPairsX[2 * p - 1] -= 1; break;
            case SeptumRight: ResultPairsX[2 * p] += 1; break;
            case SeptumLower: ResultPairsZ[2 * p - 1] -= 1; break;
            // Only the upper side gets here, as no other remaining side sets stopped.
            default: ResultPairsZ[2 * p] += 1; break;
        }
    }
}

}  // namespace latticor
