// The passage of one particle through an electrostatic unit (see ElectricPassage.h).
#include "optics/ElectricPassage.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "optics/LensPassage.h"

namespace latticor {

void TElectricPass::Potential(double u, double v, double s, double& psi, double& du, double& dv) const {
    if (H != 0) {
        const double f = 1 + H * u, w = C / H;
        // R^2 - 1 and R - 1 formed from their small parts, so that no digits are lost near the axis.
        const double r2m1 = H * u * (2 + H * u) + H * H * v * v;
        const double r2 = 1 + r2m1, r = std::sqrt(r2), r3 = r2 * r;
        const double sphere = r2m1 / (r + 1) / r;  // 1 - 1 / R
        psi = (1 - w) * std::log1p(H * u) + w * sphere;
        du = (1 - w) * H / f + w * H * f / r3;
        dv = w * H * H * v / r3;
        return;
    }
    if (Helical) {
        // C + i S = w e^(-2 i a): the quadrupole's potential -K (u C - v S) / 2 at the axes' angle a, with the
        // derivatives -K C and K S, times g(Omega^2 r^2).
        const double a = Psi0 + Omega * s, c2 = std::cos(2 * a), s2 = std::sin(2 * a);
        const double C = u * c2 + v * s2, S = v * c2 - u * s2;
        const double w2 = Omega * Omega, psi2 = -0.5 * K * (u * C - v * S);
        const THelixProfile g = HelixProfile(w2 * (u * u + v * v));
        const double radial = psi2 * g.GPrime * 2 * w2;
        psi = psi2 * g.G;
        du = -K * C * g.G + radial * u;
        dv = K * S * g.G + radial * v;
    } else {
        psi = -0.5 * K * (u * u - v * v);
        du = -K * u;
        dv = K * v;
    }
    if (Order < 3) return;
    // w^(n-1) and w^n, and (n-1)!.
    const std::complex<double> z(u, v);
    std::complex<double> p(1, 0);
    double factorial = 1;
    for (int j = 1; j < Order; ++j) {
        p *= z;
        factorial *= j;
    }
    const std::complex<double> pn = p * z;
    const double a = Kn / factorial, an = a / Order;
    if (Skew) {
        psi -= an * pn.imag();
        du -= a * p.imag();
        dv -= a * p.real();
    } else {
        psi -= an * pn.real();
        du -= a * p.real();
        dv += a * p.imag();
    }
}

void TElectricPass::Move(TMagnetState& y, double delta) const {
    // The potential energy in units of the rest energy is U = gamma0 beta0^2 psi; the particle's momentum in units
    // of its own outside is then P^2 / P1^2 = 1 + U (U - 2 gamma) / (gamma beta)^2.
    const double g0 = Gamma, bg0sq = g0 * g0 - 1;
    const double scale = bg0sq / g0;
    const double bg2 = bg0sq * (1 + delta) * (1 + delta), gamma = std::sqrt(1 + bg2);
    auto flow = [&](const TMagnetState& a, double at) {
        double psi, du, dv;
        Potential(a[0], a[2], at, psi, du, dv);
        const double U = scale * psi;
        const double ps = std::sqrt(1 + U * (U - 2 * gamma) / bg2 - a[1] * a[1] - a[3] * a[3]);
        const double f = 1 + H * a[0];
        // d(P^2 / P1^2) / 2 by the offsets, over ps.
        const double g = (U - gamma) * scale / (bg2 * ps);
        return TMagnetState{f * a[1] / ps, H * ps + f * g * du, f * a[3] / ps, f * g * dv};
    };
    const int steps = std::max(MinSteps, static_cast<int>(std::ceil(std::fabs(L) / StepLength)));
    const double ds = L / steps;
    for (int s = 0; s < steps; ++s) y = RungeKuttaStep(y, ds, s * ds, ds, flow);
}

void TElectricUnit::Move(double w[4], double delta, double scale) const {
    TElectricPass e = Pass;
    if (Scaled) e.K *= scale, e.Kn *= scale;
    const int b = Vertical ? 2 : 0, o = Vertical ? 0 : 2;  // the bend plane's and the other plane's columns
    TMagnetState y{Sigma * w[b], 0, w[o], 0};
    SlopesToMomentaOf(Sigma * w[b + 1], w[o + 1], y[1], y[3]);
    e.Move(y, delta);
    double us, vs;
    MomentaToSlopesOf(y[1], y[3], us, vs);
    w[b] = Sigma * y[0], w[b + 1] = Sigma * us, w[o] = y[2], w[o + 1] = vs;
}

bool LoadElectricUnit(int p, int setsOf, bool nonlinear, bool coupling, double phaseStep, TElectricUnit& u) {
    const double L = UnitLength[p];
    if (CarriesAxisPath(p) || !(L > 0) || SextK[p] != 0) return false;
    const std::string_view type = UnitType[p].view();
    TElectricPass e;
    e.L = L;
    const double gamma = 1.0 + MassNumber * KinEnergy[p] / RestMass;
    e.Gamma = gamma;
    double roll = RollAngle[p];
    bool scaled = true, vertical = false;
    double sigma = 1;
    // A multipole component of order 3 to 5 (-3 to -5 with coupling) as a thick kick would take it.
    const auto component = [&](int n, double kn) {
        if (kn == 0 || std::abs(n) < 3 || std::abs(n) > 5 || (n < 0 && !coupling)) return;
        e.Order = std::abs(n);
        e.Skew = n < 0;
        e.Kn = kn;
    };
    // An electrostatic bend of frame angle th [rad] in the plane of `vertical`, its electrodes' transverse curvature
    // taken in the sign of its strength s (an EBEND's angle, an EPOLE's knL), as its matrix takes it.
    const auto bend = [&](double th, double s) {
        e.H = std::fabs(th) / L;
        // The bend turns as a magnetic bend of its angle; the electrodes' curvature is taken in its own frame.
        sigma = vertical ? (th > 0 ? -1.0 : 1.0) : (th > 0 ? 1.0 : -1.0);
        const int set = EBendSetOfUnit(setsOf > 0 ? setsOf : p);
        const double c = set >= 1 ? AuxEBendSets[set].TransverseCurvature : 0.0;
        e.C = s > 0 ? c : -c;
        scaled = false;
    };
    if (type == "EBEND") {
        if ((EBendAngleX[p] == 0.0) == (EBendAngleZ[p] == 0.0) || EMultipoleKnL[p] != 0) return false;
        vertical = EBendAngleX[p] == 0.0;
        const double th = vertical ? EBendAngleZOf(p) : EBendAngleXOf(p);
        if (th == 0) return false;
        bend(th, th);
    } else if (IsElectricDipole(p)) {
        // The EBEND of its frame.
        vertical = MultipoleOrder[p] == -1;
        const double th = vertical ? EDipoleAngleZOf(p) : EDipoleAngleXOf(p);
        if (th == 0) return false;
        bend(th, EMultipoleKnLOf(p));
    } else if (type == "EQUAD" && nonlinear) {
        e.K = EQuadKOf(p);
        component(MultipoleOrder[p], EMultipoleKnL[p] == 0 ? 0.0 : EMultipoleKnLOf(p) / L);
        if (e.K == 0 && e.Order == 0) return false;
    } else if (type == "EPOLE" && nonlinear && EMultipoleKnL[p] != 0) {
        const int n = MultipoleOrder[p];
        const double k = EMultipoleKnLOf(p) / L;
        if (n == 2 || (n == -2 && coupling)) {
            e.K = k;
            if (n == -2) roll += std::numbers::pi / 4;
        } else {
            component(n, k);
            if (e.Order == 0) return false;
        }
    } else {
        return false;
    }
    // Steps by the phase they advance in the unit's focusing, as the magnets' (the multipole's gradient 1 cm off
    // the axis).
    const double chroma = ElectricChromaticFactor(gamma);
    double focus = std::fabs(e.H * e.H * chroma - e.C * e.H) + std::fabs(e.C * e.H) + std::fabs(e.K);
    if (e.Order >= 3) focus += std::fabs(e.Kn) * std::pow(0.01, e.Order - 2) / (e.Order == 5 ? 2.0 : 1.0);
    u.Focusing = std::sqrt(focus);
    e.StepLength = u.Focusing > 0 ? phaseStep / u.Focusing : L;
    e.MinSteps = 1;
    u.Pass = e;
    u.Roll = roll;
    u.Vertical = vertical, u.Sigma = sigma;
    u.Scaled = scaled;
    u.Chroma = chroma;
    return true;
}

}  // namespace latticor
