// Emittance growth from injection mismatch.
#include "aids/MismatchEmittance.h"

namespace latticor {

// Each function returns the whole emittance after the error, not just the growth. A perfect
// betatron match gives back eps, because beta gamma - alpha^2 = 1.
double BetatronMismatchEmittance(double eps, double betaL, double alphaL, double betaR, double alphaR) {
    const double gammaL = (1.0 + alphaL * alphaL) / betaL;
    const double gammaR = (1.0 + alphaR * alphaR) / betaR;
    return 0.5 * eps * (betaR * gammaL - 2.0 * alphaR * alphaL + gammaR * betaL);
}

double PositionMismatchEmittance(double eps, double betaL, double alphaL, double dx, double dxp) {
    const double gammaL = (1.0 + alphaL * alphaL) / betaL;
    // Betas in metres with offsets in mm and mrad give mm mrad directly, without a scale factor.
    return eps + 0.5 * (gammaL * dx * dx + 2.0 * alphaL * dx * dxp + betaL * dxp * dxp);
}

double WindowMismatchEmittance(double eps, double betaL, double theta) { return eps + 0.5 * betaL * theta * theta; }

}  // namespace latticor
