// Element matrices against their closed forms and against integrations of the equations of motion,
// symplecticity of the magnetic elements, the RF determinants, and the rules of the element-matrix pass:
// series reuse, rolls, the constant-energy rule, the quadrupole kicks and the decoupled product.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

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

// The plane block of strength K (positive focuses) written out here, independent of the library.
void Block(TMatrix6& M, int first, double K, double L) {
    double c, s12, s21;
    if (K > 0) {
        const double w = std::sqrt(K);
        c = std::cos(w * L); s12 = std::sin(w * L) / w; s21 = -w * std::sin(w * L);
    } else if (K < 0) {
        const double w = std::sqrt(-K);
        c = std::cosh(w * L); s12 = std::sinh(w * L) / w; s21 = w * std::sinh(w * L);
    } else {
        c = 1; s12 = L; s21 = 0;
    }
    M(first, first) = M(first + 1, first + 1) = c;
    M(first, first + 1) = s12;
    M(first + 1, first) = s21;
}

// Quadrupole of strength k (x'' = k x, z'' = -k z) over L at gamma.
TMatrix6 QuadClosedForm(double k, double L, double gamma) {
    TMatrix6 M = TMatrix6::Identity();
    Block(M, 1, -k, L);
    Block(M, 3, k, L);
    M(5, 6) = L / (gamma * gamma);
    return M;
}

class ElementMatricesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetProtonBeam(0.5);
        gamma = BeamGamma();
    }
    TMatrix6 Build(int i = 1) {
        ElemMatrix(i, false);
        return MatrixAt(i);
    }
    double gamma = 1;
};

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

TEST_F(ElementMatricesTest, SolenoidWithRoundEndsIsTheFamiliarSolenoid) {
    AddUnit(1, "SOLEN", "S", 0.8);
    SolenoidK[1] = 1.5;
    SolenoidEnd1[1] = SolenoidEnd2[1] = 0;
    const TMatrix6 M = Build();
    const double k = 0.75, C = std::cos(k * 0.8), S = std::sin(k * 0.8);
    TMatrix6 e = TMatrix6::Identity();
    e(1, 1) = e(2, 2) = e(3, 3) = e(4, 4) = C * C;
    e(1, 2) = e(3, 4) = S * C / k;
    e(1, 3) = e(2, 4) = S * C;
    e(1, 4) = S * S / k;
    e(2, 1) = e(4, 3) = -k * S * C;
    e(2, 3) = -k * S * S;
    e(3, 1) = e(4, 2) = -S * C;
    e(3, 2) = -S * S / k;
    e(4, 1) = k * S * S;
    e(5, 6) = 0.8 / (gamma * gamma);
    ExpectMatrixClose(M, e, 1e-14, 1e-15, "hard-edge solenoid between round end plates");
    RollAngle[1] = 0.3;
    EXPECT_EQ(Build().m, M.m) << "a round solenoid is never rolled";

    // Central region at both ends: the body alone, x'' = K z', z'' = -K x' in the stored coordinates.
    SolenoidEnd1[1] = SolenoidEnd2[1] = -999;
    RollAngle[1] = 0.0;
    TMatrix6 A;
    A(1, 2) = A(3, 4) = 1;
    A(2, 4) = 1.5;
    A(4, 2) = -1.5;
    A(5, 6) = 1 / (gamma * gamma);
    ExpectMatrixClose(Build(), IntegrateLinear(A, 0.8, 1000), 1e-11, 1e-13, "body by Runge-Kutta in 1000 steps");
}

TEST_F(ElementMatricesTest, SolenoidsWithAnyEndPlatesAreSymplectic) {
    // A slot leaves the whole fringe field across it; the pair of end kicks then still forms a canonical map.
    for (int end1 : {0, 1, -1})
        for (int end2 : {0, 1, -1}) {
            AddUnit(1, "SOLEN", "S", 0.6);
            SolenoidK[1] = 2.0;
            SolenoidEnd1[1] = end1;
            SolenoidEnd2[1] = end2;
            RollAngle[1] = 0.2;
            const TMatrix6 M = Build();
            EXPECT_LT(SymplecticError(M, 4), 1e-14) << "ends " << end1 << " " << end2;
            ExpectClose(Det4(M), 1.0, 0, 1e-14, "unit determinant");
        }
    // Vertical slot in, horizontal slot out: z' jumps by K x at the entrance, x' by K z at the exit.
    AddUnit(1, "SOLEN", "S", 1e-9);
    SolenoidK[1] = 2.0;
    SolenoidEnd1[1] = -1;
    SolenoidEnd2[1] = 1;
    const TMatrix6 M = Build();
    ExpectClose(M(4, 1), -2.0, 1e-6, 0, "full entrance kick (stored with the cross-plane sign)");
    ExpectClose(M(2, 3), -2.0, 1e-6, 0, "full exit kick (stored with the cross-plane sign)");
}

// A solenoid that the orbit of a rebuilt lattice crosses off its axis has its passage linearised about the orbit:
// the first-order map by differences of TSolenoidPass for neighbours of the orbit (of strength K / (1 + delta) for
// the momentum deviation delta), their offsets normal to the orbit and their slopes against its direction along the
// axes of the orbit's frames (OrbitFrameAt, which the tracking of the rebuilt lattice and the units beside it
// share), over the magnet's own length, which the unit's, the orbit's chord, exceeds. Slopes of 2e-2 make the
// kinetic terms (4e-4 relative) larger than the paraxial map's error, and their products in the two planes (the
// frames' coupling, 4e-4 of the plane's own terms, which offsets and slopes taken in each plane alone left out)
// larger than the tolerance.
TEST_F(ElementMatricesTest, ASolenoidCrossedOffItsAxisIsItsPassageLinearisedAboutTheOrbit) {
    struct Case {
        const char* name;
        int end1, end2;
        double K, x, xp, z, zp;
    };
    const Case cases[] = {
        {"round ends", 0, 0, 0.8, 6e-3, -2e-2, 2.5e-3, 1.5e-2},
        {"slots", -1, 1, 1.2, -4e-3, 1e-2, 5e-3, -2e-2},
        {"no end field", -999, -999, 0.8, 6e-3, 2e-2, -2e-3, 1e-2},
        {"no field", 0, 0, 0.0, 6e-3, 2e-2, -2e-3, 1e-2},
    };
    const double L = 1.0, chord = 1.0004;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddUnit(1, "SOLEN", "S", chord);
        ClearAxisPath(1);
        SolenoidK[1] = c.K;
        SolenoidEnd1[1] = c.end1, SolenoidEnd2[1] = c.end2;
        AxisOffset[1] = c.x, AxisSlope[1] = c.xp, AxisCross[1] = c.z, AxisCrossSlope[1] = c.zp;
        AxisMagnet[2] = L;
        AxisMomentum[1] = 1;
        TieAxisPathToRow(1);
        ASSERT_TRUE(AxisPathUsable(1));
        const TMatrix6 M = Build();
        // The orbit's entry state and exit state in momenta.
        const double n0 = std::sqrt(1 + c.xp * c.xp + c.zp * c.zp);
        const TMagnetState y0{c.x, c.xp / n0, c.z, c.zp / n0};
        auto pass = [&](TMagnetState y, double delta) {
            TSolenoidPass{c.K / (1 + delta), L, c.end1, c.end2}.Move(y);
            return y;
        };
        const TMagnetState y1 = pass(y0, 0);
        const TOrbitFrame in = OrbitFrameAt(y0, 0), out = OrbitFrameAt(y1, 0);
        // A neighbour d = (dx, dx', dz, dz', delta) in the orbit's frame at the entrance, to the exit's frame.
        auto neighbour = [&](const std::array<double, 5>& d) {
            const double r0[4] = {d[0], d[1], d[2], d[3]};
            TMagnetState y;
            FrameToPlane(in, r0, y);
            double r1[4];
            PlaneToFrame(out, pass(y, d[4]), r1);
            return std::array<double, 4>{r1[0], r1[1], r1[2], r1[3]};
        };
        TMatrix6 expected = TMatrix6::Identity();
        for (int k = 0; k < 5; ++k) {
            const double h = 1e-6;  // central differences: truncation 1e-12 and rounding 1e-10 relative
            std::array<double, 5> a{}, b{};
            a[static_cast<std::size_t>(k)] = h, b[static_cast<std::size_t>(k)] = -h;
            const std::array<double, 4> fa = neighbour(a), fb = neighbour(b);
            for (int r = 0; r < 4; ++r)
                expected(r + 1, k < 4 ? k + 1 : 6) = (fa[static_cast<std::size_t>(r)] - fb[static_cast<std::size_t>(r)]) / (2 * h);
        }
        for (int r = 1; r <= 4; ++r)
            for (int q : {1, 2, 3, 4, 6}) ExpectClose(M(r, q), expected(r, q), 0, 1e-9, "the passage's first order");
        // Symplectic where the end fields make the body's kinetic map canonical; R56 the drift's of the unit's length.
        if (c.end1 != -999) {
            EXPECT_LT(SymplecticError(M, 4), 1e-13);
        }
        ExpectClose(M(5, 6), chord / (gamma * gamma), 1e-15, 0, "R56");
        // The kinetic terms: the paraxial solenoid of the magnet's length about the axis is 1e-4 away.
        if (c.K != 0) {
            const TMatrix6 P = SolenoidBlock(c.K, L, c.end1, c.end2);
            double largest = 0;
            for (int r = 1; r <= 4; ++r)
                for (int q = 1; q <= 4; ++q) largest = std::max(largest, std::fabs(M(r, q) - P(r, q)));
            EXPECT_GT(largest, 1e-5);
        }
    }
}

// A solenoid's path matrix joins the one on its axis: an orbit 1e-12 m and 1e-12 rad off the axis gives the
// first-order solenoid; a slotted one's roll turns the orbit into its own frame and the map back, as it turns the
// solenoid on its axis; an edit of the field or of the length moves the map with it.
TEST_F(ElementMatricesTest, ASolenoidsPathMatrixJoinsItsOwnAndFollowsItsRow) {
    const auto setPath = [](double x, double xp, double z, double zp) {
        AxisOffset[1] = x, AxisSlope[1] = xp, AxisCross[1] = z, AxisCrossSlope[1] = zp;
        AxisMagnet[2] = UnitLength[1];
        AxisMomentum[1] = 1;
        TieAxisPathToRow(1);
        ASSERT_TRUE(AxisPathUsable(1));
    };
    for (int end : {0, 1}) {
        SCOPED_TRACE(end);
        AddUnit(1, "SOLEN", "S", 0.7);
        ClearAxisPath(1);
        SolenoidK[1] = 1.1;
        SolenoidEnd1[1] = SolenoidEnd2[1] = end;
        RollAngle[1] = end == 1 ? 0.4 : 0.0;
        const TMatrix6 own = Build();
        ASSERT_NO_FATAL_FAILURE(setPath(1e-12, 1e-12, -1e-12, 1e-12));
        ExpectMatrixClose(Build(), own, 0, 1e-11, "an orbit on the axis");
        // A rolled slot: the same solenoid unrolled about the orbit turned into its frame, turned back.
        const double r = RollAngle[1], c = std::cos(r), s = std::sin(r);
        ASSERT_NO_FATAL_FAILURE(setPath(3e-3, -1e-3, 2e-3, 2e-3));
        const TMatrix6 rolled = Build();
        RollAngle[1] = 0;
        ASSERT_NO_FATAL_FAILURE(setPath(c * 3e-3 + s * 2e-3, -c * 1e-3 + s * 2e-3, -s * 3e-3 + c * 2e-3,
                                        s * 1e-3 + c * 2e-3));
        ExpectMatrixClose(rolled, Rolled(Build(), r), 0, 1e-14, "the roll");
        // An edit of the field by 1e-8 moves the map by 1e-8; one of the length moves the magnet's own length.
        const TMatrix6 before = Build();
        SolenoidK[1] *= 1 + 1e-8;
        ExpectMatrixClose(Build(), before, 0, 1e-7, "the field edited");
        const TMatrix6 longer = [&] {
            TieAxisPathToRow(1);
            UnitLength[1] += 0.05;
            return Build();
        }();
        AxisMagnet[2] += 0.05;
        TieAxisPathToRow(1);
        ExpectMatrixClose(longer, Build(), 0, 1e-14, "the length edited");
        EXPECT_GT(std::fabs(longer(1, 2) - before(1, 2)), 1e-2);
    }
}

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

// ---- Helical quadrupole ---------------------------------------------------------------------------------------

// The helical set of the units named "H": their period [m], the slices of one element and the helix's sense.
void HelicalSet(double period, int slices, int sense) {
    AuxHelQuadSets[1].Name = "H";
    AuxHelQuadSets[1].Value = period;
    AuxHelQuadSets[1].Slices = slices;
    AuxHelQuadSets[1].Sense = sense;
}

// A quadrupole of strength k whose axes turn by pi per period ls (signed), cut into n slices turned to the
// angle of each slice's middle.
TMatrix6 SlicedRotatingQuad(double k, double ls, double L, int n) {
    const double ds = L / n;
    const TMatrix6 q = QuadClosedForm(k, ds, 1e30);
    TMatrix6 M = TMatrix6::Identity();
    for (int j = 0; j < n; ++j) M = Mul(Rolled(q, Pi / ls * (j + 0.5) * ds), M);
    return M;
}

TEST_F(ElementMatricesTest, HelicalQuadrupoleMatchesAFinelySlicedRotatingQuadrupole) {
    struct Case { double k, lambda; int sense; double L; };
    const Case cases[] = {
        {2.0, 1.0, 1, 0.3}, {0.5, 2.0, 1, 0.7}, {3.0, 1.5, -1, 0.4},
        {8.0, 1.5, 1, 0.3},    // 1 - k lambda^2/pi^2 < 0
        {-8.0, 1.5, -1, 0.3},  // 1 + k lambda^2/pi^2 < 0
        {-0.7, 2.0, 1, 0.5},
    };
    for (const Case& c : cases) {
        AddUnit(1, "MHELQ", "H", c.L);
        QuadK[1] = c.k;
        HelicalSet(c.lambda, 1, c.sense);
        TMatrix6 expected = SlicedRotatingQuad(c.k, c.lambda * c.sense, c.L, 4000);
        expected(5, 6) = c.L / (gamma * gamma);
        const TMatrix6 M = Build();
        ExpectMatrixClose(M, expected, 2e-7, 2e-8,
                          "k " + std::to_string(c.k) + ", midpoint slicing in 4000 steps is good to 1e-7");
        EXPECT_LT(SymplecticError(M, 4), 1e-13);
    }
    // Without a set the period is the unit's length; EHELQ reads the electrostatic strength.
    AddUnit(1, "EHELQ", "G", 0.6);
    EQuadK[1] = 1.2;
    TMatrix6 expected = SlicedRotatingQuad(EQuadKOf(1), 0.6, 0.6, 4000);
    expected(5, 6) = 0.6 / (gamma * gamma);
    ExpectMatrixClose(Build(), expected, 2e-7, 2e-8, "period = length without a set");
}

// A helical quadrupole of a small gradient, on either side of the bound below which its matrix is taken as the
// quadratic through the drift: the finely sliced rotating quadrupole, whose slices lose no digits, within 2e-12.
// (The closed form's differences over the gradient had left 1.8e-4 at k 1e-12 and 2.7e-6 at 1e-10.)
TEST_F(ElementMatricesTest, AHelicalQuadrupoleOfASmallGradientKeepsItsDigits) {
    const double ls = -1.1, L = 0.15, bound = 1e-4 * Pi * Pi / (ls * ls);
    for (double k : {1e-12, -1e-10, 1e-8, -1e-6, 1e-5, 0.999 * bound, -1.001 * bound, 3 * bound}) {
        const TMatrix6 M = HelicalQuadSlice(k, ls, L), expected = SlicedRotatingQuad(k, ls, L, 4000);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                EXPECT_NEAR(M(r, c), expected(r, c), 2e-12) << "k " << k << ": R" << r << c;
        EXPECT_LT(SymplecticError(M, 4), 1e-12) << "k " << k;
    }
}

// A helical quadrupole reads the gradient of its own kind: one that holds only the other kind's is a drift. (A
// magnetic gradient in an electrostatic one's row had made a matrix of not-a-number entries.)
TEST_F(ElementMatricesTest, AHelicalQuadrupoleWithoutAGradientOfItsOwnKindIsADrift) {
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 0.4;
    drift(5, 6) = 0.4 / (gamma * gamma);
    for (const char* type : {"EHELQ", "MHELQ"}) {
        AddUnit(1, type, "H", 0.4);
        (std::string(type) == "EHELQ" ? QuadK : EQuadK)[1] = 1.2;
        ExpectMatrixClose(Build(), drift, 0, 1e-16, type);
    }
}

TEST_F(ElementMatricesTest, HelicalQuadrupoleSlicesTurnByTheHelixAngle) {
    for (int i = 1; i <= 5; ++i) AddUnit(i, "MHELQ", "H", 0.25);
    AddUnit(5, "QUADR", "Q", 0.3);
    QuadK[5] = -1.0;
    for (int i = 1; i <= 4; ++i) QuadK[i] = 1.5;
    HelicalSet(2.0, 4, -1);
    ElemMatrices(false);
    const double turn = Pi * 0.25 / -2.0;
    for (int j = 2; j <= 4; ++j)
        ExpectMatrixClose(MatrixAt(j), Rolled(MatrixAt(1), (j - 1) * turn), 1e-13, 1e-14, "slice turned");
    ExpectMatrixClose(MatrixAt(5), QuadClosedForm(-1.0, 0.3, gamma), 1e-14, 1e-15, "dispatch goes on after it");
    // The four slices make the whole helical quadrupole.
    TMatrix6 whole;
    MatrixProductRange(1, 4, whole);
    TMatrix6 expected = SlicedRotatingQuad(1.5, -2.0, 1.0, 4000);
    expected(5, 6) = 1.0 / (gamma * gamma);
    ExpectMatrixClose(whole, expected, 2e-7, 1e-7, "four slices against the sliced rotating quadrupole, good to 1e-7");
}

// Every element's slices are turned by the helix from its own first slice: a second element of the name, its first
// slice rolled as the first element's, has the first element's slices, and a slice rebuilt alone (as an
// off-momentum position or a distribution's step rebuilds it) is the one the whole pass built and leaves the
// positions behind it as they are. (The second element's slices after the first had copied the name's first
// matrix without the helix's turn, and a slice rebuilt alone had been taken as a first slice, its turn lost and
// the units behind it overwritten by the element's further slices.)
TEST_F(ElementMatricesTest, EveryHelicalQuadrupoleTurnsItsOwnSlicesAndASliceRebuiltAloneIsTheSame) {
    const int first[2] = {1, 5};
    for (int e : first) {
        for (int j = 0; j < 3; ++j) {
            AddUnit(e + j, "MHELQ", "H", 0.25);
            QuadK[e + j] = 1.5;
        }
        RollAngle[e] = 0.2;
    }
    AddUnit(4, "DRIFT", "D", 0.4);
    AddUnit(8, "QUADR", "Q", 0.3);
    QuadK[8] = -1.0;
    HelicalSet(2.0, 3, -1);
    ElemMatrices(false);
    const double turn = Pi * 0.25 / -2.0;
    std::vector<TMatrix6> built;
    for (int i = 1; i <= 8; ++i) built.push_back(MatrixAt(i));
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("slice " + std::to_string(j + 1));
        ExpectMatrixClose(MatrixAt(first[0] + j), Rolled(Rolled(MatrixAt(first[0]), -0.2), 0.2 + j * turn), 1e-13,
                          1e-14, "turned by the helix from the first slice's axes");
        ExpectMatrixClose(MatrixAt(first[1] + j), MatrixAt(first[0] + j), 0, 0, "the first element's slice");
    }
    for (int i : {2, 3, 6, 7}) {
        SCOPED_TRACE("rebuilt alone at " + std::to_string(i));
        ElemMatrix(i, false);
        for (int q = 1; q <= 8; ++q)
            ExpectMatrixClose(MatrixAt(q), built[static_cast<std::size_t>(q - 1)], 0, 0,
                              "position " + std::to_string(q) + " as the whole pass built it");
    }
}

// ---- RF cavities and RFQ cells ------------------------------------------------------------------------------

// A uniform accelerating gradient: the energy gain V cos(phi) spread evenly over the cavity, a transverse
// focusing and a longitudinal coefficient proportional to the step length.
int GainCalls = 0;
double FirstS0 = 0;
void UniformGain(double& p, double phi, double s0, double s1, double V, double Lc, double& beta1, double& gamma1,
                 double& gain) {
    if (GainCalls++ == 0) FirstS0 = s0;
    const double ek0 = std::sqrt(p * p + ProtonMass * ProtonMass) - ProtonMass;
    gain = V * 1e-6 * std::cos(phi) * (s1 - s0) / Lc;
    const double ek1 = ek0 + gain;
    p = std::sqrt(ek1 * ek1 + 2 * ek1 * ProtonMass);
    gamma1 = 1 + ek1 / ProtonMass;
    beta1 = std::sqrt(1 - 1 / (gamma1 * gamma1));
}
void TestCavityGain(int, double& p, double& phi, double s0, double s1, double V, double, double Lc, double& gt,
                    double& gl, double& beta1, double& gamma1, double& gain) {
    UniformGain(p, phi, s0, s1, V, Lc, beta1, gamma1, gain);
    gt = -0.05 * (s1 - s0) * std::sin(phi);
    gl = 0.03 * (s1 - s0) * std::cos(phi);
}
double LastRfqA = 0, LastRfqX = 0;
void TestRfqGain(double& p, double& phi, double& gx, double s0, double s1, double V, double, double Lp, double A,
                 double X, double& gz, double& gl, double& beta1, double& gamma1, double& gain) {
    LastRfqA = A;
    LastRfqX = X;
    UniformGain(p, phi, s0, s1, V, Lp, beta1, gamma1, gain);
    gx = 0.02 * (s1 - s0);
    gz = -0.02 * (s1 - s0);
    gl = 0.01 * (s1 - s0);
}

class RFMatricesTest : public ElementMatricesTest {
protected:
    void SetUp() override {
        ElementMatricesTest::SetUp();
        SetRFStepRoutines(TestCavityGain, TestRfqGain);
        GainCalls = 0;
        RFOn = true;
    }
    void TearDown() override { SetRFStepRoutines(nullptr, nullptr); }
    static double BetaGamma(double ek) {
        const double g = 1 + ek / ProtonMass;
        return std::sqrt(g * g - 1);
    }
};

TEST_F(RFMatricesTest, AcceleratingCavityShrinksThePhaseSpaceByTheMomentumRatio) {
    for (int i = 1; i <= 4; ++i) AddUnit(i, "RFCAV", "C", 0.5);
    AddUnit(4, "DRIFT", "D", 1.0);
    for (int i = 1; i <= 3; ++i) {
        RFVoltage[i] = 3000.0;
        SyncPhase[i] = 0.4;
        RFFrequency[i] = 100.0;
        NormalisedDef[i] = false;
    }
    AuxCavitySets[1].Name = "C";
    AuxCavitySets[1].Steps = 12;
    AuxCavitySets[1].Slices = 3;
    AuxCavitySets[1].TotalLength = 1.5;
    ElemMatrices(false);
    EXPECT_EQ(GainCalls, 12) << "one cavity of three slices with four steps each";
    const double ek0 = KinEnergy[1];
    double ek = ek0, product = 1.0;
    for (int j = 1; j <= 3; ++j) {
        const double ekOut = ek + 3000.0 * 1e-6 * std::cos(0.4) / 3;
        const double ratio = BetaGamma(ek) / BetaGamma(ekOut);
        const TMatrix6 M = MatrixAt(j);
        ExpectClose(M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1), ratio, 1e-12, 0, "horizontal block of a slice");
        ExpectClose(M(5, 5) * M(6, 6) - M(5, 6) * M(6, 5), ratio, 1e-12, 0, "longitudinal block of a slice");
        EXPECT_EQ(M(1, 2), M(3, 4));
        EXPECT_EQ(M(1, 3), 0.0);
        product *= ratio;
        ek = ekOut;
    }
    TMatrix6 whole;
    MatrixProductRange(1, 3, whole);
    ExpectClose(Det4(whole), product * product, 1e-12, 0, "(beta gamma in / out) per plane");
    ExpectClose(product, BetaGamma(ek0) / BetaGamma(ek), 1e-13, 0, "the slices chain the momenta");
    EXPECT_EQ(MatrixAt(4)(1, 2), 1.0) << "the dispatch continues behind the third slice";
}

TEST_F(RFMatricesTest, CavityWithoutEnergyGainIsAThinLensChannel) {
    AddUnit(1, "RFCAV", "C", 0.9);
    RFVoltage[1] = 1000.0;
    SyncPhase[1] = Pi / 2;  // the test field then gives no energy gain and no longitudinal kick
    ElemMatrix(1, false);
    EXPECT_EQ(GainCalls, 12) << "12 steps without a set";
    // Each step: half drift, the thin kick gt / (beta gamma), half drift.
    const double ds = 0.9 / 12, hs = ds / 2, bg = BetaGamma(KinEnergy[1]);
    TMatrix6 half = TMatrix6::Identity(), kick = TMatrix6::Identity();
    half(1, 2) = hs;
    kick(2, 1) = -0.05 * ds / bg;
    const TMatrix6 step = Mul(half, Mul(kick, half));
    TMatrix6 channel = TMatrix6::Identity();
    for (int n = 0; n < 12; ++n) channel = Mul(step, channel);
    const TMatrix6 M = MatrixAt(1);
    for (auto [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}}) {
        ExpectClose(M(r, c), channel(r, c), 1e-12, 1e-15, "horizontal thin-lens channel");
        ExpectClose(M(r + 2, c + 2), channel(r, c), 1e-12, 1e-15, "vertical thin-lens channel");
    }
    ExpectClose(M(5, 6), 0.9 / (gamma * gamma), 1e-12, 0, "longitudinal drift");

    RFOn = false;
    GainCalls = 0;
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 0.9;
    drift(5, 6) = 0.9 / (gamma * gamma);
    EXPECT_EQ(Build().m, drift.m) << "RF off: a drift";
    EXPECT_EQ(GainCalls, 0);
    RFOn = true;
    RFVoltage[1] = 0.0;
    EXPECT_EQ(Build().m, drift.m) << "no voltage: a drift";
}

TEST_F(RFMatricesTest, RfqCellSlicesStartWhereTheirKeySays) {
    struct Case { const char* key; double startInPeriods; double periodInCells; };
    const Case cases[] = {{"RFQC1", -0.5, 2}, {"RFQC2", 0, 2}, {"RFQC3", -0.25, 2}, {"RFQC4", 0.25, 2},
                          {"RFQC5", -0.5, 4}, {"RFQC6", -0.25, 4}, {"RFQC7", 0, 4}, {"RFQC8", 0.25, 4}};
    AuxRFQData.Steps = 8;
    AuxRFQData.Slices = 2;
    for (const Case& c : cases) {
        for (int i = 1; i <= 3; ++i) {
            AddUnit(i, c.key, "R", 0.05);
            RFVoltage[i] = 100.0;
            VaneModulation[i] = 1.0;
            HalfGap[i] = 0.004;
        }
        AddUnit(3, "DRIFT", "D", 0.1);
        GainCalls = 0;
        ElemMatrices(false);
        const double Lp = c.periodInCells * 0.1;
        EXPECT_EQ(GainCalls, 8) << c.key;
        ExpectClose(FirstS0, c.startInPeriods * Lp, 1e-14, 1e-16, c.key);
        ExpectClose(LastRfqA, 0.0, 0, 1e-15, "no modulation, no acceleration");
        ExpectClose(LastRfqX, 1 / (0.004 * 0.004), 1e-14, 0, "no modulation: focusing term 1/a^2");
        const TMatrix6 M = MatrixAt(1);
        EXPECT_GT(M(2, 1), 0.0) << "the test field defocuses horizontally";
        EXPECT_LT(M(4, 3), 0.0) << "and focuses vertically";
        EXPECT_EQ(MatrixAt(3)(1, 2), 0.1);
    }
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

// ---- The element-matrix pass ---------------------------------------------------------------------------------

class ElementPassTest : public ElementMatricesTest {
protected:
    // Two quadrupoles of one name, alike unless a case changes the second, at one energy throughout.
    void TwoQuads(double roll2) {
        AddUnit(1, "QUADR", "Q", 0.5);
        AddUnit(2, "QUADR", "Q", 0.5);
        QuadK[1] = QuadK[2] = -1.0;
        RollAngle[2] = roll2;
        for (int k = 1; k <= 4; ++k) AxisOffset[k] = AxisSlope[k] = 0;
        for (int i = 2; i <= 3; ++i) KinEnergy[i] = KinEnergy[1];
    }
};

// A series member takes the first member's matrix only when it is that unit at that energy: whatever differs
// (its strength, length, the orbit's path through it, its entry energy) gives it its own matrix. The switches
// that keep the pass from reusing at all (an orbit, an energy that changes along the lattice) leave the
// members alike, each built.
TEST_F(ElementPassTest, SeriesMembersShareAMatrixOnlyWhenTheyAreAlike) {
    const struct {
        const char* what;
        void (*edit)();
        bool alike;         // ReuseEarlierMatrix copies
        bool shared;        // the pass copies
        double k2, roll2, T2;  // what the second member's own matrix is built from (T2 its kinetic energy)
    } cases[] = {
        {"alike", [] {}, true, true, -1.0, 0.0, 0.5},
        {"own strength", [] { QuadK[2] = 2.0; }, false, false, 2.0, 0.0, 0.5},
        {"own length", [] { UnitLength[2] = 0.5 + 1e-12; }, false, false, -1.0, 0.0, 0.5},
        {"own axis path", [] { AxisOffset[3] = 1e-3; }, false, false, -1.0, 0.0, 0.5},
        {"own entry energy", [] { KinEnergy[2] = 0.6; }, false, false, -1.0, 0.0, 0.6},
        {"other roll", [] { RollAngle[2] = 0.1; }, false, false, -1.0, 0.1, 0.5},
        {"off-axis orbit", [] { OffAxisOrbitOn = true; }, true, false, -1.0, 0.0, 0.5},
        {"changing energy", [] { KinEnergy[3] = 0.6; }, true, false, -1.0, 0.0, 0.5},
        {"blank names", [] { UnitName[1] = UnitName[2] = BlankName; }, false, false, -1.0, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoQuads(0.0);
        c.edit();
        ElemMatrices(false);
        if (c.shared) {
            EXPECT_EQ(MatrixAt(2).m, MatrixAt(1).m);
        } else {
            TMatrix6 own = QuadClosedForm(c.k2, UnitLength[2], 1.0 + MassNumber / RestMass * c.T2);
            if (c.roll2 != 0) own = Rolled(own, c.roll2);
            ExpectMatrixClose(MatrixAt(2), own, 1e-14, 1e-15, "the member's own data");
        }
        EXPECT_EQ(ReuseEarlierMatrix(2), c.alike);
        OffAxisOrbitOn = false;
    }
}

// User matrices and helical quadrupoles share whatever the energy does along the lattice, but only between
// members alike at one energy: a unit of another type under the same name keeps its own matrix.
TEST_F(ElementPassTest, UserMatricesAndHelicalQuadrupolesAreReusedWhateverTheEnergyProfile) {
    AddUnit(1, "MATRX", "M", 1.0);
    AddUnit(2, "DRIFT", "D", 1.0);
    AddUnit(3, "MATRX", "M", 1.0);
    KinEnergy[4] = 0.9;  // the energy at the exit differs: no reuse at constant energy
    AuxMatrixSets[1].Name = "M";
    AuxMatrixSets[1].Matrix[2] = 0.7;
    ElemMatrices(false);
    EXPECT_EQ(MatrixAt(3).m, MatrixAt(1).m);
    AuxMatrixSets[1].Matrix[2] = 0.3;
    EXPECT_TRUE(ReuseEarlierMatrix(3));
    EXPECT_EQ(MatrixAt(3)(1, 2), 0.7) << "a copy of the first member";
    KinEnergy[3] = 0.9;
    EXPECT_FALSE(ReuseEarlierMatrix(3)) << "another entry energy";

    AddUnit(1, "DRIFT", "H", 2.0);
    AddUnit(2, "MHELQ", "H", 0.3);
    QuadK[2] = 1.0;
    ElemMatrices(false);
    EXPECT_FALSE(ReuseEarlierMatrix(2)) << "another type under the same name";
    EXPECT_NE(MatrixAt(2)(1, 2), MatrixAt(1)(1, 2));
}

TEST_F(ElementPassTest, EachPlaneGetsItsOwnQuadrupoleKick) {
    struct Case { double kx, kz; };
    for (const Case& c : {Case{0.0, 0.01}, Case{0.02, 0.0}, Case{0.02, -0.01}, Case{0.0, 0.0}}) {
        AddUnit(1, "SBEND", "B", 1.0);
        BendAngleX[1] = 0.1;
        AddUnit(2, "SBEND", "B", 1.0);
        BendAngleX[2] = 0.1;
        HoldKicksAs(TKickKind::Quad);
        KickMemory[1] = KickMemory[2] = 0.0;
        KickMemory[3] = c.kx;
        KickMemory[4] = c.kz;
        ElemMatrices(true);
        const TMatrix6 plain = MatrixAt(1);
        TMatrix6 K = TMatrix6::Identity();
        K(2, 1) = c.kx;
        K(4, 3) = c.kz;
        ExpectMatrixClose(MatrixAt(2), Mul(plain, K), 1e-15, 1e-16, "R x K: the kick at the entrance, reused unit");
        ElemMatrix(2, true);
        ExpectMatrixClose(MatrixAt(2), Mul(plain, K), 1e-15, 1e-16, "the single-unit routine kicks alike");
        ElemMatrix(2, false);
        EXPECT_EQ(MatrixAt(2).m, plain.m);
        HoldKicksAs(TKickKind::Dipole);
        ElemMatrices(true);
        EXPECT_EQ(MatrixAt(2).m, plain.m) << "no kicks while another kind holds the memory";
    }
}

TEST_F(ElementPassTest, LatticeExitKicksFollowTheLastUnit) {
    AddUnit(1, "QUADR", "Q", 0.5);
    QuadK[1] = -1.0;
    AddUnit(2, "SBEND", "B", 1.0);
    BendAngleX[2] = 0.1;
    ElemMatrices(false);
    const TMatrix6 first = MatrixAt(1), last = MatrixAt(2);
    HoldKicksAs(TKickKind::Quad);
    KickMemory[5] = 0.02;
    KickMemory[6] = -0.01;
    TMatrix6 K = TMatrix6::Identity();
    K(2, 1) = 0.02;
    K(4, 3) = -0.01;
    ElemMatrices(true);
    // Tolerances: one rounding per entry of each product.
    ExpectMatrixClose(MatrixAt(2), Mul(K, last), 1e-15, 1e-16, "K x R: the kick after the last unit");
    EXPECT_EQ(MatrixAt(1).m, first.m);
    ExpectMatrixClose(MatrixAt(3), Mul(K, Mul(last, first)), 1e-14, 1e-15, "the product holds the exit kick");
    ElemMatrix(2, true);
    ExpectMatrixClose(MatrixAt(2), Mul(K, last), 1e-15, 1e-16, "the single-unit routine kicks alike");
    ElemMatrix(1, true);
    EXPECT_EQ(MatrixAt(1).m, first.m);
}

TEST_F(ElementPassTest, ProductsBehindTheLastUnit) {
    AddUnit(1, "QUADR", "QF", 0.5);
    QuadK[1] = -1.2;
    AddUnit(2, "SOLEN", "S", 1.0);
    SolenoidK[2] = 0.8;
    AddUnit(3, "SBEND", "B", 2.0);
    BendAngleX[3] = 0.2;
    AddUnit(4, "QUADR", "QD", 0.5);
    QuadK[4] = 1.2;
    AddUnit(5, "FOO", "U", 1.0);  // an unknown key keeps its slots
    StoreElemMatrix(TMatrix6::Identity(), 5);
    CouplingElementsPresent = true;
    ElemMatrices(false);
    TMatrix6 full = MatrixAt(1);
    for (int k = 2; k <= 5; ++k) full = Mul(MatrixAt(k), full);
    EXPECT_EQ(MatrixAt(5).m, TMatrix6::Identity().m);
    ExpectMatrixClose(MatrixAt(6), full, 1e-14, 1e-15, "slot N+1: the whole-lattice product");
    EXPECT_NE(R13[6], 0.0);
    const TMatrix6 dec = MatrixAt(7);
    for (auto [r, c] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {4, 1}, {4, 2}})
        EXPECT_EQ(dec(r, c), 0.0) << r << c;
    // The solenoid counts as a drift of its length in the decoupled product.
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 1.0;
    TMatrix6 h = MatrixAt(1);
    h = Mul(drift, h);
    h = Mul(MatrixAt(3), h);
    h = Mul(MatrixAt(4), h);
    h = Mul(MatrixAt(5), h);
    ExpectClose(dec(1, 1), h(1, 1), 1e-14, 1e-15, "horizontal decoupled block");
    ExpectClose(dec(1, 6), h(1, 6), 1e-14, 1e-15, "horizontal dispersion");
    ExpectClose(dec(3, 4), h(3, 4), 1e-14, 1e-15, "vertical decoupled block");
}

}  // namespace
}  // namespace latticor::testing
