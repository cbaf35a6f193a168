// Electrostatic bends, deflectors, multipoles and dipoles: their matrices as the first-order maps of the motion
// through their potentials.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ElementMatricesFixture.h"
#include "OpticsTestSupport.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "optics/ElementMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagnetPassage.h"
#include "optics/MagneticMatrices.h"
#include "optics/OrbitPathPassage.h"
#include "optics/RFMatrices.h"

namespace latticor::testing {
namespace {

TEST_F(ElementMatricesTest, ElectrostaticBendsDeflectorsAndMultipoles) {
    const double beta2 = 1 - 1 / (gamma * gamma);
    const double f = 2 - beta2;
    // Horizontal EBEND with toroidal electrodes of curvature c.
    AddUnit(1, "EBEND", "E", 1.0);
    EBendAngleX[1] = 0.1;
    AuxEBendSets[1].Name = "E";
    AuxEBendSets[1].TransverseCurvature = 0.04;
    const double h = 0.1, c = 0.04;
    const double Kx = h * h * (2 - beta2) - c * h, Kz = c * h;
    TMatrix6 e = TMatrix6::Identity();
    Block(e, 1, Kx, 1.0);
    Block(e, 3, Kz, 1.0);
    const double w = std::sqrt(Kx);
    e(1, 6) = f * h * (1 - std::cos(w)) / (w * w);
    e(2, 6) = f * h * std::sin(w) / w;
    e(5, 1) = -e(2, 6);
    e(5, 2) = -e(1, 6);
    e(5, 6) = -f * f * h * h * (w - std::sin(w)) / (w * w * w) + 1 / (gamma * gamma);
    ExpectMatrixClose(Build(), e, 1e-11, 1e-14, "electrostatic bend closed form");

    // Vertical EBEND: dispersion downwards for a positive angle.
    AddUnit(1, "EBEND", "V", 1.0);
    EBendAngleZ[1] = 0.1;
    const TMatrix6 v = Build();
    EXPECT_LT(v(3, 6), 0.0);
    EXPECT_LT(v(4, 6), 0.0);
    EXPECT_EQ(v(1, 6), 0.0);

    // Thin-gap deflector over its chord: a drift with the deflection's dispersion, the path-length row that keeps
    // it symplectic and the lag of the dispersion's orbit, (2 - beta^2)^2 th^2 L / 6, in either plane. (Its matrix
    // had had no path-length terms.)
    AddUnit(1, "EDEFL", "D", 0.5);
    for (const bool vertical : {false, true}) {
        const double th = vertical ? 0.03 : 0.02, sign = vertical ? -1 : 1;
        const int r = vertical ? 3 : 1;
        (vertical ? EBendAngleZ : EBendAngleX)[1] = th;
        (vertical ? EBendAngleX : EBendAngleZ)[1] = 0.0;
        const double chord = ChordLength(1);
        TMatrix6 d = TMatrix6::Identity();
        d(1, 2) = d(3, 4) = 0.5;
        d(r, 6) = sign * f * chord * th / 2;
        d(r + 1, 6) = sign * f * th;
        d(5, r) = -d(r + 1, 6);
        d(5, r + 1) = d(r, 6) - 0.5 * d(r + 1, 6);
        d(5, 6) = 0.5 / (gamma * gamma) - f * f * th * th * 0.5 / 6;
        const std::string what = vertical ? "vertical deflector" : "deflector";
        ExpectMatrixClose(Build(), d, 1e-14, 1e-16, what);
        EXPECT_LT(SymplecticError(Build(), 6), 1e-15) << what;
    }
    EBendAngleZ[1] = 0.0;
    TMatrix6 d = TMatrix6::Identity();
    d(1, 2) = d(3, 4) = 0.5;
    d(5, 6) = 0.5 / (gamma * gamma);
    EXPECT_EQ(Build().m, d.m) << "unbent deflector is a drift";

    // EPOLE: order 2 a quadrupole of k = knL / L rolled once; order 3 a drift; order 1 the bend of angle -knL.
    AddUnit(1, "EPOLE", "P", 0.4);
    MultipoleOrder[1] = 2;
    EMultipoleKnL[1] = -0.2;
    RollAngle[1] = 0.3;
    ExpectMatrixClose(Build(), Rolled(QuadClosedForm(-0.5, 0.4, gamma), 0.3), 1e-14, 1e-15, "rolled once");
    MultipoleOrder[1] = 3;
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 0.4;
    drift(5, 6) = 0.4 / (gamma * gamma);
    EXPECT_EQ(Build().m, drift.m);
    MultipoleOrder[1] = 1;
    RollAngle[1] = 0.0;
    EMultipoleKnL[1] = 0.04;
    TMatrix6 p = TMatrix6::Identity();
    const double hp = -0.1, Kp = hp * hp * f, wp = std::sqrt(Kp) * 0.4;
    Block(p, 1, Kp, 0.4);
    p(3, 4) = 0.4;
    p(1, 6) = f * hp * (1 - std::cos(wp)) / Kp;
    p(2, 6) = f * hp * std::sin(wp) / std::sqrt(Kp);
    p(5, 1) = -p(2, 6);
    p(5, 2) = -p(1, 6);
    p(5, 6) = -f * f * hp * hp * (wp - std::sin(wp)) / (Kp * std::sqrt(Kp)) + 0.4 / (gamma * gamma);
    // The series of the library's dispersion against the closed form's cancellation: 1e-13 of R56.
    ExpectMatrixClose(Build(), p, 1e-11, 1e-14, "electrostatic dipole");
}

// The bend-plane motion through an electrostatic bend of curvature h, length L and electrodes of transverse
// curvature c, integrated here from the particle's energy: its kinetic energy is its energy W outside less the
// potential energy (p0 v0) psi(u), psi = (1 - w) ln(1 + h u) + w (1 - 1 / (1 + h u)), w = c / h (the cylindrical
// and the spherical field blended to the curvature c), switched on at the end planes, where the transverse
// momentum is kept. With s along the arc: u' = R pu / ps, pu' = h ps - R (E / ps) p0 v0 psi'(u) and the time
// t' = R E / ps, R = 1 + h u, E = W - p0 v0 psi, ps^2 = E^2 - 1 - pu^2 (m = c = 1). Returns u, pu / p0 and
// l = L - v0 t, the lead on the reference, for a particle entering at (x, x') with momentum p0 (1 + dpp).
std::array<double, 3> ElectrostaticBendExit(double gamma0, double h, double c, double L, double x, double xp,
                                            double dpp) {
    const double p0 = std::sqrt(gamma0 * gamma0 - 1), v0 = p0 / gamma0, p1 = p0 * (1 + dpp);
    const double W = std::sqrt(p1 * p1 + 1), w = c / h;
    const auto flow = [&](const std::array<double, 3>& y) {
        const double R = 1 + h * y[0];
        const double psi = (1 - w) * std::log(R) + w * (1 - 1 / R), dpsi = (1 - w) * h / R + w * h / (R * R);
        const double E = W - p0 * v0 * psi, ps = std::sqrt(E * E - 1 - y[1] * y[1]);
        return std::array<double, 3>{R * y[1] / ps, h * ps - R * E / ps * p0 * v0 * dpsi, R * E / ps};
    };
    std::array<double, 3> y{x, p1 * xp, 0};
    const int n = 2000;
    const double ds = L / n;
    for (int k = 0; k < n; ++k) {
        std::array<double, 3> k1 = flow(y), y2, y3, y4;
        for (int j = 0; j < 3; ++j) y2[j] = y[j] + ds / 2 * k1[j];
        const std::array<double, 3> k2 = flow(y2);
        for (int j = 0; j < 3; ++j) y3[j] = y[j] + ds / 2 * k2[j];
        const std::array<double, 3> k3 = flow(y3);
        for (int j = 0; j < 3; ++j) y4[j] = y[j] + ds * k3[j];
        const std::array<double, 3> k4 = flow(y4);
        for (int j = 0; j < 3; ++j) y[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
    return {y[0], y[1] / p0, L - v0 * y[2]};
}

// An electrostatic bend's matrix is the first-order map of the motion through its potential, integrated from the
// particle's energy, in the bend plane and in the path-length row: the time of flight weighs the offset by
// (2 - beta^2) h, the path's h and the velocity's h / gamma^2 of the kinetic energy the potential takes there,
// and the orbit of the dispersion lags by (2 - beta^2)^2 th^2 L u. Horizontal and vertical, cylindrical,
// toroidal and spherical electrodes. (R56 had taken the orbit's path alone, (2 - beta^2) th^2 L u: 5.0e-4 too
// long in 0.21 for 0.1 rad over 0.5 m.)
TEST_F(ElementMatricesTest, ElectrostaticBendsAreTheFirstOrderMapsOfTheMotionThroughTheirPotential) {
    struct Case {
        double L, th, c;
        bool vertical;
    };
    const Case cases[] = {{0.5, 0.1, 0, false},
                          {0.5, 0.1, 0.1, false},
                          {0.5, 0.1, 0.2, false},
                          {1.2, 0.6, -0.15, false},
                          {0.8, 0.3, 0.2, true}};
    for (const Case& k : cases) {
        const std::string what = "L " + std::to_string(k.L) + " th " + std::to_string(k.th) + " c " +
                                 std::to_string(k.c) + (k.vertical ? " vertical" : "");
        AddUnit(1, "EBEND", "E", k.L);
        (k.vertical ? EBendAngleZ : EBendAngleX)[1] = k.th;
        AuxEBendSets[1].Name = "E";
        AuxEBendSets[1].TransverseCurvature = k.c;
        const TMatrix6 M = Build();
        // Columns x, x', dp/p of (u, u', l) by central differences; the bend-plane offset u is x, or -z for
        // a bend upwards.
        const double e = 1e-5, h = k.th / k.L;
        std::array<double, 3> col[3];
        for (int j = 0; j < 3; ++j) {
            double a[3] = {0, 0, 0};
            a[j] = e;
            const auto plus = ElectrostaticBendExit(gamma, h, k.c, k.L, a[0], a[1], a[2]);
            const auto minus = ElectrostaticBendExit(gamma, h, k.c, k.L, -a[0], -a[1], -a[2]);
            for (int r = 0; r < 3; ++r) col[j][r] = (plus[r] - minus[r]) / (2 * e);
        }
        const int b = k.vertical ? 3 : 1;
        const double sign = k.vertical ? -1 : 1;  // u = sign times the bend plane's coordinate
        // Steps of 1e-5 in the differences and 2000 Runge-Kutta steps: 1e-10 is left.
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < 2; ++j) ExpectClose(M(b + r, b + j), col[j][r], 0, 1e-9, what + ": transverse block");
        ExpectClose(M(b, 6), sign * col[2][0], 0, 1e-9, what + ": dispersion");
        ExpectClose(M(b + 1, 6), sign * col[2][1], 0, 1e-9, what + ": its slope");
        ExpectClose(M(5, b), sign * col[0][2], 0, 1e-9, what + ": path row, offset");
        ExpectClose(M(5, b + 1), sign * col[1][2], 0, 1e-9, what + ": path row, slope");
        ExpectClose(M(5, 6), col[2][2], 0, 1e-9, what + ": R56");
    }
}

// An electrostatic dipole (EPOLE of order 1 or -1) is the EBEND of its frame: order 1 of knL the horizontal bend of
// angle -knL, order -1 the vertical one of angle knL, of the same length, roll and electrodes (whose curvature c
// counts in the sign of knL, an EBEND's in that of its angle), the same matrix term by term, dispersion and path
// length included; in field form too. (It had had the bend's focusing alone, without its dispersion.)
TEST_F(ElementMatricesTest, ElectrostaticDipolesHaveTheMatricesOfTheBendsOfTheirFrames) {
    struct Case {
        int order;
        double knl, L, roll, c;
        bool field;
    };
    const Case cases[] = {{1, 0.1, 0.8, 0, 0, false},       {1, -0.05, 1.5, 0.3, 0, false},
                          {-1, 0.1, 0.8, 0, 0, false},      {-1, -0.07, 0.5, -0.2, 0, false},
                          {1, 0.12, 1.2, 0, 0.06, false},   {-1, -0.09, 0.7, 0.1, 0.2, false},
                          {1, 400.0, 0.9, 0, 0, true},      {-1, -250.0, 0.6, 0.2, 0, true}};
    for (const Case& k : cases) {
        const std::string what = "order " + std::to_string(k.order) + " knL " + std::to_string(k.knl);
        AddUnit(1, "EPOLE", "P", k.L);
        MultipoleOrder[1] = k.order, EMultipoleKnL[1] = k.knl, RollAngle[1] = k.roll;
        NormalisedDef[1] = !k.field, HalfGap[1] = 0.03;
        AuxEBendSets[1].Name = k.c != 0 ? "P" : "OTHER";
        AuxEBendSets[1].TransverseCurvature = k.c;
        const double knl = EMultipoleKnLOf(1);
        ASSERT_GT(std::fabs(knl), 1e-3) << what;
        const TMatrix6 dipole = Build();
        AddUnit(1, "EBEND", "P", k.L);
        (k.order == 1 ? EBendAngleX : EBendAngleZ)[1] = k.order == 1 ? -knl : knl;
        RollAngle[1] = k.roll;
        AuxEBendSets[1].TransverseCurvature = k.order == 1 ? -k.c : k.c;
        const TMatrix6 bend = Build();
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) EXPECT_EQ(dipole(r, c), bend(r, c)) << what << ": R" << r << c;
        EXPECT_NE(dipole(k.order == 1 ? 1 : 3, 6), 0.0) << what << ": the dispersion";
        EXPECT_GT(std::fabs(dipole(5, 6) - k.L / (gamma * gamma)), 5e-6) << what << ": the orbit's path shortened";
    }
}

}  // namespace
}  // namespace latticor::testing
