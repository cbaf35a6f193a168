// Sigma matrices: propagation against M Sigma M^T, the multiple-scattering moments of a slab, the stopped beam,
// the periodic sigma matrix and coupled dispersion of an uncoupled and of the coupled MAD-X ring, and the
// failure statuses.
#include <cmath>
#include <numbers>

#include "CoupledTestLattice.h"
#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/LatticeProducts.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

// Checks the second moments of a beam by storing unit maps and a starting sigma matrix in the
// global tables, running the propagation or the periodic solution, and reading the tables back.
// Position i is the entrance of unit i and position i + 1 its exit, so a result of unit 1 stands
// at index 2. Expected values come from matrix algebra written out in the test, from closed
// formulas, from the ring's Twiss functions or from MAD-X. Since the tables are shared, a test
// that sets up a second lattice resets them and sets the beam again first.
class SigmaMatricesTest : public LatticorTest {
protected:
    // The angle function is installed by a call of its own, so it is taken out here lest
    // FixedAngle outlast the test that sets it.
    void TearDown() override { SetHighlandAngle(nullptr); }
};

TMatrix6 SigmaAt(int i) {
    TMatrix6 S;
    LoadSigmaMatrix(i, S);
    return S;
}

void SetSigma(int i, const TMatrix6& S) { StoreSigmaMatrix(S, i); }

TMatrix6 Transposed(TMatrix6 M) {
    // Each pair above the diagonal is swapped once; running c over the whole row would swap twice
    // and give M back.
    for (int r = 1; r <= 6; ++r)
        for (int c = r + 1; c <= 6; ++c) std::swap(M(r, c), M(c, r));
    return M;
}

TEST_F(SigmaMatricesTest, DriftAndCoupledUnitsPropagateAsMSigmaMTransposed) {
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 2.0);
    TMatrix6 D = TMatrix6::Identity();
    D(1, 2) = D(3, 4) = 2.0;
    StoreElemMatrix(D, 1);
    TMatrix6 S;
    S(1, 1) = 1;
    S(2, 2) = 1;
    SetSigma(1, S);
    PropagateSigma(1, 1, false);
    EXPECT_EQ(Sigma11[2], 5.0);  // 1 + L^2
    // With x = x0 + 2 x0' and unit spreads, the mean of x x' is 2 * 1 = 2; both triangles are
    // stored, so both are checked.
    EXPECT_EQ(Sigma12[2], 2.0);
    EXPECT_EQ(Sigma21[2], 2.0);
    EXPECT_EQ(Sigma22[2], 1.0);

    // A coupling block, full or dropped to a drift of the unit's length.
    ResetAllTables();
    SetProtonBeam(1.0);
    AddUnit(1, "SOLEN", "S", 0.5);
    // The comparison is pure matrix algebra, so the block need not be a physical solenoid. The
    // unequal 0.4 and 0.45 make an exchange of the two planes show.
    TMatrix6 M = TMatrix6::Identity();
    const double c = std::cos(0.3), s = std::sin(0.3);
    M(1, 1) = M(2, 2) = M(3, 3) = M(4, 4) = c;
    M(1, 3) = M(2, 4) = s;
    M(3, 1) = M(4, 2) = -s;
    M(1, 2) = 0.4;
    M(3, 4) = 0.45;
    StoreElemMatrix(M, 1);
    TMatrix6 S0;
    // Symmetric, as a sigma matrix must be, with moments between the planes so that the coupling
    // terms of M act on something.
    const double v[4][4] = {{2, 0.3, 0.1, 0}, {0.3, 1, 0, 0.05}, {0.1, 0, 3, -0.2}, {0, 0.05, -0.2, 0.5}};
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q) S0(r, q) = v[r - 1][q - 1];
    SetSigma(1, S0);
    PropagateSigma(1, 1, false);
    TMatrix6 expected = Mul(Mul(M, S0), Transposed(M));
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q)
            ExpectClose(SigmaTable(r, q)[2], expected(r, q), 1e-14, 1e-15, "M Sigma M^T");  // rounding
    // Position 1 still holds S0. With the coupling dropped the whole map gives way to a drift:
    // keeping M's diagonal blocks would leave cos 0.3 = 0.955 where 1 is expected.
    PropagateSigma(1, 1, true);
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 0.5;
    expected = Mul(Mul(drift, S0), Transposed(drift));
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q)
            ExpectClose(SigmaTable(r, q)[2], expected(r, q), 1e-14, 1e-15, "dropped coupling");  // rounding
}

// The same 2 mrad whatever the arguments, so that the added moments can be worked out by hand.
double FixedAngle(int, double, double, double) { return 2e-3; }

TEST_F(SigmaMatricesTest, ScattererAddsTheSlabMomentsAndAStoppedBeamLeavesZeros) {
    SetHighlandAngle(FixedAngle);
    SetProtonBeam(0.2);
    const double L = 0.01, theta = 2e-3;
    AddUnit(1, "SCATR", "FOIL", L);
    AddUnit(2, "DRIFT", "D", 1.0);
    TMatrix6 D = TMatrix6::Identity();
    D(1, 2) = D(3, 4) = L;
    StoreElemMatrix(D, 1);
    D(1, 2) = D(3, 4) = 1.0;
    StoreElemMatrix(D, 2);
    AuxScatterSets[1].Name = "FOIL";
    AuxScatterSets[1].Material = "Lead";
    ScatterersOn = true;
    TMatrix6 S;
    S(1, 1) = S(3, 3) = 4;
    S(2, 2) = S(4, 4) = 0.25;
    SetSigma(1, S);
    PropagateSigma(1, 1, false);
    // The moments are in mm and mrad: (2e-3 rad)^2 is 4 mrad^2.
    const double t = theta * theta * 1e6;  // mrad^2
    // Scattering spread evenly over the slab: a kick at distance s before the exit shifts x there
    // by s times the kick. The mean of s^2 over L is L^2 / 3, and the mean of s, for the mixed
    // moment below, is L / 2.
    ExpectClose(Sigma11[2], 4 + 0.25 * L * L + t * L * L / 3, 1e-13, 0, "x^2 + theta^2 L^2 / 3");
    ExpectClose(Sigma12[2], 0.25 * L + t * L / 2, 1e-13, 0, "x x' + theta^2 L / 2");
    ExpectClose(Sigma22[2], 0.25 + t, 1e-13, 0, "x'^2 + theta^2");
    ExpectClose(Sigma33[2], Sigma11[2], 1e-15, 0, "same growth vertically");
    ExpectClose(Sigma44[2], Sigma22[2], 1e-15, 0, "same growth vertically");
    EXPECT_EQ(Sigma13[2], 0.0);

    // FixedAngle is still installed and would give 2 mrad, so the unchanged 0.25 below has to come
    // from the material.
    AuxScatterSets[1].Material = "Vacuum";
    PropagateSigma(1, 1, false);
    ExpectClose(Sigma22[2], 0.25, 1e-15, 0, "vacuum adds nothing");

    // Position 2 holds the moments of the vacuum run, so its zeros must be written, not merely
    // left over.
    KinEnergy[1] = 0;  // the beam stopped before the foil
    PropagateSigma(1, 2, false);
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q) {
            EXPECT_EQ(SigmaTable(r, q)[2], 0.0);
            EXPECT_EQ(SigmaTable(r, q)[3], 0.0);
        }
}

TEST_F(SigmaMatricesTest, TwissFromSigmaOfOnePlane) {
    double eps = 0, beta = 0, alpha = 0;
    // The emittance is sqrt(2 * 0.5 - 0) = 1 mm mrad, returned as 1e-6 m rad; beta is 2 / 1.
    TwissFromSigma2(eps, beta, alpha, 2, 0, 0.5);
    EXPECT_DOUBLE_EQ(eps, 1e-6);
    EXPECT_DOUBLE_EQ(beta, 2.0);
    EXPECT_EQ(alpha, 0.0);
    // Built from emittance 10, beta 1, alpha 0.5: 10 * 12.5 - 5^2 = 100, whose root gives the 10
    // back; alpha is minus the mixed moment over it.
    TwissFromSigma2(eps, beta, alpha, 10 * 1.0, -10 * 0.5, 10 * (1 + 0.25) / 1.0);
    EXPECT_DOUBLE_EQ(eps, 1e-5);
    EXPECT_DOUBLE_EQ(beta, 1.0);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
}

TEST_F(SigmaMatricesTest, TwissFromSigmaRefusesAPlaneWithoutEmittance) {
    // The determinants s11 s22 - s12^2 are 0, 4 - 4 = 0, 0 and 1 - 4 = -3; none has a positive
    // root to divide by.
    struct Case {
        const char* what;
        double s11, s12, s22;
    } cases[] = {
        {"all zero", 0, 0, 0},
        {"a line through the origin", 4, 2, 1},
        {"no angle spread", 2, 0, 0},
        {"negative area", 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values no case could produce, to show that a refusal leaves the outputs unwritten.
        double eps = 7, beta = 8, alpha = 9;
        EXPECT_EQ(TwissFromSigma2(eps, beta, alpha, c.s11, c.s12, c.s22), TwissFromSigmaNoEmittance);
        EXPECT_EQ(eps, 7.0);
        EXPECT_EQ(beta, 8.0);
        EXPECT_EQ(alpha, 9.0);
    }
    double eps = 0, beta = 0, alpha = 0;
    EXPECT_EQ(TwissFromSigma2(eps, beta, alpha, 2, 0, 0.5), TwissFromSigmaDone);
}

// Tunes of 0.65 in both planes.
TEST_F(SigmaMatricesTest, PeriodicSigmaOfAnUncoupledRingIsTheTwissEllipse) {
    BuildThinFodoRing(5, 5.0, 4.0);
    TMatrix6 M = MatrixAt(2);
    M(1, 6) = 0.3;  // a dispersion source in the first drift for the periodic dispersion
    M(2, 6) = 0.01;
    StoreElemMatrix(M, 2);
    // The products are formed from the unit matrices, so they are stored after the edit and before
    // the ring is analysed.
    StoreLatticeProducts(UnitCount);
    ASSERT_TRUE(AnalyseRing());
    const int N = UnitCount;
    const double dx = DispX[1], dxp = DispPrimeX[1];
    EmittanceX[1] = 2;
    EmittanceZ[1] = 0.5;
    // The dispersion found by AnalyseRing is kept in dx and dxp and cleared here, so that
    // PeriodicSigma4 has to find it itself.
    DispX[1] = DispPrimeX[1] = 0;
    int status = 0;
    PeriodicSigma4(status);
    ASSERT_EQ(status, SigmaDone);
    const TMatrix6 S = SigmaAt(1);
    // Each plane's determinant is its emittance squared, because beta gamma - alpha^2 = 1; here
    // sqrt(2^2 * 0.5^2) = 1.
    ExpectClose(std::sqrt(Det4(S)), 1.0, 1e-12, 0, "sqrt(det) = emittance product");  // rounding
    // Rounding through the products of the ring.
    for (int p : {1, 7, N + 1}) {
        ExpectClose(Sigma11[p], 2 * BetaX[p], 1e-12, 0, "Sigma11 = eps beta");
        ExpectClose(Sigma12[p], -2 * AlphaX[p], 1e-12, 1e-12, "Sigma12 = -eps alpha");
        ExpectClose(Sigma33[p], 0.5 * BetaZ[p], 1e-12, 0, "Sigma33 = eps beta");
        ExpectClose(Sigma13[p], 0, 0, 1e-12, "no cross-plane moment");
        ExpectClose(Sigma24[p], 0, 0, 1e-12, "no cross-plane moment");
    }
    // Without a dispersion in the ring the comparisons below would hold for zeros too.
    ASSERT_NE(dx, 0.0);
    ExpectClose(DispX[1], dx, 1e-12, 0, "periodic dispersion");    // rounding
    ExpectClose(DispPrimeX[1], dxp, 1e-12, 1e-14, "its slope");  // rounding
    ExpectClose(DispZ[1], 0, 0, 1e-15, "no vertical dispersion");
}

TEST_F(SigmaMatricesTest, CoupledRingDispersionAgreesWithMadx) {
    const SkewCase c = ReadSkewCase();
    BuildSkewRing(c);
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    EmittanceX[1] = 1;
    EmittanceZ[1] = 1;
    PeriodicSigma4(status);
    ASSERT_EQ(status, SigmaDone);
    ExpectMadxDispersion(c);
    // The sigma matrix closes on itself after one turn.
    EXPECT_LT(SigmaClosureError(), 1e-12);
}

// A one-turn block from two plane rotations of advances mx, mz [rad] with beta 1.
void StoreOneTurn(double mx, double mz) {
    UnitCount = 1;
    TMatrix6 T = TMatrix6::Identity();
    T(1, 1) = T(2, 2) = std::cos(mx);
    T(1, 2) = std::sin(mx);
    T(2, 1) = -std::sin(mx);
    // Hyperbolic, not a rotation: the determinant is still cosh^2 - sinh^2 = 1, but the
    // eigenvalues are e^mz and e^-mz, so one direction grows every turn.
    T(3, 3) = T(4, 4) = std::cosh(mz);
    T(3, 4) = std::sinh(mz);
    T(4, 3) = std::sinh(mz);
    // With a single unit the whole turn is that unit's map, so rows UnitCount and UnitCount + 1
    // hold the same matrix.
    StoreElemMatrix(T, 1);
    StoreElemMatrix(T, 2);
}

TEST_F(SigmaMatricesTest, DivergingAndIntegerTuneRings) {
    // A hyperbolic vertical block carries the tracked particle beyond 100 within 250 turns.
    SetProtonBeam(1.0);
    // Growth by e^0.1 a turn is a factor of 100 in about 46 turns, well inside the 250.
    StoreOneTurn(1.0, 0.1);
    Sigma11[1] = 7;
    int status = 0;
    PeriodicSigma4(status);
    EXPECT_EQ(status, SigmaDiverging);
    EXPECT_EQ(Sigma11[1], 7.0) << "nothing written";

    // A tune on an integer leaves the periodic dispersion undefined: reported, the dispersion left alone.
    ResetAllTables();
    SetProtonBeam(1.0);
    UnitCount = 1;
    TMatrix6 T = TMatrix6::Identity();
    const double mu = 2 * std::numbers::pi * 0.31;
    T(1, 1) = T(2, 2) = std::cos(mu);
    T(1, 2) = std::sin(mu);
    T(2, 1) = -std::sin(mu);
    // The vertical block is the identity to rounding, so one minus the block is singular, while
    // the horizontal tune of 0.31 is stable.
    T(3, 3) = T(4, 4) = std::cos(2 * std::numbers::pi);
    T(3, 4) = std::sin(2 * std::numbers::pi);
    T(4, 3) = -std::sin(2 * std::numbers::pi);
    T(1, 6) = 0.1;
    StoreElemMatrix(T, 1);
    StoreElemMatrix(T, 2);
    EmittanceX[1] = EmittanceZ[1] = 1;
    DispX[1] = 0.25;
    PeriodicSigma4(status);
    EXPECT_NE(status, SigmaDone);
    EXPECT_EQ(DispX[1], 0.25);
    // A division by the nearly vanishing determinant must not carry an infinity or not-a-number
    // into the next position.
    EXPECT_TRUE(std::isfinite(DispX[2]));
}

}  // namespace
}  // namespace latticor::testing
