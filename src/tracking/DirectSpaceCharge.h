// Direct space charge between the macro-particles of distribution tracking: the pairwise kicks of one element
// and the figure of merit of the element lengths that the space-charge dialog subdivides the lattice against.
#pragma once

#include "core/PhysicalConstants.h"

namespace latticor {



// SpChKickX, SpChKickZ [rad] of particles 1..count for an element of length L [m], each macro-particle carrying
// current [A]: the 2-D Coulomb kicks between the live particles, K = mu0 L I / (2 pi (gamma^2 - 1) B rho) times
// the sum of du / r^2 (RelGamma and MagRigidity as they stand). A pair acts in a plane only when the second
// particle lies outside the band that the first sweeps across the element in that plane; r^2 < 1e-10 m^2 weighs
// 1e10.
void DirectSpaceChargeKicks(int count, double length, double current);

// The largest max(L sqrt((1 + alphaX^2) / betaX), L sqrt((1 + alphaZ^2) / betaZ)) over the units of non-zero
// length, Twiss values at their entrance; 0 when no unit has a length.
double FigureOfMerit();

}  // namespace latticor
