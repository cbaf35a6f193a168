// First-order linear-coupling coefficients of the difference and sum resonances, the dispersion created by
// skew elements, the mode rotation angle and the dispersion tilt, and the driving terms of a general resonance
// nx Qx + nz Qz = p (|nx| + |nz| <= 5), at every observation position of a ring from its uncoupled optics.
// Results in OrbitX (C-), OrbitZ (C+), ResultPairsX, ResultPairsLong and ResultPairsZ; strengths are read in
// normalised form through the accessors.
#pragma once

namespace latticor {

// status of the sums: 1 a source was found, 3 none. The skew kicks of KickMemory (1..N + 1) are sources only
// while skew-quadrupole kicks hold the memory.
// Single azimuthal harmonics pDiff (Qx - Qz = pDiff) and pSum (Qx + Qz = pSum) at positions start..end.
void LinearCoupling(int& status, int pDiff, int pSum, int start, int end, bool difference, bool sum);
// The same summed over all azimuthal harmonics.
void LinearCouplingModes(int& status, int start, int end, bool difference, bool sum);
// Driving term of nx Qx + nz Qz = p into the OrbitX pairs ((1, -1) and (1, 1) by the coupling sums).
void NonLinearResonances(int& status, int nx, int nz, int p, bool summed);
// Rotation angle of the coupled modes [rad] into ResultPairsZ[2i-1], i = 1..N+1, from the real part of C-.
void CouplingRotationAngle(int p);
// Tilt [rad] of the total dispersion vector into ResultPairsZ[2i], i = 1..N+1.
void DispersionTilt();

}  // namespace latticor
