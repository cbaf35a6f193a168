// The dipole fringe of the passage against a field that rises and falls smoothly: a particle integrated by the
// Lorentz force through a bend whose field ends in tanh profiles of the faces' fringe integrals has the vertical
// map of the passage, for particles of other momenta and crossing the faces at other angles.
#include <array>
#include <cmath>
#include <string>

#include "OpticsTestSupport.h"
#include "optics/MagnetPassage.h"

namespace latticor::testing {
namespace {

using SoftFringeTest = LatticorTest;

// A uniform bend of curvature h [1/m] over the arc L [m] whose field falls off across each face plane (angles e1,
// e2 [rad] as the passage takes them) as (1 + tanh(xi / w)) / 2, xi the distance from the face into the magnet:
// a profile whose fringe extent, the integral of f (1 - f), is w / 2, which is 2 gap Fint.
struct TSoftBend {
    double h, L, e1, e2, w1, w2;
};

using Vec3 = std::array<double, 3>;  // (X, Y, S): X outwards of the bend, Y up, S along the entry axis

// The field at (X, Y, S) to first order in Y: By = h f1(xi1) f2(xi2) on the mid-plane, and Bx = Y dBy/dX, Bs =
// Y dBy/dS off it (curl-free), in units of the reference rigidity.
Vec3 Field(const TSoftBend& b, double X, double Y, double S) {
    const double R = 1 / b.h, phi = b.h * b.L;
    // The entry face S = X tan(e1) through the origin; the exit face through the arc's end E, turned by e2 from
    // the radial plane there: in the exit frame (u along the radius, w along the arc's tangent) w = -u tan(e2).
    const double c1 = std::cos(b.e1), s1 = std::sin(b.e1);
    const double xi1 = S * c1 - X * s1;
    const double EX = -R + R * std::cos(phi), ES = R * std::sin(phi);
    const double rX = std::cos(phi), rS = std::sin(phi), tX = -std::sin(phi), tS = std::cos(phi);
    const double c2 = std::cos(b.e2), s2 = std::sin(b.e2);
    const double u = (X - EX) * rX + (S - ES) * rS, w = (X - EX) * tX + (S - ES) * tS;
    const double xi2 = -(w * c2 + u * s2);
    const auto f = [](double xi, double width) { return 0.5 * (1 + std::tanh(xi / width)); };
    const auto fp = [](double xi, double width) {
        const double c = std::cosh(xi / width);
        return 0.5 / (width * c * c);
    };
    const double f1 = f(xi1, b.w1), f2 = f(xi2, b.w2), g1 = fp(xi1, b.w1), g2 = fp(xi2, b.w2);
    // dxi1/dX = -s1, dxi1/dS = c1; dxi2/dX = -(tX c2 + rX s2), dxi2/dS = -(tS c2 + rS s2).
    const double dX = b.h * (-s1 * g1 * f2 - (tX * c2 + rX * s2) * f1 * g2);
    const double dS = b.h * (c1 * g1 * f2 - (tS * c2 + rS * s2) * f1 * g2);
    return {Y * dX, b.h * f1 * f2, Y * dS};
}

// The particle (u, pu, v, pv) on the entry plane (momenta in units of its own momentum P) to the exit plane: back
// along a straight line to where no field is, then the Lorentz force d pi / dS = pi x B / pi_S in fourth-order
// Runge-Kutta steps of w / 40 until the exit's fringe is passed, then straight on to the exit frame's plane.
TMagnetState SoftPass(const TSoftBend& b, const TMagnetState& in, double P) {
    const double ps = std::sqrt(1 - in[1] * in[1] - in[3] * in[3]);
    const double back = 25 * b.w1 / std::cos(b.e1) + 25 * b.w1 * std::fabs(in[0]);
    std::array<double, 6> z = {in[0] - back * in[1] / ps, in[2] - back * in[3] / ps, -back,
                               P * in[1], P * in[3], P * ps};  // X, Y, S, pi_X, pi_Y, pi_S
    const auto flow = [&](const std::array<double, 6>& q) {
        const Vec3 B = Field(b, q[0], q[1], q[2]);
        const double px = q[3], py = q[4], pz = q[5];
        return std::array<double, 6>{px / pz, py / pz, 1, (py * B[2] - pz * B[1]) / pz, (pz * B[0] - px * B[2]) / pz,
                                     (px * B[1] - py * B[0]) / pz};
    };
    const double R = 1 / b.h, phi = b.h * b.L;
    const double EX = -R + R * std::cos(phi), ES = R * std::sin(phi);
    const double rX = std::cos(phi), rS = std::sin(phi), tX = -std::sin(phi), tS = std::cos(phi);
    const double c2 = std::cos(b.e2), s2 = std::sin(b.e2);
    const auto beyondExit = [&](const std::array<double, 6>& q) {
        const double u = (q[0] - EX) * rX + (q[2] - ES) * rS, w = (q[0] - EX) * tX + (q[2] - ES) * tS;
        return -(w * c2 + u * s2) < -25 * b.w2;
    };
    const double ds = std::min(b.w1, b.w2) / 40;
    while (!beyondExit(z)) {
        // The independent variable S is the state's third entry; its rate is 1.
        const auto add = [](const std::array<double, 6>& a, const std::array<double, 6>& k, double c) {
            std::array<double, 6> r;
            for (int j = 0; j < 6; ++j) r[j] = a[j] + c * k[j];
            return r;
        };
        const auto k1 = flow(z), k2 = flow(add(z, k1, ds / 2));
        const auto k3 = flow(add(z, k2, ds / 2)), k4 = flow(add(z, k3, ds));
        for (int j = 0; j < 6; ++j) z[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
    // In the exit frame, straight on to its plane w = 0.
    const double u = (z[0] - EX) * rX + (z[2] - ES) * rS, w = (z[0] - EX) * tX + (z[2] - ES) * tS;
    const double pu = z[3] * rX + z[5] * rS, pw = z[3] * tX + z[5] * tS;
    return {u - w * pu / pw, pu / P, z[1] - w * z[4] / pw, z[4] / P};
}

// The vertical block of a passage about the state at, by central differences.
template <class F>
std::array<double, 4> VerticalBlock(F pass, const TMagnetState& at) {
    const double d = 1e-6;
    std::array<double, 4> V{};
    for (int k = 0; k < 2; ++k) {
        TMagnetState a = at, b = at;
        a[2 + k] += d, b[2 + k] -= d;
        a = pass(a), b = pass(b);
        V[k] = (a[2] - b[2]) / (2 * d);
        V[2 + k] = (a[3] - b[3]) / (2 * d);
    }
    return V;  // v by v, v by pv, pv by v, pv by pv
}

// The particle's fringe: its correction psi of the face goes with the particle's own curvature h / (1 + dp/p) and
// with its own angle of crossing. The fields fall off over some millimetres: fringe extents of 2.5 and 1.5 mm (Fint
// 0.5 and 0.3 of gaps of 5 mm), corrections psi of 7e-4 and 4e-4 rad in a bend of h = 0.28.
TEST_F(SoftFringeTest, TheFringeTurnsTheVerticalPlaneAsASmoothFieldAtEveryMomentumAndCrossingAngle) {
    const TSoftBend bends[] = {{0.28, 0.7, 0, 0, 0.005, 0.003},
                               {0.28, 0.7, 0.098, 0.098, 0.005, 0.003},
                               {0.28, 0.7, 0.15, -0.05, 0.003, 0.005}};
    const char* const names[] = {"v by v", "v by pv", "pv by v", "pv by pv"};
    const double Rest[] = {1.5e-6, 2e-6, 2e-7, 1e-6}, RestChange[] = {1.5e-7, 2.5e-7, 6e-8, 1e-7};
    for (const TSoftBend& b : bends) {
        const auto blocks = [&](double P, double slope, std::array<double, 4>& hard, std::array<double, 4>& soft) {
            TMagnetPass m;
            m.H = b.h, m.L = b.L, m.B0 = b.h / P, m.E1 = b.e1, m.E2 = b.e2;
            m.FringeExtent1 = b.w1 / 2, m.FringeExtent2 = b.w2 / 2;
            m.StepLength = 0.005;
            const TMagnetState at = {0, slope, 0, 0};
            hard = VerticalBlock(
                [&](TMagnetState y) {
                    m.Move(y);
                    return y;
                },
                at);
            soft = VerticalBlock([&](const TMagnetState& y) { return SoftPass(b, y, P); }, at);
        };
        std::array<double, 4> hard0, soft0;
        blocks(1.0, 0.0, hard0, soft0);
        for (double P : {0.99, 1.0, 1.01}) {
            for (double slope : {0.0, 0.05, -0.05}) {
                SCOPED_TRACE("faces " + std::to_string(b.e1) + " " + std::to_string(b.e2) + ", momentum " +
                             std::to_string(P) + ", slope " + std::to_string(slope));
                std::array<double, 4> hard, soft;
                blocks(P, slope, hard, soft);
                for (std::size_t k = 0; k < 4; ++k) {
                    // What a smooth field adds beyond the hard edge and its fringe correction is of the second order
                    // in the fringe's extent, and falls as its square: 6.5e-7, 1.1e-6, 8e-8 and 5.7e-7 are seen (the
                    // differences and the integration's steps leave 1e-10).
                    ExpectClose(hard[k], soft[k], 0, Rest[k], names[k]);
                    // It hardly changes with the momentum and the crossing angle (7e-8, 1.3e-7, 3.2e-8 and 5.4e-8 are
                    // seen), which change the passage's focusing by the correction's own change: taken for the
                    // reference's curvature and at the face's angle it left up to 8.7e-6 in pv by v here.
                    ExpectClose(hard[k] - hard0[k], soft[k] - soft0[k], 0, RestChange[k],
                                std::string(names[k]) + ", change");
                }
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
