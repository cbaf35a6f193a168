// Paraxial chromaticities of a ring (dQ/(dp/p)) or a line (d mu/(dp/p) of the whole lattice, rad) from the
// stored Twiss functions and dispersion, by two alternative formulas; and the Twiss values just inside the pole
// faces of a bend.
#pragma once

namespace latticor {

// Ring forms: ChromX, ChromZ from the beta-weighted sums of the chromatic focusing errors; tune derivatives in a
// closed ring analysed as a ring, phase-advance derivatives [rad] otherwise. 1: thin-lens formula, 2: second.
void RingChromaticity();
void RingChromaticity2();
// Line forms: the chromatic errors for dp/p = 0.001 applied as thin lenses, their exact phase shifts at the
// lattice exit added up; ChromX, ChromZ in rad per unit dp/p.
void LineChromaticity();
void LineChromaticity2();

// The edge lenses of the bend at position i applied to copies of D', alpha and gamma of both planes at the
// entrance (0) and, crossed backwards, at the exit (1).
void EdgeCorrectedTwiss(int i, double& dispPrimeX0, double& dispPrimeZ0, double& alphaX0, double& alphaZ0,
                        double& gammaX0, double& gammaZ0, double& dispPrimeX1, double& dispPrimeZ1,
                        double& alphaX1, double& alphaZ1, double& gammaX1, double& gammaZ1);

}  // namespace latticor
