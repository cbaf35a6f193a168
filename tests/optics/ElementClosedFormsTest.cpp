// Magnetic element matrices against their closed forms and the integrated equations of motion, the rotation
// plane and the user matrix, the symplecticity of every magnetic element, and rolls about the beam axis.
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

// ---- Closed forms -------------------------------------------------------------------------------------------

TEST_F(ElementMatricesTest, DriftAndQuadrupolesMatchTheirClosedForms) {
    struct Case { const char* type; double k; double L; };
    const Case cases[] = {{"QUADR", -1.0, 1.0}, {"QUADR", 2.0, 0.5}, {"QUADR", -0.3, 0.0001},
                          {"EQUAD", -1.5, 0.4}, {"EQUAD", 0.8, 0.2}};
    for (const Case& c : cases) {
        AddUnit(1, c.type, "Q", c.L);
        (std::string(c.type) == "QUADR" ? QuadK : EQuadK)[1] = c.k;
        ExpectMatrixClose(Build(), QuadClosedForm(c.k, c.L, gamma), 1e-14, 1e-15, c.type);
    }
    // The focusing quadrupole's entries written out.
    AddUnit(1, "QUADR", "Q", 1.0);
    QuadK[1] = -1.0;
    const TMatrix6 q = Build();
    EXPECT_DOUBLE_EQ(q(1, 1), std::cos(1.0));
    EXPECT_DOUBLE_EQ(q(1, 2), std::sin(1.0));
    EXPECT_DOUBLE_EQ(q(2, 1), -std::sin(1.0));
    EXPECT_DOUBLE_EQ(q(3, 3), std::cosh(1.0));
    EXPECT_DOUBLE_EQ(q(3, 4), std::sinh(1.0));
    EXPECT_DOUBLE_EQ(q(4, 3), std::sinh(1.0));

    // k -> 0 tends to the drift, and k = 0 is the drift.
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 1.0;
    drift(5, 6) = 1.0 / (gamma * gamma);
    QuadK[1] = 1e-10;
    ExpectMatrixClose(Build(), drift, 0, 1e-9, "k = 1e-10 differs from the drift by order k L");
    QuadK[1] = 0.0;
    EXPECT_EQ(Build().m, drift.m);
    for (const char* type : {"DRIFT", "SEXTU", "MARK", "HVCOR", "DWIGG", "MHELB"}) {
        AddUnit(1, type, "D", 1.0);
        SextK[1] = 5.0;
        EXPECT_EQ(Build().m, drift.m) << type;
    }
}

// Bends against the integrated equations of motion of the body, D'' + K D = h (horizontal) or -h
// (vertical), l' = -h x (horizontal) or +h z (vertical) + dp/p / gamma^2, with the edge lenses around it.
struct BendCase {
    const char* type;
    bool horizontal;
    double angle, L, k, e1, e2, halfGap, fint;
};

TEST_F(ElementMatricesTest, BendsMatchTheIntegratedEquationsOfMotion) {
    const BendCase cases[] = {
        {"SBEND", true, 0.1, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"SBEND", true, 0.3, 1.5, -0.4, 0.1, -0.05, 0.05, 0.5},   // focusing gradient, edges, fringe
        {"SBEND", true, 0.2, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0},       // K < 0 in the bending plane
        {"SBEND", true, 0.2, 1.0, 0.2 * 0.2, 0.0, 0.0, 0.0, 0.0}, // K = 0 exactly in the bending plane
        {"RBEND", false, 0.05, 1.2, 0.3, 0.04, 0.02, 0.03, 0.4},  // vertical bend with edges
        {"SBEND", false, -0.1, 1.0, -0.6, 0.0, 0.0, 0.0, 0.0},    // vertical, K < 0
        {"RBEND", true, -0.15, 1.0, 0.0, 0.1, 0.1, 0.0, 0.0},     // negative angle: edges use |h|
    };
    for (const BendCase& c : cases) {
        AddUnit(1, c.type, "B", c.L);
        (c.horizontal ? BendAngleX : BendAngleZ)[1] = c.angle;
        QuadK[1] = c.k;
        EdgeAngle1[1] = c.e1;
        EdgeAngle2[1] = c.e2;
        HalfGap[1] = c.halfGap;
        FringeInt[1] = c.fint;

        const double h = c.angle / c.L;
        TMatrix6 A;
        A(1, 2) = A(3, 4) = 1;
        A(2, 1) = -((c.horizontal ? h * h : 0) - c.k);
        A(4, 3) = -((c.horizontal ? 0 : h * h) + c.k);
        if (c.horizontal) { A(2, 6) = h; A(5, 1) = -h; }
        else { A(4, 6) = -h; A(5, 3) = h; }
        A(5, 6) = 1 / (gamma * gamma);
        const TMatrix6 body = IntegrateLinear(A, c.L, 2000);
        auto edge = [&](double e) {
            const double ha = std::fabs(h);
            const double psi = 2 * c.halfGap * c.fint * ha * (1 + std::sin(e) * std::sin(e)) / std::cos(e);
            TMatrix6 E = TMatrix6::Identity();
            const double bendPlane = ha * std::tan(e), otherPlane = -ha * std::tan(e - psi);
            E(2, 1) = c.horizontal ? bendPlane : otherPlane;
            E(4, 3) = c.horizontal ? otherPlane : bendPlane;
            return E;
        };
        const TMatrix6 expected = Mul(edge(c.e2), Mul(body, edge(c.e1)));
        const std::string what = std::string(c.type) + " angle " + std::to_string(c.angle) + " k " +
                                 std::to_string(c.k) + ", Runge-Kutta in 2000 steps";
        const TMatrix6 M = Build();
        ExpectMatrixClose(M, expected, 1e-10, 1e-12, what);
        EXPECT_LT(SymplecticError(M, 6), 1e-13) << what;
    }
}

TEST_F(ElementMatricesTest, SectorBendEntriesWrittenOut) {
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.1;
    const TMatrix6 M = Build();
    EXPECT_DOUBLE_EQ(M(1, 1), std::cos(0.1));
    EXPECT_DOUBLE_EQ(M(1, 2), 10 * std::sin(0.1));
    ExpectClose(M(1, 6), 10 * (1 - std::cos(0.1)), 1e-13, 0, "cancellation in 1 - cos");
    EXPECT_DOUBLE_EQ(M(2, 6), std::sin(0.1));
    EXPECT_EQ(M(5, 1), -M(2, 6));
    EXPECT_EQ(M(5, 2), -M(1, 6));
    ExpectClose(M(5, 6), -10 * (0.1 - std::sin(0.1)) + 1 / (gamma * gamma), 1e-12, 0, "path-length term");
    EXPECT_EQ(M(3, 4), 1.0);
    EXPECT_EQ(M(4, 3), 0.0);
    // A bend without angle is the quadrupole of its gradient.
    BendAngleX[1] = 0.0;
    QuadK[1] = -0.7;
    ExpectMatrixClose(Build(), QuadClosedForm(-0.7, 1.0, gamma), 1e-14, 1e-15, "unbent bend");
}

TEST_F(ElementMatricesTest, PathLengthTermIsContinuousThroughZeroFocusing) {
    // Magnetic bend: k = h^2 makes the bending plane unfocused; electrostatic bend: c = h (2 - beta^2).
    const double beta2 = 1 - 1 / (gamma * gamma);
    for (double eps : {-1e-7, 0.0, 1e-7}) {
        AddUnit(1, "SBEND", "B", 1.0);
        BendAngleX[1] = 0.3;
        QuadK[1] = 0.09 + eps;
        const TMatrix6 m = Build();
        ExpectClose(m(5, 6), -0.09 / 6 + 1 / (gamma * gamma), 0, 1e-8, "R56 = -h^2 L^3/6 + L/gamma^2 at K = 0");
        ExpectClose(m(1, 6), 0.3 / 2, 0, 1e-8, "R16 = h L^2/2 at K = 0");
        ExpectClose(m(2, 6), 0.3, 0, 1e-8, "R26 = h L at K = 0");
        AddUnit(1, "EBEND", "E", 1.0);
        EBendAngleX[1] = 0.3;
        AuxEBendSets[1].Name = "E";
        AuxEBendSets[1].TransverseCurvature = 0.3 * (2 - beta2) + eps;
        const TMatrix6 e = Build();
        ExpectClose(e(5, 6), -(2 - beta2) * (2 - beta2) * 0.09 / 6 + 1 / (gamma * gamma), 0, 1e-8,
                    "electrostatic, K = 0");
        ExpectClose(e(2, 6), (2 - beta2) * 0.3, 0, 1e-8, "electrostatic, K = 0");
    }
}

// A linear gradient focuses alike wherever the orbit crosses it: the offsets of an off-axis or distorted orbit
// (which the orbit tables hold in metres, so that a factor taken from them would change with the unit of length)
// leave the matrices of quadrupoles, thin electrostatic quadrupoles and gradient bends as they are.
TEST_F(ElementMatricesTest, AnOffAxisOrbitLeavesTheGradientAsItIs) {
    struct Case {
        const char* type;
        double L, angle;
    };
    for (const Case& c : {Case{"QUADR", 0.5, 0}, Case{"EPOLE", 0, 0}, Case{"SBEND", 0.5, 0.05}}) {
        SCOPED_TRACE(c.type);
        AddUnit(1, c.type, "Q", c.L);
        QuadK[1] = -1.0;
        EMultipoleKnL[1] = c.L == 0 ? -0.5 : 0.0;
        MultipoleOrder[1] = 2;
        BendAngleX[1] = c.angle;
        OffAxisOrbitOn = DistortedOrbitOn = false;
        OrbitX[1] = OrbitX[3] = OrbitZ[1] = OrbitZ[3] = 0;
        const TMatrix6 central = Build();
        OrbitX[1] = 0.1;
        OrbitX[3] = 0.3;
        OrbitZ[1] = OrbitZ[3] = 0.1;
        for (bool distorted : {false, true}) {
            OffAxisOrbitOn = !distorted;
            DistortedOrbitOn = distorted;
            EXPECT_EQ(Build().m, central.m) << (distorted ? "distorted orbit" : "off-axis orbit");
        }
    }
}

TEST_F(ElementMatricesTest, ThinLensesAndMultipoles) {
    AddUnit(1, "THINQ", "T", 0.0);
    ThinQuadKL[1] = 0.3;
    TMatrix6 expected = TMatrix6::Identity();
    expected(2, 1) = 0.3;
    expected(4, 3) = -0.3;
    EXPECT_EQ(Build().m, expected.m);

    struct Case { int order; int row, col; double sign; };
    const Case cases[] = {{2, 2, 1, 1}, {-2, 2, 3, 1}, {1, 2, 6, -1}, {-1, 4, 6, -1}};
    for (const Case& c : cases) {
        AddUnit(1, "MPOLE", "P", 0.0);
        MultipoleOrder[1] = c.order;
        MultipoleKnL[1] = 0.2;
        const TMatrix6 M = Build();
        TMatrix6 e = TMatrix6::Identity();
        e(c.row, c.col) = c.sign * 0.2;
        if (c.order == 2) e(4, 3) = -0.2;
        if (c.order == -2) e(4, 1) = 0.2;
        if (c.order == 1) e(5, 1) = 0.2;  // the path-length terms R51 = -R26, R53 = -R46
        if (c.order == -1) e(5, 3) = 0.2;
        EXPECT_EQ(M.m, e.m) << "order " << c.order;
    }
    for (int order : {3, -4, 5, 0}) {
        AddUnit(1, "MPOLE", "P", 0.0);
        MultipoleOrder[1] = order;
        MultipoleKnL[1] = 7.0;
        RollAngle[1] = 0.4;
        EXPECT_EQ(Build().m, TMatrix6::Identity().m) << "order " << order << " has no first-order effect";
    }
}

TEST_F(ElementMatricesTest, ThinDipoleIsTheShortBendToFirstOrderInItsAngle) {
    // A thin dipole of strength s bends as a bend of angle -s horizontally (order 1) and +s vertically (order -1).
    // The part of a bend's matrix that is odd in its angle a, (B(a) - B(-a)) / 2a, is the thin dipole's matrix
    // per unit angle as the length goes to 0; the body focusing a^2/L is even and drops out.
    const double s = 0.05, a = 1e-4, L = 1e-9;
    struct Case { int order; double roll; };
    for (const Case c : {Case{1, 0}, Case{-1, 0}, Case{1, 0.3}, Case{-1, -1.1}}) {
        AddUnit(1, "MPOLE", "T", 0.0);
        MultipoleOrder[1] = c.order;
        MultipoleKnL[1] = s;
        RollAngle[1] = c.roll;
        const TMatrix6 thin = Build();
        auto bend = [&](double angle) {
            AddUnit(1, "SBEND", "B", L);
            (c.order == 1 ? BendAngleX : BendAngleZ)[1] = angle;
            RollAngle[1] = c.roll;
            return Build();
        };
        const TMatrix6 plus = bend(a), minus = bend(-a);
        const double angle = c.order == 1 ? -s : s;
        TMatrix6 expected = TMatrix6::Identity();
        for (int k = 0; k < 36; ++k) expected.m[k] += angle * (plus.m[k] - minus.m[k]) / (2 * a);
        const std::string what = "order " + std::to_string(c.order) + " roll " + std::to_string(c.roll);
        // The odd part carries terms of relative order a^2 and absolute order s L.
        ExpectMatrixClose(thin, expected, 0, 1e-9, what + ": the short bend's odd part");
        EXPECT_LT(SymplecticError(thin, 6), 1e-14) << what;
    }
}

TEST_F(ElementMatricesTest, SkewQuadrupoleIsTheQuadrupoleTurnedBy45Degrees) {
    AddUnit(1, "SKEWQ", "S", 0.1);
    SkewQuadK[1] = 1.0;
    const TMatrix6 M = Build();
    EXPECT_NE(M(1, 3), 0.0);
    EXPECT_EQ(M(1, 3), M(3, 1));
    ExpectMatrixClose(M, Rolled(QuadClosedForm(1.0, 0.1, gamma), Pi / 4), 1e-14, 1e-15, "Rot(-pi/4) Q Rot(pi/4)");
    // Its thin limit is the skew thin lens of the same integrated strength.
    UnitLength[1] = 1e-6;
    SkewQuadK[1] = 1e5;
    const TMatrix6 thin = Build();
    ExpectClose(thin(2, 3), 0.1, 1e-7, 0, "kL of the thin limit, to order (kL L)");
    ExpectClose(thin(4, 1), 0.1, 1e-7, 0, "kL of the thin limit, to order (kL L)");
}

// ---- Rotation plane, user matrix -------------------------------------------------------------------------

TEST_F(ElementMatricesTest, RotationPlaneAndUserMatrix) {
    AddUnit(1, "ROTPL", "R", 0.0);
    RollAngle[1] = 0.25;
    const TMatrix6 r = Build();
    EXPECT_DOUBLE_EQ(r(1, 1), std::cos(0.25));
    EXPECT_DOUBLE_EQ(r(1, 3), std::sin(0.25));
    EXPECT_DOUBLE_EQ(r(4, 2), -std::sin(0.25));
    EXPECT_EQ(r(5, 5), 1.0);

    AddUnit(1, "MATRX", "M", 1.0);
    EXPECT_EQ(Build().m, TMatrix6::Identity().m) << "no matrix set";
    AuxMatrixSets[2].Name = "M";
    TMatrix6 user;
    for (int k = 0; k < 36; ++k) user.m[k] = AuxMatrixSets[2].Matrix[k + 1] = 0.1 * k - 1;
    AuxMatrixSets[1].Name = "OTHER";
    EXPECT_EQ(Build().m, user.m);
    RollAngle[1] = 0.5;
    ExpectMatrixClose(Build(), Rolled(user, 0.5), 1e-14, 1e-15, "user matrix rolled");
}

// ---- Symplecticity of every magnetic element -------------------------------------------------------------------

TEST_F(ElementMatricesTest, TransverseBlockOfEveryMagneticElementIsSymplectic) {
    struct Case { const char* what; std::function<void()> setup; };
    const std::vector<Case> cases = {
        {"drift", [] { AddUnit(1, "DRIFT", "X", 2.0); }},
        {"focusing quadrupole", [] { AddUnit(1, "QUADR", "X", 0.5); QuadK[1] = -1.3; }},
        {"defocusing quadrupole, rolled", [] { AddUnit(1, "QUADR", "X", 0.5); QuadK[1] = 2.1; RollAngle[1] = 0.4; }},
        {"skew quadrupole", [] { AddUnit(1, "SKEWQ", "X", 0.3); SkewQuadK[1] = -0.9; }},
        {"thin quadrupole, rolled", [] { AddUnit(1, "THINQ", "X", 0.0); ThinQuadKL[1] = 0.2; RollAngle[1] = 1.0; }},
        {"thin skew multipole", [] { AddUnit(1, "MPOLE", "X", 0.0); MultipoleOrder[1] = -2; MultipoleKnL[1] = 0.1; }},
        {"thin dipole", [] { AddUnit(1, "MPOLE", "X", 0.0); MultipoleOrder[1] = 1; MultipoleKnL[1] = 0.01; }},
        {"solenoid", [] { AddUnit(1, "SOLEN", "X", 1.0); SolenoidK[1] = 0.7; }},
        {"gradient bend with edges, rolled", [] {
             AddUnit(1, "SBEND", "X", 1.2); BendAngleX[1] = 0.2; QuadK[1] = 0.3; EdgeAngle1[1] = 0.1;
             EdgeAngle2[1] = 0.05; FringeInt[1] = 0.5; HalfGap[1] = 0.04; RollAngle[1] = 0.1; }},
        {"vertical rectangular bend", [] {
             AddUnit(1, "RBEND", "X", 1.0); BendAngleZ[1] = 0.1; EdgeAngle1[1] = EdgeAngle2[1] = 0.05; }},
        {"helical quadrupole", [] { AddUnit(1, "MHELQ", "X", 0.4); QuadK[1] = 1.1; }},
        {"rotation plane", [] { AddUnit(1, "ROTPL", "X", 0.0); RollAngle[1] = 0.7; }},
    };
    for (const Case& c : cases) {
        c.setup();
        const TMatrix6 M = Build();
        EXPECT_LT(SymplecticError(M, 4), 1e-14) << c.what;
        ExpectClose(Det4(M), 1.0, 0, 1e-14, c.what);
    }
}

// ---- Rolls ---------------------------------------------------------------------------------------------------

TEST_F(ElementMatricesTest, RollsTurnTheElementAboutTheBeamAxis) {
    AddUnit(1, "QUADR", "Q", 0.5);
    QuadK[1] = 1.2;
    RollAngle[1] = Pi / 2;
    ExpectMatrixClose(Build(), QuadClosedForm(-1.2, 0.5, gamma), 1e-14, 1e-15, "a quadrupole turned by 90 degrees");
    AddUnit(1, "QUADR", "Q", 0.5);
    QuadK[1] = 0.9;
    RollAngle[1] = Pi / 4;
    const TMatrix6 turned = Build();
    AddUnit(1, "SKEWQ", "S", 0.5);
    SkewQuadK[1] = 0.9;
    ExpectMatrixClose(Build(), turned, 1e-14, 1e-15, "skew quadrupole = quadrupole turned by 45 degrees");
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.1;
    const TMatrix6 flat = Build();
    RollAngle[1] = 0.3;
    ExpectMatrixClose(Build(), Rolled(flat, 0.3), 1e-14, 1e-15, "rolled bend");
}

}  // namespace
}  // namespace latticor::testing
