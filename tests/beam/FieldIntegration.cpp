// The direct integration of the paraxial equations of motion through an axial RF field.
#include "FieldIntegration.h"

#include <cmath>

#include "core/Globals.h"

namespace latticor::testing {

namespace {

// Integrate packs one particle's state into a vector, passes RungeKutta a right-hand side built on
// the field model, and returns the vector advanced to s1. The ion comes from the globals
// ChargeState, MassNumber and RestMass, which must be set beforehand; its speed is recomputed from
// the running momentum at each stage.
constexpr double kLight = 299792458.0;  // m/s
using Vec = std::vector<double>;

}  // namespace

double GammaOf(double p) { return std::sqrt(std::pow(MassNumber * p / RestMass, 2) + 1.0); }
double BetaOf(double p) { const double g = GammaOf(p); return std::sqrt(1.0 - 1.0 / (g * g)); }

void RungeKutta(const std::function<void(double, const Vec&, Vec&)>& f, Vec& y, double s0, double s1, int n) {
    const double ds = (s1 - s0) / n;
    const size_t m = y.size();
    Vec k1(m), k2(m), k3(m), k4(m), t(m);
    for (int i = 0; i < n; ++i) {
        const double s = s0 + i * ds;
        // f must write all entries of its output, since k1 to k4 keep the previous step's values.
        f(s, y, k1);
        for (size_t j = 0; j < m; ++j) t[j] = y[j] + ds / 2 * k1[j];
        f(s + ds / 2, t, k2);
        for (size_t j = 0; j < m; ++j) t[j] = y[j] + ds / 2 * k2[j];
        f(s + ds / 2, t, k3);
        for (size_t j = 0; j < m; ++j) t[j] = y[j] + ds * k3[j];
        f(s + ds, t, k4);
        for (size_t j = 0; j < m; ++j) y[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
}

Vec Integrate(const FieldModel& m, double s0, double s1, double psi, double p, double x, double xp, double z,
              double zp) {
    const double Q = ChargeState, A = MassNumber;
    // Slopes enter as transverse momenta and stay so in the result: the exit slope is y[3] / y[1].
    Vec y = {psi, p, x, xp * p, z, zp * p};
    auto f = [&](double s, const Vec& u, Vec& d) {
        const double v = BetaOf(u[1]) * kLight;
        const double Ez = m.b(s) * std::sin(u[0]);
        const double magnetic = m.magnetic ? v / (kLight * kLight) * m.b(s) * m.omega * std::cos(u[0]) : 0;
        const double grad = m.db(s) * std::sin(u[0]) + magnetic;
        // ex and ez may be left empty, and calling an empty std::function throws; b and db are
        // called unchecked.
        const double fx = -0.5 * grad + (m.ex ? m.ex(s) * std::sin(u[0]) : 0);
        const double fz = -0.5 * grad + (m.ez ? m.ez(s) * std::sin(u[0]) : 0);
        d[0] = m.omega / v;
        d[1] = Q * Ez * kLight / (A * v);
        d[2] = u[3] / u[1];
        d[3] = Q * fx * u[2] * kLight / (A * v);
        d[4] = u[5] / u[1];
        d[5] = Q * fz * u[4] * kLight / (A * v);
    };
    RungeKutta(f, y, s0, s1, 20000);
    return y;
}

}  // namespace latticor::testing
