// Polynomial reduction of eddy-current field errors and the ramp values of the ring's eddy option.
#include "aids/EddyMultipoles.h"

#include <algorithm>
#include <cmath>

#include "aids/AidFaults.h"

namespace latticor {

namespace {

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

}  // namespace

void ReduceEddyErrors(const TEddySamples& errors, const TEddyReductionInput& in, TEddyMultipoles& m, int& status) {
    status = 0;
    const double w = in.Width, brho = in.Rigidity;
    if (!(w > 0) || !(brho > 0)) {
        status = CodeNotPositive;
        return;
    }
    const double s = Sign(in.FieldSign);
    TEddyMultipoles r;
    if (in.Kind == TEddyMagnetKind::Quadrupole) {
        // E(u) = g u + d u^3 through E(h) = E_21 and E(h/2) = E_16, h = w/2.
        const double h = 0.5 * w;
        const double d = 4.0 * (errors[21] - 2.0 * errors[16]) / (3.0 * h * h * h);
        const double g = errors[21] / h - h * h * d;
        r.C1 = in.RampsAligned ? 0.0 : 0.5 * s * g / brho;
        r.C3 = 3.0 * s * d / brho;
    } else {
        // E(u) = E_11 + e2 u^2 + e4 u^4 with E(-w/4) = E_6 and E(+-w/2) = 0; P = -E has the coefficients
        // a = -e4 and c = -e2.
        const double W = w * w;
        const double a = 64.0 * ((4.0 / 3.0) * errors[6] - errors[11]) / (W * W);
        const double c = 4.0 * errors[11] / W - a * W / 4.0;
        // Horizontal bend: du' = -s E/B-rho = s P/B-rho; vertical bend: du' = +s E/B-rho = -s P/B-rho.
        const double t = in.Kind == TEddyMagnetKind::HorizontalBend ? s : -s;
        r.C0 = in.RampsAligned ? 0.0 : -t * 0.5 * errors[11] / brho;
        r.C2 = t * c / brho;
        r.C4 = 12.0 * t * a / brho;
    }
    m = r;
}

void EddyMagnetKindAt(int position, TEddyMagnetKind& kind, double& fieldSign) {
    if (UnitType[position] == "QUADR") {
        kind = TEddyMagnetKind::Quadrupole;
        fieldSign = Sign(QuadK[position]);
    } else if (BendAngleZ[position] != 0) {
        kind = TEddyMagnetKind::VerticalBend;
        fieldSign = Sign(BendAngleZ[position]);
    } else {
        kind = TEddyMagnetKind::HorizontalBend;
        fieldSign = Sign(BendAngleX[position]);
    }
}

double EddyRampMomentum(double pStart, double pEnd, double duration, double time, int& status) {
    status = 0;
    if (!(duration > 0)) {
        status = CodeNotPositive;
        return pStart;
    }
    const double t = std::clamp(time, 0.0, duration);
    return (pEnd - pStart) * t / duration + pStart;
}

double EddyPoleField(bool isDipole, double angle, double length, double k, double halfGap, double brho,
                     int& status) {
    status = 0;
    if (!isDipole) return std::abs(k) * halfGap * brho;
    if (!(length > 0)) {
        status = CodeNotPositive;
        return 0.0;
    }
    return std::abs(angle) * brho / length;
}

}  // namespace latticor
