// Survey geometry of the reference orbit in the global frame (X, Y horizontal, Z up), the closing errors and
// closure of a ring, and the transition gamma from the momentum compaction of the bends.
#pragma once

#include <array>

namespace latticor {

// Where unit i leaves the reference orbit, seen from its entrance: in the optics' coordinates at the entrance
// (x, z, s, the unit's roll taken back out as its matrix takes it out), the exit point Offset and the exit's
// axes, column k of Axes its x, z and s axis. As the survey lays the unit out; a wiggler slice counts as
// straight.
struct TUnitFrame {
    std::array<double, 3> Offset{};
    std::array<std::array<double, 3>, 3> Axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};
TUnitFrame UnitExitFrame(int i);

// Lays the reference orbit out from the start point (X0, Y0, Z0) [m] with horizontal direction theta0, roll psi0
// and elevation phi0 [rad]; fills SurveyX, SurveyY, SurveyZ (entrance of every position, N+1 the exit), the
// closing errors, ClosedRing, RepeatsForRing and the total length UnitLength[N+1]. status is 1.
void LatticeGeometry(int& status, double X0, double Y0, double Z0, double theta0, double psi0, double phi0);

// I1 = the integral of D h ds [m] over the bending units, wigglers, helical dipoles and thin dipoles of the
// propagated dispersion (the vertical dispersion with the sign of its own equation D'' + K D = -h), and the
// path lengthening per dp/p of each user's matrix and deflector's matrix. An electrostatic bend counts
// (2 - beta^2) D h, the lag of its time of flight: I1 / C - 1 / gamma^2 is the slip factor of the element
// matrices' path rows.
double CompactionIntegral();
// The path lengthening per dp/p [m] of the orbit of the stored dispersion through the element matrix at position
// i (a user's matrix, a deflector's): L / gamma^2 - (R51 Dx + R52 Dx' + R53 Dz + R54 Dz' + R56), the entry
// dispersion taken, 0 for a drift.
double MatrixPathLengthening(int i);
// Transition gamma sqrt(C / I1), I1 = CompactionIntegral(); -1 when I1 < 0, 0 when I1 = 0.
double MomentumCompaction();
// The analysis' GammaTransition of a closed ring from its stored dispersion, on the uncoupled and the coupled
// road alike; 0 when the coupled road found no periodic dispersion (CoupledDispersionFailed says so). A lattice
// that is no closed ring keeps the value it has.
void StoreTransitionGamma();

}  // namespace latticor
