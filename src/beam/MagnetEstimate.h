// Estimate of conventional iron-dominated magnets for the confirmed beam: for every dipole, quadrupole, skew
// quadrupole and sextupole the field or gradient it needs, the field at the pole tip, the yoke length and the
// ampere-turns per pole with the unit's half gap.
#pragma once

#include <string>

namespace latticor {

// Status of the estimate.
enum : int {
    MagnetEstimateDone = 1,
    MagnetEstimateNoGaps = 2,  // a family present in the lattice has no half gap at all; nothing was written
};

// The refusal text for the families (SBEND and RBEND; QUADR; SEXTU) that the lattice holds without any unit of
// them having a non-zero half gap, e.g. "No gap data for: Dipole(s)and sextupole(s)"; empty when there is none.
std::string MissingGapText();

// Fills pair i of ResultPairsX with (B [T], G [T/m] or G2 [T/m2], the field at the pole tip |Bp| [T]) and of
// ResultPairsZ with (yoke length [m], NI [A]) for i = 1..N, from the normalised strengths, HalfGap g and
// MagRigidity:
//   dipole B = angle Brho / L, Bp = B; quadrupole G = k Brho, Bp = g G; sextupole G2 = k2 Brho, Bp = g^2 G2 / 2;
//   yoke L - c g, or L - (2 - |Bp|) c g above 1 T, with c = 1.3, 1, 0.5; NI = |B| g / mu0, |G| g^2 / (2 mu0),
//   |G2| g^3 / (6 mu0), times the saturation factor 1 + a (|Bp| - 1.2)^3 above 1.2 T, a = 0.6, 0.3, 0.3.
// Other units and zero-length dipoles keep four zeros. Then the magnet table is valid and the results that
// share the stores are invalidated. Refused with MagnetEstimateNoGaps (and MissingGapText) before anything is
// written.
void EstimateConventionalMagnets(int& status);

}  // namespace latticor
