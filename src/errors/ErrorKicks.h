// Random and systematic error kicks: alignment, excitation and series errors of the dipole, quadrupole and
// skew-quadrupole kinds turned into kicks in KickMemory. The kick window adds them once per request, the
// random-machine runs once per machine; callers reseed the generator, these routines never do.
#pragma once

#include "core/Globals.h"

namespace latticor {

// Which of the three series named no unit of the lattice (an empty or all-blank name is never missing).
struct TSeriesReport {
    Table<bool, 1, 3> Missing;
    bool AnyMissing() const { return Missing[1] || Missing[2] || Missing[3]; }
};

// Each routine adds the errors of its set to KickMemory: half of a unit's error at its entrance (position i)
// and half at its exit (position i + 1, the lattice exit N + 1 for the last unit); the axial shift instead
// gives two full kicks of opposite sign. Dipole kicks [rad] go to both members; quadrupole kicks [m-1] are
// integrated gradients with the vertical member set to minus the horizontal one at every changed position,
// skew-quadrupole kicks [m-1] with the vertical member equal to the horizontal one. A random routine draws
// every error with TruncGaussRandom(Cut, parameter), per unit in section order. After the last unit an
// information box "WARNING" is shown for each named series that matched no unit; the report says which.
TSeriesReport ApplyRandomDipoleKicks(const TRandomDipoleErrors& errors);
TSeriesReport ApplySystemDipoleKicks(const TSystemDipoleErrors& errors);
TSeriesReport ApplyRandomQuadKicks(const TRandomQuadErrors& errors);
TSeriesReport ApplySystemQuadKicks(const TSystemQuadErrors& errors);
TSeriesReport ApplyRandomSkewKicks(const TRandomSkewErrors& errors);
TSeriesReport ApplySystemSkewKicks(const TSystemSkewErrors& errors);

// The six kick error sets of Settings back to their defaults: every number 0, every Cut 2.236, every series
// name 12 blanks (the kick window's purge).
void ResetKickErrorSets();

}  // namespace latticor
