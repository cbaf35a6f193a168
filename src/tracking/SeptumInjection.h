// The septum of multi-turn injection: on which side of the chamber before the septum the injected beam comes
// in, and which injected particles the septum wall removes.
#pragma once

namespace latticor {

class TDistributionTracker;

// Septum sides.
enum : int {
    SeptumNone = 0,
    SeptumLeft = 1,
    SeptumRight = 2,
    SeptumLower = 3,
    SeptumUpper = 4,
    SeptumBothPlanes = 5,  // outside the chamber horizontally and vertically
};

// The side from the beamlet centre (x0, z0) [m] and the walls of position p: left or right when x0 lies beyond
// that wall, lower or upper likewise; SeptumBothPlanes when a horizontal and a vertical side hold together,
// SeptumNone when the centre lies inside both.
int SeptumSide(int p, double x0, double z0);

// Marks lost every live particle of first..last that the septum of the given side and thickness t [m] at the
// walls of position p stops, and books it on that side's tally of p (left and lower -1, right and upper +1).
void SeptumTest(TDistributionTracker& tracker, int first, int last, int side, int p, double t);

}  // namespace latticor
