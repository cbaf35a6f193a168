// Synchrotron-radiation integrals of a ring from its bends, wigglers and helical dipoles and the Twiss tables.
#include "optics/RadiationIntegrals.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/Chromaticity.h"
#include "optics/Survey.h"

namespace latticor {

namespace {

constexpr double OneOverThreePi = 0.1061032953945969;

// The body functions of a bend of strength K over L: mean dispersion <D> = D0 f1 + D0' L f3 + h L f2 and the
// terms of the mean dispersion invariant, the exact averages under D'' + K D = h.
struct BodyFunctions {
    double f1, f2, f3, f4, f5;
};

// The ratios come from the helpers that switch to their Taylor series for small arguments; f5's numerator
// cancels to fifth order and takes its own series 1/20 -+ phi^2/168 + phi^4/2880 below phi = 0.1.
BodyFunctions BodyOf(double K, double L) {
    const double phi = std::sqrt(std::fabs(K)) * L;
    const double p2 = phi * phi;
    if (K >= 0) {
        const double f5 = phi < 0.1 ? 1.0 / 20 - p2 / 168 + p2 * p2 / 2880
                                    : (0.5 * std::cos(phi) * std::sin(phi) + 1.5 * phi - 2 * std::sin(phi)) /
                                          (p2 * p2 * phi);
        return {SinOverX(phi), L * XMinusSinOverX3(phi), OneMinusCosOverX2(phi), 2 * XMinusSinOverX3(2 * phi),
                f5 * L * L};
    }
    const double f5 = phi < 0.1 ? 1.0 / 20 + p2 / 168 + p2 * p2 / 2880
                                : (0.5 * CoshX(phi) * SinhX(phi) + 1.5 * phi - 2 * SinhX(phi)) / (p2 * p2 * phi);
    return {SinhOverX(phi), -L * XMinusSinhOverX3(phi), -OneMinusCoshOverX2(phi), -2 * XMinusSinhOverX3(2 * phi),
            f5 * L * L};
}

}  // namespace

void RadiationIntegralsBends(double& I1, double& I2, double& I3) {
    const int n = UnitCount;
    const double C = UnitLength[n + 1];
    // An imaginary transition energy (-1) keeps no value of the compaction integral: it is summed again.
    I1 = GammaTransition > 0 ? C / (GammaTransition * GammaTransition) : CompactionIntegral();
    I2 = I3 = 0;
    int i = 1;
    while (i <= n) {
        const std::string_view t = UnitType[i].view();
        const double L = UnitLength[i];
        int next = i + 1;
        if (t == "RBEND" || t == "SBEND" || t == "EBEND" || t == "EDEFL") {
            if (BendAngleX[i] != 0 || EBendAngleX[i] != 0) {
                const double h = CurvatureX(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
            if (BendAngleZ[i] != 0 || EBendAngleZ[i] != 0) {
                const double h = CurvatureZ(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
        } else if (t == "DWIGG") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = WigglerSetOfUnit(i);
            if (k >= 1) {
                const TWigglerSet& w = AuxWigglerSets[k];
                double f2 = 0, f3 = 0;
                for (int m = 1; m <= 6; ++m) {
                    const double r = w.Harmonics[m] / w.MaxField;
                    f2 += r * r;
                    f3 += r * r * r;
                }
                I2 += 0.5 * h * h * f2 * w.TotalLength;
                I3 += 4 * OneOverThreePi * h3 * f3 * w.TotalLength;
                next = i + std::max(1, w.Slices);
            } else {
                I2 += 0.5 * h * h * L;
                I3 += 4 * OneOverThreePi * h3 * L;
            }
        } else if (t == "MHELB") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = HelDipoleSetOfUnit(i);
            if (k >= 1) {
                const THelixSet& s = AuxHelDipoleSets[k];
                I2 += h * h * s.TotalLength;
                I3 += 8 * OneOverThreePi * h3 * s.TotalLength;
                next = i + std::max(1, s.Slices);
            } else {
                I2 += h * h * L;
                I3 += 8 * OneOverThreePi * h3 * L;
            }
        }
        i = next;
    }
}

// A vertical bend is the horizontal case turned by 90 degrees: its bend-plane dispersion is Dt = -Dz (the
// vertical equation D'' + K D = -h becomes Dt'' + K Dt = h) and its bend-plane focusing is -k, so K = h^2 + k
// and I4 takes h^3 (1 + 2 k / h^2) <Dt> L - h^2 (Dt0 tan e1 + Dt1 tan e2).
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5) {
    double I5x = 0, I5z = 0;
    RadiationIntegralsTwiss(I4x, I4z, I5, I5x, I5z);
}

void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5, double& I5x, double& I5z) {
    const int n = UnitCount;
    I4x = I4z = I5 = I5x = I5z = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string_view t = UnitType[i].view();
        if (t != "RBEND" && t != "SBEND") continue;
        double ax0 = AlphaX[i], az0 = AlphaZ[i], dpx0 = DispPrimeX[i], dpz0 = DispPrimeZ[i];
        double ax1 = AlphaX[i + 1], az1 = AlphaZ[i + 1], dpx1 = DispPrimeX[i + 1], dpz1 = DispPrimeZ[i + 1];
        double gx0 = (1 + ax0 * ax0) / BetaX[i], gz0 = (1 + az0 * az0) / BetaZ[i];
        double gx1 = (1 + ax1 * ax1) / BetaX[i + 1], gz1 = (1 + az1 * az1) / BetaZ[i + 1];
        EdgeCorrectedTwiss(i, dpx0, dpz0, ax0, az0, gx0, gz0, dpx1, dpz1, ax1, az1, gx1, gz1);
        const bool horizontal = BendAngleX[i] != 0;
        const double h = horizontal ? CurvatureX(i) : CurvatureZ(i);
        if (h == 0) continue;
        const double kq = QuadKOf(i);
        const double k = horizontal ? kq : -kq;  // bend-plane gradient in the horizontal sign rule
        const double K = h * h - k;
        const double sign = horizontal ? 1.0 : -1.0;
        const double beta0 = horizontal ? BetaX[i] : BetaZ[i];
        const double alpha0 = horizontal ? ax0 : az0;
        const double gamma0 = horizontal ? gx0 : gz0;
        const double D0 = sign * (horizontal ? DispX[i] : DispZ[i]);
        const double D1 = sign * (horizontal ? DispX[i + 1] : DispZ[i + 1]);
        const double Dp0 = sign * (horizontal ? dpx0 : dpz0);
        const double L = UnitLength[i];
        const BodyFunctions f = BodyOf(K, L);
        const double meanD = D0 * f.f1 + Dp0 * L * f.f3 + h * L * f.f2;
        const double i4 = h * h * h * (1 - 2 * k / (h * h)) * meanD * L -
                          h * h * (D0 * TanSafe(EdgeAngle1[i]) + D1 * TanSafe(EdgeAngle2[i]));
        (horizontal ? I4x : I4z) += i4;
        const double H0 = gamma0 * D0 * D0 + 2 * alpha0 * D0 * Dp0 + beta0 * Dp0 * Dp0;
        const double meanH = H0 + 2 * h * L * (-(gamma0 * D0 + alpha0 * Dp0) * f.f2 + (alpha0 * D0 + beta0 * Dp0) * f.f3) +
                             h * h * L * L * (gamma0 * f.f5 - alpha0 * L * f.f3 * f.f3 + beta0 * f.f4);
        (horizontal ? I5x : I5z) += std::fabs(h * h * h) * meanH * L;
    }
    I5 = I5x + I5z;
}

}  // namespace latticor
