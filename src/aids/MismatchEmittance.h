// Emittance after filamentation of a beam injected into a ring with a betatron mismatch, a position and angle
// error, or through a thin scattering window; one plane at a time. Emittances are one-sigma, pi mm mrad.
#pragma once

namespace latticor {

// Betatron mismatch of the line's (betaL, alphaL) to the ring's matched (betaR, alphaR) [m, -]:
// eps1 = eps (betaR gammaL - 2 alphaR alphaL + gammaR betaL)/2, gamma = (1 + alpha^2)/beta. Betas positive.
double BetatronMismatchEmittance(double eps, double betaL, double alphaL, double betaR, double alphaR);

// Position error dx [mm] and angle error dxp [mrad] at a point of line Twiss (betaL, alphaL): the invariant of
// the offset added to eps, eps2 = eps + (gammaL dx^2 + 2 alphaL dx dxp + betaL dxp^2)/2.
double PositionMismatchEmittance(double eps, double betaL, double alphaL, double dx, double dxp);

// Thin window of RMS projected scattering angle theta [mrad]: eps3 = eps + betaL theta^2/2.
double WindowMismatchEmittance(double eps, double betaL, double theta);

}  // namespace latticor
