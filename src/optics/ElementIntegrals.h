// Integrals of the optical functions over the body of one unit: beta, its square root, the dispersion and the
// products beta D, gamma D and alpha D', each per plane, numerically from the values and slopes at the unit's
// ends or analytically from the closed-form solutions inside the element. 999.0 marks "no analytic form".
#pragma once

#include "core/FaceFringe.h"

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

// A bend rolled by its RollAngle acts in its own frame x_u = c x + s z, z_u = -s x + c z (c, s of the roll):
// IntDispX and IntDispZ integrate its dispersion there and turn the result back into the plane asked, while
// UnitFrameIntDisp gives the closed-form integral of the frame's own plane x (true) or z. Both equal the lab
// integral for a unit without roll. The analytic IntBetaX and IntBetaZ of a rolled bend follow each lab plane's
// motion through the two planes of the frame.
double UnitFrameIntDisp(int i, bool x);  // m^2

// The thin lenses of one pole face, of angle e [rad], of the bend at position i for the bending curvature h
// [m-1], as in its matrix: the bend plane gets x' += qBend x, the other plane z' += qOther z. False when the
// face, corrected for its fringe field, has the angle 0 and no lens.
bool PoleFaceLenses(int i, TBendFace face, double h, double e, double& qBend, double& qOther);
// The same for a caller that holds tanE = TanSafe(e) already.
bool PoleFaceLenses(int i, TBendFace face, double h, double e, double tanE, double& qBend, double& qOther);

// The closed-form integrals of one plane of unit i formed from one set-up: beta always, beta D, gamma D and
// alpha D' when withDisp (else 0); each equals the matching Int...(i, true). EdgeCorrected: the unit is a
// magnetic bend with curvature, and the ends hold D', alpha and gamma just inside its pole faces as
// EdgeCorrectedTwissX / Z give them.
struct TPlaneIntegrals {
    double Beta = 0, BetaDisp = 0, GammaDisp = 0, AlphaDispPrime = 0;
    bool EdgeCorrected = false;
    double DispPrime0 = 0, Alpha0 = 0, Gamma0 = 0, DispPrime1 = 0, Alpha1 = 0, Gamma1 = 0;
};
void AnalyticPlaneIntegrals(int i, bool x, bool withDisp, TPlaneIntegrals& out);

// The values just inside the pole faces of the bend at position i: its edge lenses applied to copies of D', alpha
// and gamma at the entrance (0) and, crossed backwards, at the exit (1); beta and D are not changed by a thin
// lens. X: the horizontal-plane kicks, Z: the vertical-plane kicks.
void EdgeCorrectedTwissX(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1);
void EdgeCorrectedTwissZ(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1);

}  // namespace latticor
