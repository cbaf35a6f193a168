// The element-by-element trajectory tracker: one particle through a stretch of the lattice, first order by the
// element matrices with optional non-linear kicks, coupling, kicks, misalignments, exact RF tracking,
// scattering, radiation loss and a loss test at one global aperture.
#pragma once

#include <vector>

#include "beam/UnitSteps.h"

namespace latticor {

// Marker of a particle that stopped in, or could not be followed through, a scatterer.
constexpr double LostMarker = 999.0;

// Tracks the particle of orbit pair `start` through the elements at running positions start .. end-1 and
// writes pairs start+1 .. end of OrbitX (x [m], x' [rad]), OrbitZ (z, z') and OrbitLong (l [m], dp/p). In
// multi-turn mode running position k is lattice position ((k - 1) mod N) + 1. Afterwards the first member of
// pair 5003 of OrbitX holds StartPosition. Dipole kicks of the kick memory act at the entrance of each unit, and
// those of the lattice exit N + 1 after unit N; pair `start` is left as given, the kicks of its unit acting on the
// particle only, while every later pair holds its unit's entrance kicks. Each slice of an RF element is a unit of
// its own. With orbitBends, bends are integrated for the particle's own momentum (TBendOrbitStep), as an
// off-momentum closed orbit needs; with offMomentum (the tracking roads, at every momentum), so are they, the
// quadrupoles and sextupoles (non-linear kicks on), the skew quadrupoles and the solenoids (coupling on); a magnet
// rebuilt about an off-axis orbit by its own passage between the orbit's frames at its faces. With
// tables, which says for what momentum the strength tables hold the magnets, the passages take the particle's own
// momentum: once a cavity or a momentum kick takes its dp/p off that, they scale the strengths to it.
struct TTablesMomentum {
    int RefPos = 1;   // the tables hold the strengths for a particle of dp/p DpP at RefPos (ScaleStrengthsAt)
    double DpP = 0;
};
// The steps of the lattice positions as one set of TrackElements' switches loads them, kept over many passes of
// a lattice whose tables do not change in between (the turns of an orbit's closure): a position's step is loaded
// on its first pass only. The keeper of the steps makes them for one set of switches and drops them before the
// tables change; a pass with tables loads every step afresh.
class TStepsKept {
public:
    TUnitStep& At(int p, const TTrackSwitches& s);

private:
    std::vector<TUnitStep> steps_;
    std::vector<char> loaded_;
};
void TrackElements(int start, int end, bool nonlinear, bool coupling, bool noScattering, bool noStraggling,
                   bool dipoleKicks, bool momentumKicks, bool misalignments, bool orbitBends = false,
                   bool offMomentum = false, const TTablesMomentum* tables = nullptr, TStepsKept* kept = nullptr);

}  // namespace latticor
