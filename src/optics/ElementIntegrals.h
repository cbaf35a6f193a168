// Integrals of the optical functions over the body of one unit: beta, its square root, the dispersion and the
// products beta D, gamma D and alpha D', each per plane, numerically from the values and slopes at the unit's
// ends or analytically from the closed-form solutions inside the element. 999.0 marks "no analytic form".
#pragma once

namespace latticor {

constexpr double NoAnalyticIntegral = 999.0;

// While one lives, the analytic integrals share their set-up (ends, edge lenses, focusing and principal
// solutions) between calls for the same position and plane, so that the sums that ask several integrals of one
// unit prepare it once. The tables must not change while it lives.
class TIntegralCache {
public:
    TIntegralCache();
    ~TIntegralCache();
    TIntegralCache(const TIntegralCache&) = delete;
    TIntegralCache& operator=(const TIntegralCache&) = delete;
};

// i: lattice position 1..N; analytic false: end-point rules, true: closed forms by element type. The horizontal
// integrals use the plane x (K = -k in a quadrupole, D'' + K D = +h), the vertical ones z (K = +k, D'' + K D = -h).
double IntBetaX(int i, bool analytic);            // m^2
double IntBetaZ(int i, bool analytic);
double IntSqrtBetaX(int i, bool analytic);        // m^1.5
double IntSqrtBetaZ(int i, bool analytic);
double IntDispX(int i, bool analytic);            // m^2
double IntDispZ(int i, bool analytic);
double IntBetaDispX(int i, bool analytic);        // m^3
double IntBetaDispZ(int i, bool analytic);
double IntGammaDispX(int i, bool analytic);       // m
double IntGammaDispZ(int i, bool analytic);
double IntAlphaDispPrimeX(int i, bool analytic);  // m
double IntAlphaDispPrimeZ(int i, bool analytic);

// The values just inside the pole faces of the bend at position i: its edge lenses applied to copies of D', alpha
// and gamma at the entrance (0) and, crossed backwards, at the exit (1); beta and D are not changed by a thin
// lens. X: the horizontal-plane kicks, Z: the vertical-plane kicks.
void EdgeCorrectedTwissX(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1);
void EdgeCorrectedTwissZ(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1);

}  // namespace latticor
