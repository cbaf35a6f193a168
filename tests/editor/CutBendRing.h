// ALS with a fringe integral on its bends, read as MAD-X SAVE writes it, for the tests of the roads that cut its
// bends into slices: its optics as the ring window computes them, and the comparison of a cut ring with the uncut
// one at the units of the uncut ring.
#pragma once

#include <string>
#include <vector>

namespace latticor::testing {

// The number of rectangular bends of ALS (three in each of its twelve cells) and of those named "bend".
constexpr int AlsBends = 36, AlsBendSeries = 35;

// Reads tests/data/madx/als_fint.seq (FINT 0.5 and HGAP 0.02 on every bend) through the MAD-X reader into the
// lattice rows, which it resets first; its cavity carries no voltage, which would change the energy along the
// ring: the test is of the ring's transverse optics. False, with the reason added to the test, when it fails.
bool ReadAlsWithFringe();

// The ring's tunes [2 pi], chromaticities, radiation integrals I1 .. I5 and, at the entrance of every unit, its
// distance from the start and the betas.
struct TRingOptics {
    double tuneX = 0, tuneZ = 0, chromX = 0, chromZ = 0;
    double I[5] = {};
    std::vector<double> s, betaX, betaZ;
};
// The periodic solution of units 1..CountUnits() as the ring window computes it.
TRingOptics RingOpticsNow();
// The cut ring against the uncut one: the tunes, the chromaticities, the radiation integrals and the betas at
// the entrance of every uncut unit (where a slice of it starts), to 1e-9.
void ExpectUncutOptics(const TRingOptics& uncut, const TRingOptics& cut, const std::string& what);

}  // namespace latticor::testing
