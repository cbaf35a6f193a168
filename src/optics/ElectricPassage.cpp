// The passage of one particle through an electrostatic unit (see ElectricPassage.h).
#include "optics/ElectricPassage.h"

#include <algorithm>
#include <cmath>
#include <complex>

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

}  // namespace latticor
