// The matrices of solenoids, with any end plates and crossed off their axis, and of helical quadrupoles against
// finely sliced rotating quadrupoles, slice by slice.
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

}  // namespace
}  // namespace latticor::testing
