// Chromaticity by both formulas against the thin-lens sum, against the tune change of the same ring tracked
// at a small momentum offset through an exact sector-bend model, and against the MAD-X reference; the line
// forms against the change of the total phase advance.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

using ChromaticityTest = LatticorTest;

void BothRingForms(double& x1, double& z1, double& x2, double& z2) {
    RingChromaticity();
    x1 = ChromX, z1 = ChromZ;
    RingChromaticity2();
    x2 = ChromX, z2 = ChromZ;
}

TEST_F(ChromaticityTest, ThinQuadrupoleRingGivesTheThinLensSumAndTheTuneChange) {
    const double f = 5.0, L = 4.0;
    BuildThinFodoRing(8, f, L);
    ASSERT_TRUE(AnalyseRing());
    double sx = 0, sz = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "THINQ") {
            sx += ThinQuadKL[i] * BetaX[i];
            sz += ThinQuadKL[i] * BetaZ[i];
        }
    double x1, z1, x2, z2;
    BothRingForms(x1, z1, x2, z2);
    for (double cx : {x1, x2}) ExpectClose(cx, sx / (4 * Pi), 1e-13, 0, "sum KL beta_x / 4 pi");
    for (double cz : {z1, z2}) ExpectClose(cz, -sz / (4 * Pi), 1e-13, 0, "-sum KL beta_z / 4 pi");
    EXPECT_LT(x1, 0.0);
    EXPECT_LT(z1, 0.0);

    // The same lattice as a matched section: phase-advance derivatives in radians.
    ClosedRing = false;
    RingChromaticity();
    ExpectClose(ChromX, 0.5 * sx, 1e-13, 0, "matched section, rad");

    // Tune change with the lens strengths scaled by 1/(1 + dp/p).
    const double dpp = 1e-6;
    double tune[2];
    for (int s = 0; s < 2; ++s) {
        ResetAllTables();
        BuildThinFodoRing(8, f, L, s == 0 ? dpp : -dpp);
        ASSERT_TRUE(AnalyseRing());
        tune[s] = TuneX;
    }
    ExpectClose((tune[0] - tune[1]) / (2 * dpp), x1, 1e-6, 0, "numerical dQ/(dp/p), differences of 1e-6");
}

// ---- Tune change of the thick FODO ring of sector bends tracked at a momentum offset ------------------------

using State = std::array<double, 4>;  // x, x', z, z' (slopes)

// Linear thick quadrupole of strength K (x'' = -K x / (1 + d)) in one plane.
void QuadPlane(double& u, double& up, double K, double L) {
    double c, s, cp;
    if (K > 0) {
        const double w = std::sqrt(K);
        c = std::cos(w * L), s = std::sin(w * L) / w, cp = -w * std::sin(w * L);
    } else {
        const double w = std::sqrt(-K);
        c = std::cosh(w * L), s = std::sinh(w * L) / w, cp = w * std::sinh(w * L);
    }
    const double u1 = c * u + s * up, up1 = cp * u + c * up;
    u = u1, up = up1;
}

// Exact passage through a sector bend of radius rho0 and angle theta with radial faces, in a uniform vertical
// field: the horizontal projection is a circle of radius rho0 (1 + d) cos(lambda), lambda the pitch angle.
// The hard-edge fringe field focuses vertically with the angle e between the trajectory and the face normal,
// z' -= tan(e) z / rho, e = atan(x') at the entrance and -atan(x') at the exit.
void SectorBend(State& s, double rho0, double theta, double d) {
    const double h = 1 / (rho0 * (1 + d));
    s[3] -= h * s[1] * s[2];
    const double xp = s[1], zp = s[3];
    const double hor = std::sqrt(1 + xp * xp), n = std::sqrt(1 + xp * xp + zp * zp);
    const double vx = xp / hor, vy = 1 / hor;
    const double R = rho0 * (1 + d) * hor / n;
    const double px = rho0 + s[0], py = 0;
    const double cx = px - R * vy, cy = py + R * vx;
    const double ex = std::cos(theta), ey = std::sin(theta);
    const double ce = cx * ex + cy * ey;
    const double t = ce + std::sqrt(ce * ce - (cx * cx + cy * cy) + R * R);
    const double qx = t * ex, qy = t * ey;
    const double wx = -(qy - cy) / R, wy = (qx - cx) / R;
    const double along = -wx * ey + wy * ex, out = wx * ex + wy * ey;
    const double ax = px - cx, ay = py - cy, bx = qx - cx, by = qy - cy;
    const double swept = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    const double xpOut = out / along;
    const double slopeZ = zp / hor;
    s[0] = t - rho0;
    s[1] = xpOut;
    s[2] += R * swept * slopeZ;
    s[3] = slopeZ * std::sqrt(1 + xpOut * xpOut);
    s[3] += h * s[1] * s[2];
}

// One cell (QF, D1, B, D1, QD, D1, B, D1) of the reference ring at momentum offset d.
State Cell(State s, double d, int cells) {
    const double rho0 = 2.0 / (2 * Pi / (2 * cells));
    auto drift = [&](double L) { s[0] += L * s[1], s[2] += L * s[3]; };
    auto quad = [&](double k) {
        QuadPlane(s[0], s[1], -k / (1 + d), 0.5);
        QuadPlane(s[2], s[3], k / (1 + d), 0.5);
    };
    quad(-0.8);
    drift(0.5);
    SectorBend(s, rho0, 2.0 / rho0, d);
    drift(0.5);
    quad(0.8);
    drift(0.5);
    SectorBend(s, rho0, 2.0 / rho0, d);
    drift(0.5);
    return s;
}

// Horizontal and vertical cell phase advances about the closed orbit of momentum offset d.
void CellPhases(double d, int cells, double& muX, double& muZ) {
    State x{0, 0, 0, 0};
    double J[4][4];
    auto jacobian = [&](const State& at) {
        // Steps well above the rounding noise of the circle geometry (radius 20 m, offsets of micrometres).
        const double eps = 1e-5;
        for (int c = 0; c < 4; ++c) {
            State a = at, b = at;
            a[c] += eps, b[c] -= eps;
            const State fa = Cell(a, d, cells), fb = Cell(b, d, cells);
            for (int r = 0; r < 4; ++r) J[r][c] = (fa[r] - fb[r]) / (2 * eps);
        }
    };
    for (int it = 0; it < 8; ++it) {
        jacobian(x);
        const State fx = Cell(x, d, cells);
        // Solve (J - 1) dx = -(F(x) - x) plane by plane; the closed orbit has z = z' = 0.
        const double a = J[0][0] - 1, b = J[0][1], c = J[1][0], e = J[1][1] - 1;
        const double r0 = -(fx[0] - x[0]), r1 = -(fx[1] - x[1]);
        const double det = a * e - b * c;
        x[0] += (e * r0 - b * r1) / det;
        x[1] += (-c * r0 + a * r1) / det;
    }
    jacobian(x);
    muX = std::acos((J[0][0] + J[1][1]) / 2);
    muZ = std::acos((J[2][2] + J[3][3]) / 2);
}

TEST_F(ChromaticityTest, FodoRingFormulasAgreeWithTheTrackedTuneChangeAndTheMadxReference) {
    const int cells = 16;
    BuildFodoSbendRing(cells);
    ASSERT_TRUE(AnalyseRing());
    double x1, z1, x2, z2;
    BothRingForms(x1, z1, x2, z2);

    double mx0, mz0;
    CellPhases(0, cells, mx0, mz0);
    ExpectClose(cells * mx0 / (2 * Pi), TuneX, 1e-8, 0, "the tracking model reproduces the tunes on momentum");
    ExpectClose(cells * mz0 / (2 * Pi), TuneZ, 1e-8, 0, "vertical tune on momentum");
    const double d = 1e-4;
    double mxp, mzp, mxm, mzm;
    CellPhases(d, cells, mxp, mzp);
    CellPhases(-d, cells, mxm, mzm);
    const double trackedX = cells * (mxp - mxm) / (2 * d) / (2 * Pi);
    const double trackedZ = cells * (mzp - mzm) / (2 * d) / (2 * Pi);
    // MAD-X gives dQ/dPT; dQ/(dp/p) = beta_rel dQ/dPT.
    const double betaRel = 1.766251819 / 2.0;
    const double madX = betaRel * -4.436089342, madZ = betaRel * -4.620341597;
    // Two independent models of the tune change: they agree to the 7 digits MAD-X prints and the differences
    // leave.
    ExpectClose(trackedX, madX, 1e-5, 0, "tracking against MAD-X, x");
    ExpectClose(trackedZ, madZ, 1e-5, 0, "tracking against MAD-X, z");

    // Both formulas are exact to first order, the bends' integrals included: they reproduce the tracked value
    // to the difference quotient's accuracy.
    ExpectClose(x1, trackedX, 1e-5, 0, "formula 1, x");
    ExpectClose(x2, trackedX, 1e-5, 0, "formula 2, x");
    ExpectClose(z1, trackedZ, 1e-5, 0, "formula 1, z");
    ExpectClose(z2, trackedZ, 1e-5, 0, "formula 2, z");
}

TEST_F(ChromaticityTest, DriftsOnlyAndOtherUnitKindsGiveNoChromaticity) {
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 2.0);
    AddUnit(2, "SKEWQ", "S", 0.5);
    SkewQuadK[2] = 0.3;
    AddUnit(3, "MPOLE", "M4", 0.0);
    MultipoleOrder[3] = 4;
    MultipoleKnL[3] = 2.0;
    AddUnit(4, "MPOLE", "MS", 0.0);
    MultipoleOrder[4] = -3;
    MultipoleKnL[4] = 2.0;
    AddUnit(5, "DRIFT", "D", 2.0);
    for (int p = 1; p <= 6; ++p) BetaX[p] = BetaZ[p] = 3, DispX[p] = 1;
    ElemMatrices(false);
    WorkingWindow = "line";
    for (void (*form)() : {RingChromaticity, RingChromaticity2, LineChromaticity, LineChromaticity2}) {
        ChromX = ChromZ = 7;
        form();
        EXPECT_EQ(ChromX, 0.0);
        EXPECT_EQ(ChromZ, 0.0);
    }
}

TEST_F(ChromaticityTest, LineFormsFollowTheChangeOfTheTotalPhaseAdvance) {
    // A short line of thin quadrupoles and drifts from fixed entry values; the last unit is a drift.
    auto build = [](double dpp) {
        BuildThinFodoRing(2, 4.0, 3.0, dpp);
        WorkingWindow = "line";
        ClosedRing = false;
        BetaX[1] = 12, AlphaX[1] = -0.7, BetaZ[1] = 4, AlphaZ[1] = 0.4;
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
    };
    const double dpp = 1e-6;
    build(dpp);
    const double plusX = TuneX, plusZ = TuneZ;
    ResetAllTables();
    build(-dpp);
    const double minusX = TuneX, minusZ = TuneZ;
    ResetAllTables();
    build(0);
    for (void (*form)() : {LineChromaticity, LineChromaticity2}) {
        form();
        // First-order phase shifts against differences of 1e-6 in dp/p.
        ExpectClose(ChromX, (plusX - minusX) / (2 * dpp), 1e-7, 0, "d mu_x/(dp/p)");
        ExpectClose(ChromZ, (plusZ - minusZ) / (2 * dpp), 1e-7, 0, "d mu_z/(dp/p)");
    }
}

TEST_F(ChromaticityTest, EdgeCorrectionSkipsAFaceWhoseCorrectedAngleIsZero) {
    SetProtonBeam(1.0);
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.2;
    HalfGap[1] = 0.05;
    FringeInt[1] = 0.5;
    // psi = |h| g F (1 + sin^2 e) / cos e = e exactly for this entrance angle: the entrance face is skipped.
    const double h = 0.2, g = 0.1, F = 0.5;
    const auto psiOf = [&](double e) { return h * g * F * (1 + std::sin(e) * std::sin(e)) / std::cos(e); };
    double e = 0.01;
    for (int it = 0; it < 50; ++it) e = psiOf(e);
    EdgeAngle1[1] = e;
    EdgeAngle2[1] = 0.1;
    BetaX[1] = BetaX[2] = 4, BetaZ[1] = BetaZ[2] = 2, DispX[1] = DispX[2] = 0.5;
    double dpx0 = 0, dpz0 = 0, ax0 = 0, az0 = 0, gx0 = 0.25, gz0 = 0.5, dpx1 = 0, dpz1 = 0, ax1 = 0, az1 = 0,
           gx1 = 0.25, gz1 = 0.5;
    EdgeCorrectedTwiss(1, dpx0, dpz0, ax0, az0, gx0, gz0, dpx1, dpz1, ax1, az1, gx1, gz1);
    const double psi = psiOf(e);
    ASSERT_EQ(e - psi, 0.0) << "the fixed point of the fringe-field angle is reached exactly";
    EXPECT_EQ(ax0, 0.0) << "entrance face skipped in the bend plane";
    EXPECT_EQ(dpx0, 0.0);
    EXPECT_EQ(az0, 0.0) << "and in the other plane";
    const double qx = h * std::tan(0.1);
    const double qz = -h * std::tan(0.1 - psiOf(0.1));
    ExpectClose(ax1, qx * 4, 1e-14, 0, "exit face, bend plane: alpha1 += q beta1");
    ExpectClose(dpx1, -qx * 0.5, 1e-14, 0, "exit face: D'1 -= q D1");
    ExpectClose(az1, qz * 2, 1e-14, 0, "exit face, other plane with the fringe-field angle");
    ExpectClose(gx1, (1 + ax1 * ax1) / 4, 1e-14, 0, "gamma recomputed");
}

}  // namespace
}  // namespace latticor::testing
