// Paraxial chromaticity of rings and lines by the thin-lens formula (1) and the second formula (2).
#include "optics/Chromaticity.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/ElementIntegrals.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

// Optics of one unit: stored values at its entrance (0) and exit (1), and the edge-corrected copies (c).
struct UnitOptics {
    double L = 0;
    double bx0 = 0, ax0 = 0, dx0 = 0, dpx0 = 0, bz0 = 0, az0 = 0, dz0 = 0, dpz0 = 0;
    double bx1 = 0, ax1 = 0, dx1 = 0, dpx1 = 0, bz1 = 0, az1 = 0, dz1 = 0, dpz1 = 0;
    double cax0 = 0, caz0 = 0, cgx0 = 0, cgz0 = 0, cdpx0 = 0, cdpz0 = 0;
    double cax1 = 0, caz1 = 0, cgx1 = 0, cgz1 = 0, cdpx1 = 0, cdpz1 = 0;
};

UnitOptics LoadOptics(int i) {
    UnitOptics o;
    o.L = UnitLength[i];
    o.bx0 = BetaX[i], o.ax0 = AlphaX[i], o.dx0 = DispX[i], o.dpx0 = DispPrimeX[i];
    o.bz0 = BetaZ[i], o.az0 = AlphaZ[i], o.dz0 = DispZ[i], o.dpz0 = DispPrimeZ[i];
    o.bx1 = BetaX[i + 1], o.ax1 = AlphaX[i + 1], o.dx1 = DispX[i + 1], o.dpx1 = DispPrimeX[i + 1];
    o.bz1 = BetaZ[i + 1], o.az1 = AlphaZ[i + 1], o.dz1 = DispZ[i + 1], o.dpz1 = DispPrimeZ[i + 1];
    o.cax0 = o.ax0, o.caz0 = o.az0, o.cdpx0 = o.dpx0, o.cdpz0 = o.dpz0;
    o.cax1 = o.ax1, o.caz1 = o.az1, o.cdpx1 = o.dpx1, o.cdpz1 = o.dpz1;
    o.cgx0 = (1 + o.ax0 * o.ax0) / o.bx0, o.cgz0 = (1 + o.az0 * o.az0) / o.bz0;
    o.cgx1 = (1 + o.ax1 * o.ax1) / o.bx1, o.cgz1 = (1 + o.az1 * o.az1) / o.bz1;
    return o;
}

// The chromatic focusing errors of unit i summed into sx, sz: beta-weighted for the ring forms, per unit
// length of beta (thin-lens strengths) for the line forms.
void UnitTerms(int i, int formula, bool line, double& sx, double& sz) {
    const std::string_view type = UnitType[i].view();
    if (type == "THINQ" || (type == "MPOLE" && MultipoleOrder[i] == 2)) {
        const double kl = type == "THINQ" ? ThinQuadKLOf(i) : MultipoleKnLOf(i);
        sx += -kl * (line ? 1 : BetaX[i]);
        sz += kl * (line ? 1 : BetaZ[i]);
        return;
    }
    if (type == "MPOLE" && MultipoleOrder[i] == 3) {
        const double knl = MultipoleKnLOf(i);
        const double d = DispX[i] + DispZ[i];
        sx += knl * (line ? 1 : BetaX[i]) * d;
        sz += -knl * (line ? 1 : BetaZ[i]) * d;
        return;
    }
    if (!(type == "QUADR" || type == "SBEND" || type == "RBEND" || type == "SEXTU")) return;

    const TIntegralCache cache;  // the integrals below share the set-up of this unit
    UnitOptics o = LoadOptics(i);
    const double hx = CurvatureX(i), hz = CurvatureZ(i);
    const double k2 = SextKOf(i);
    // The ring forms take every integral of a plane from one set-up; only the integrals some term below uses
    // are formed: the beta D products and the bend integrals enter through the sextupole strength and the bend
    // terms of their plane, and an unused one stays 0 and adds an exact 0.
    const bool withSext = k2 != 0, bendX = BendAngleX[i] != 0, bendZ = BendAngleZ[i] != 0;
    TPlaneIntegrals px, pz;
    if (!line) {
        AnalyticPlaneIntegrals(i, true, withSext || bendX, px);
        AnalyticPlaneIntegrals(i, false, withSext || bendZ, pz);
    }
    if (hx != 0 || hz != 0) {
        if (px.EdgeCorrected && pz.EdgeCorrected) {
            o.cdpx0 = px.DispPrime0, o.cax0 = px.Alpha0, o.cgx0 = px.Gamma0;
            o.cdpx1 = px.DispPrime1, o.cax1 = px.Alpha1, o.cgx1 = px.Gamma1;
            o.cdpz0 = pz.DispPrime0, o.caz0 = pz.Alpha0, o.cgz0 = pz.Gamma0;
            o.cdpz1 = pz.DispPrime1, o.caz1 = pz.Alpha1, o.cgz1 = pz.Gamma1;
        } else {
            EdgeCorrectedTwiss(i, o.cdpx0, o.cdpz0, o.cax0, o.caz0, o.cgx0, o.cgz0, o.cdpx1, o.cdpz1, o.cax1,
                               o.caz1, o.cgx1, o.cgz1);
        }
    }
    const double k = QuadKOf(i);
    const double L = o.L;
    const double t1 = TanSafe(EdgeAngle1[i]), t2 = TanSafe(EdgeAngle2[i]);

    // Weights of the two planes at the two ends: beta in the ring forms, 1 in the line forms; the terms that the
    // ring forms weight by beta are divided by it in the line forms.
    const double wx0 = line ? 1 / o.bx0 : 1, wx1 = line ? 1 / o.bx1 : 1;
    const double wz0 = line ? 1 / o.bz0 : 1, wz1 = line ? 1 / o.bz1 : 1;

    double iBx, iBz, iBDx, iBxDz, iBDz, iBzDx;
    if (line) {
        iBx = L;
        iBz = L;
        iBDx = IntDispX(i, true);
        iBDz = IntDispZ(i, true);
        iBzDx = iBDx;
        iBxDz = iBDz;
    } else {
        iBx = px.Beta;
        iBz = pz.Beta;
        iBDx = withSext || bendX ? px.BetaDisp : 0;
        iBxDz = withSext || bendZ
                    ? IntegrateProductEnds(o.bx0, o.dz0, -2 * o.cax0, o.cdpz0, o.bx1, o.dz1, -2 * o.cax1, o.cdpz1, L)
                    : 0;
        iBDz = withSext || bendZ ? pz.BetaDisp : 0;
        iBzDx = withSext || bendX
                    ? IntegrateProductEnds(o.bz0, o.dx0, -2 * o.caz0, o.cdpx0, o.bz1, o.dx1, -2 * o.caz1, o.cdpx1, L)
                    : 0;
    }
    // Cross-plane gamma D terms (gamma copies).
    const double tz = L / 2 * (o.dx0 * o.cgz0 * wz0 + o.dx1 * o.cgz1 * wz1);
    const double tx = L / 2 * (o.dz0 * o.cgx0 * wx0 + o.dz1 * o.cgx1 * wx1);

    sx += (hx * hx - k) * iBx + k2 * (iBDx + iBxDz);
    sz += (k + hz * hz) * iBz - k2 * (iBzDx + iBDz);

    // Edge terms of the beta-weighted sums, "t beta" in the ring forms and t in the line forms.
    const double ebx0 = t1 * o.bx0 * wx0, ebx1 = t2 * o.bx1 * wx1;
    const double ebz0 = t1 * o.bz0 * wz0, ebz1 = t2 * o.bz1 * wz1;

    if (BendAngleX[i] != 0) {
        const double iGDx = line ? IntGammaDispX(i, true) : px.GammaDisp;
        // Boundary terms beta_p D'x (D' copies).
        const double bndX = o.bx0 * o.cdpx0 * wx0 - o.bx1 * o.cdpx1 * wx1;
        const double bndZ = o.bz0 * o.cdpx0 * wz0 - o.bz1 * o.cdpx1 * wz1;
        if (formula == 1) {
            // Edge factors of a horizontal bend. A pole face of angle e, seen by a particle at x, adds or removes
            // a wedge of field of length x tan e, where the curvature of the field is h(x) = h - k x (gradient of
            // the combined-function bend, focusing k negative). The bend-plane kick is therefore
            // x' = tan(e) x h(x) / (1 + dp/p); about the off-momentum orbit x = Dx dp/p its focusing term is
            // tan(e) (h - 2 k Dx dp/p) / (1 + dp/p) = tan(e) (h - (h + 2 k Dx) dp/p) to first order, so the
            // chromatic change of the edge lens is -tan(e) (|h| + 2 k Dx) dp/p, the |h| tan e of the edge lens
            // of the bend matrices with the gradient term that the orbit offset brings.
            const double f0 = std::fabs(hx) + 2 * k * o.dx0;
            const double f1 = std::fabs(hx) + 2 * k * o.dx1;
            sx += 3 * k * hx * iBDx + hx * hx * iBx - hx * hx * hx * iBDx - hx * iGDx - f0 * ebx0 - f1 * ebx1 +
                  hx * bndX;
            sz += -k * hx * iBzDx - hx * tz + f0 * ebz0 + f1 * ebz1 - hx * bndZ;
        } else {
            const double iADx = line ? L / 2 * (o.cax0 * o.cdpx0 / o.bx0 + o.cax1 * o.cdpx1 / o.bx1)
                                     : px.AlphaDispPrime;
            // tan^2 terms (beta_p D'x - 2 alpha_p Dx), stored values.
            const double sqx0 = (o.bx0 * o.dpx0 - 2 * o.ax0 * o.dx0) * wx0;
            const double sqx1 = (o.bx1 * o.dpx1 - 2 * o.ax1 * o.dx1) * wx1;
            const double sqz0 = (o.bz0 * o.dpx0 - 2 * o.az0 * o.dx0) * wz0;
            const double sqz1 = (o.bz1 * o.dpx1 - 2 * o.az1 * o.dx1) * wz1;
            sx += 2 * k * hx * iBDx + 2 * hx * iADx - hx * iGDx - std::fabs(hx) * (ebx0 + ebx1) +
                  hx * t1 * t1 * sqx0 - hx * t2 * t2 * sqx1;
            sz += -k * hx * iBzDx - hx * tz + std::fabs(hx) * (ebz0 + ebz1) - hx * t1 * t1 * sqz0 +
                  hx * t2 * t2 * sqz1 - hx * bndZ;
        }
    }

    if (BendAngleZ[i] != 0) {
        const double iGDz = line ? IntGammaDispZ(i, true) : pz.GammaDisp;
        const double bndX = o.bx0 * o.cdpz0 * wx0 - o.bx1 * o.cdpz1 * wx1;
        const double bndZ = o.bz0 * o.cdpz0 * wz0 - o.bz1 * o.cdpz1 * wz1;
        if (formula == 1) {
            // Edge factors of a vertical bend: the horizontal ones in the bend's own frame, whose outward axis
            // is -z (dispersion -Dz) and whose bend-plane gradient is -k (the unit focuses z by +k), so the
            // gradient term 2 (-k)(-Dz) keeps the sign of the horizontal case.
            const double g0 = std::fabs(hz) + 2 * k * o.dz0;
            const double g1 = std::fabs(hz) + 2 * k * o.dz1;
            sx += g0 * ebx0 + g1 * ebx1 - k * hz * iBxDz + hz * tx + hz * bndX;
            sz += 3 * k * hz * iBDz + hz * hz * iBz + hz * hz * hz * iBDz + hz * iGDz - g0 * ebz0 - g1 * ebz1 -
                  hz * bndZ;
        } else {
            const double iADz = line ? L / 2 * (o.caz0 * o.cdpz0 / o.bz0 + o.caz1 * o.cdpz1 / o.bz1)
                                     : pz.AlphaDispPrime;
            const double sqx0 = (o.bx0 * o.dpz0 - 2 * o.ax0 * o.dz0) * wx0;
            const double sqx1 = (o.bx1 * o.dpz1 - 2 * o.ax1 * o.dz1) * wx1;
            const double sqz0 = (o.bz0 * o.dpz0 - 2 * o.az0 * o.dz0) * wz0;
            const double sqz1 = (o.bz1 * o.dpz1 - 2 * o.az1 * o.dz1) * wz1;
            sx += std::fabs(hz) * (ebx0 + ebx1) - k * hz * iBxDz + hz * tx + hz * t1 * t1 * sqx0 -
                  hz * t2 * t2 * sqx1 + hz * bndX;
            sz += 2 * k * hz * iBDz - 2 * hz * iADz + hz * iGDz - std::fabs(hz) * (ebz0 + ebz1) -
                  hz * t1 * t1 * sqz0 + hz * t2 * t2 * sqz1;
        }
    }
}

void RingForm(int formula) {
    double sx = 0, sz = 0;
    ChromX = 0;
    ChromZ = 0;
    for (int i = 1; i <= UnitCount; ++i) UnitTerms(i, formula, false, sx, sz);
    if (WorkingWindow == "line" || !ClosedRing) {
        ChromX = -0.5 * sx;
        ChromZ = -0.5 * sz;
    } else {
        ChromX = -0.25 * (1 / std::numbers::pi) * sx;
        ChromZ = -0.25 * (1 / std::numbers::pi) * sz;
    }
}

// Phase advance change at the lattice exit caused by a thin lens q after a stretch of plane block A, R the
// whole-lattice block, beta0/alpha0/gamma0 the entry values and beta1 the exit value.
double PhaseShift(double b, double q, double r11, double r12, double a11, double a12, double beta0, double alpha0,
                  double gamma0, double beta1) {
    if (std::fabs(b * q) <= 1e-20) return 0;
    const double u = beta1 / (b * q) + beta0 * r11 * a11 - alpha0 * (r12 * a11 + r11 * a12) + gamma0 * r12 * a12;
    return std::atan2(-b / u, 1.0);
}

void LineForm(int formula) {
    constexpr double delta = 0.001;
    const int n = UnitCount;
    ChromX = 0;
    ChromZ = 0;
    TMatrix6 ax, az;
    ax(1, 1) = ax(2, 2) = 1;
    az(1, 1) = az(2, 2) = 1;
    const int m = n + 1;
    const double gx0 = (1 + AlphaX[1] * AlphaX[1]) / BetaX[1];
    const double gz0 = (1 + AlphaZ[1] * AlphaZ[1]) / BetaZ[1];
    for (int i = 1; i <= n - 1; ++i) {
        PremultPlaneBlocks(i, ax, az);
        const double bx = R12[m] * ax(1, 1) - R11[m] * ax(1, 2);
        const double bz = R34[m] * az(1, 1) - R33[m] * az(1, 2);
        double sx = 0, sz = 0;
        UnitTerms(i, formula, true, sx, sz);
        const double qx = delta * sx, qz = delta * sz;
        ChromX += PhaseShift(bx, qx, R11[m], R12[m], ax(1, 1), ax(1, 2), BetaX[1], AlphaX[1], gx0, BetaX[m]);
        ChromZ += PhaseShift(bz, qz, R33[m], R34[m], az(1, 1), az(1, 2), BetaZ[1], AlphaZ[1], gz0, BetaZ[m]);
    }
    ChromX /= delta;
    ChromZ /= delta;
}

}  // namespace

void RingChromaticity() { RingForm(1); }
void RingChromaticity2() { RingForm(2); }
void LineChromaticity() { LineForm(1); }
void LineChromaticity2() { LineForm(2); }

void EdgeCorrectedTwiss(int i, double& dispPrimeX0, double& dispPrimeZ0, double& alphaX0, double& alphaZ0,
                        double& gammaX0, double& gammaZ0, double& dispPrimeX1, double& dispPrimeZ1,
                        double& alphaX1, double& alphaZ1, double& gammaX1, double& gammaZ1) {
    EdgeCorrectedTwissX(i, dispPrimeX0, alphaX0, gammaX0, dispPrimeX1, alphaX1, gammaX1);
    EdgeCorrectedTwissZ(i, dispPrimeZ0, alphaZ0, gammaZ0, dispPrimeZ1, alphaZ1, gammaZ1);
}

}  // namespace latticor
