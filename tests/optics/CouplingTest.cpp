// Linear coupling and resonance strengths: the mode-tune splitting of a ring with one skew quadrupole against
// |C-|, a skew quadrupole in field units against the same in normalised units, a lattice without sources, the
// rotation angle and dispersion tilt rules, the general driving terms' sources and the wait cursor.
#include <cmath>
#include <numbers>
#include <vector>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "optics/Coupling.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/TengEdwards.h"
#include "platform/System.h"

namespace latticor::testing {
namespace {

class CouplingTest : public LatticorTest {
protected:
    void TearDown() override { SetBusyCursorHandler({}); }
};

// Five thin-lens FODO cells (tunes 0.65) with the defocusing lenses raised by 2 % to part the tunes, and a thin
// skew quadrupole of strength knL [m-1] behind the last cell.
void BuildSkewThinRing(double knl) {
    BuildThinFodoRing(5, 5.0, 4.0);
    for (int i = 3; i <= UnitCount; i += 4) {
        R21[i] *= 1.02;
        R43[i] *= 1.02;
    }
    const int n = UnitCount + 1;
    AddUnit(n, "MPOLE", "SQ", 0);
    MultipoleOrder[n] = -2;
    MultipoleKnL[n] = knl;
    KinEnergy[n + 1] = KinEnergy[n];
    Momentum[n + 1] = Momentum[n];
    ElemMatrix(n, false);
    CouplingElementsPresent = true;
    StoreLatticeProducts(n);
    double C = 0;
    for (int i = 1; i <= n; ++i) C += UnitLength[i];
    UnitLength[n + 1] = C;
    ASSERT_TRUE(AnalyseRing());
}

double Modulus(int i) { return std::hypot(OrbitX[2 * i - 1], OrbitX[2 * i]); }

TEST_F(CouplingTest, ModeTuneSplittingAgreesWithTheDifferenceCoefficient) {
    BuildSkewThinRing(0.01);
    const int n = UnitCount;
    const double qx = TuneX, qz = TuneZ;
    const int p = static_cast<int>(std::nearbyint(qx - qz));
    int status = 0;
    LinearCoupling(status, p, static_cast<int>(std::nearbyint(qx + qz)), 1, n + 1, true, true);
    ASSERT_EQ(status, 1);
    const double c = Modulus(1);
    const double delta = qx - qz - p;
    ASSERT_GT(std::fabs(delta), 0.2 * c) << "near but not on the resonance";
    ASSERT_LT(std::fabs(delta), 3 * c);
    // |C-| is the same at every observation point.
    ExpectClose(Modulus(n / 2), c, 1e-12, 0, "|C-| independent of the position");  // rounding
    int failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    // First-order theory: Q1 - Q2 = sqrt(delta^2 + |C-|^2), good to the order of |C-| relative.
    ExpectClose(std::fabs(TuneMode1 - TuneMode2), std::hypot(delta, c), 0.03, 0, "mode-tune splitting");
}

TEST_F(CouplingTest, FieldUnitsGiveTheNormalisedResult) {
    // A thick skew quadrupole and a slotted solenoid in the FODO ring of sector bends.
    auto build = [](bool field) {
        ResetAllTables();
        BuildFodoSbendRing(16);
        const int n = UnitCount;
        AddUnit(n + 1, "SKEWQ", "SQ", 0.05);
        SkewQuadK[n + 1] = 0.05;
        AddUnit(n + 2, "SOLEN", "SO", 0.05);
        SolenoidK[n + 2] = 0.2;
        SolenoidEnd1[n + 2] = 1;
        SolenoidEnd2[n + 2] = -1;
        for (int k = n + 1; k <= n + 3; ++k) {
            KinEnergy[k] = KinEnergy[1];
            Momentum[k] = Momentum[1];
        }
        MassNumber = 1;
        ChargeState = 1;
        CouplingElementsPresent = true;
        ElemMatrices(false);
        if (field) {
            SkewQuadK[n + 1] = SkewQuadGradientOf(n + 1);
            SolenoidK[n + 2] = SolenoidFieldOf(n + 2);
            NormalisedDef[n + 1] = NormalisedDef[n + 2] = false;
        }
        double C = 0;
        for (int i = 1; i <= UnitCount; ++i) C += UnitLength[i];
        UnitLength[UnitCount + 1] = C;
        EXPECT_TRUE(AnalyseRing());
        int status = 0;
        LinearCoupling(status, 0, 7, 1, UnitCount + 1, true, true);
        EXPECT_EQ(status, 1);
        std::vector<double> out;
        for (int i = 1; i <= 2 * (UnitCount + 1); ++i) {
            out.push_back(OrbitX[i]);
            out.push_back(OrbitZ[i]);
            out.push_back(ResultPairsX[i]);
        }
        return out;
    };
    const std::vector<double> normalised = build(false), field = build(true);
    ASSERT_NE(SkewQuadK[UnitCount - 1], 0.05) << "the field value differs from k";
    for (std::size_t k = 0; k < normalised.size(); ++k)
        ExpectClose(field[k], normalised[k], 1e-12, 1e-15, "same coefficient");  // conversion rounding
    EXPECT_NE(normalised[0], 0.0);
}

TEST_F(CouplingTest, LatticeWithoutSourcesGivesStatusThreeAndTheUncoupledDispersion) {
    BuildFodoSbendRing(16);
    UnitLength[UnitCount + 1] = 16 * 7.0;
    ASSERT_TRUE(AnalyseRing());
    int status = 0;
    OrbitX[1] = 5;
    LinearCoupling(status, 0, 3, 1, UnitCount + 1, true, true);
    EXPECT_EQ(status, 3);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EXPECT_EQ(OrbitX[2 * i - 1], 0.0);
        EXPECT_EQ(OrbitZ[2 * i], 0.0);
        EXPECT_EQ(ResultPairsX[2 * i - 1], 0.0);
        EXPECT_EQ(ResultPairsX[2 * i], DispX[i]);
        EXPECT_EQ(ResultPairsLong[2 * i], DispZ[i]);
    }
    NonLinearResonances(status, 1, 0, 2, false);
    EXPECT_EQ(status, 3) << "nothing drives Qx = p";
}

TEST_F(CouplingTest, SkewKickAtTheLatticeExitActsAsAtTheEntrance) {
    // The exit of the last unit is the entrance of the first: a skew kick held at N + 1 (the exit half of the
    // last unit's error) couples a single harmonic as the same kick held at position 1.
    BuildFodoSbendRing(16);
    const int n = UnitCount;
    UnitLength[n + 1] = 16 * 7.0;
    ASSERT_TRUE(AnalyseRing());
    const int pDiff = static_cast<int>(std::nearbyint(TuneX - TuneZ)), pSum = static_cast<int>(std::nearbyint(TuneX + TuneZ));
    auto coefficients = [&](int position) {
        KickMemory.Fill(0.0);
        KickMemory[2 * position - 1] = 2e-3;
        KickMemory[2 * position] = 2e-3;
        HoldKicksAs(TKickKind::Skew);
        int status = 0;
        LinearCoupling(status, pDiff, pSum, 1, n + 1, true, true);
        EXPECT_EQ(status, 1) << "kick at " << position;
        std::vector<double> out;
        for (int i = 1; i <= 2 * (n + 1); ++i) {
            out.push_back(OrbitX[i]);
            out.push_back(OrbitZ[i]);
        }
        return out;
    };
    const std::vector<double> entrance = coefficients(1), exit = coefficients(n + 1);
    ASSERT_NE(entrance[0], 0.0);
    for (std::size_t k = 0; k < entrance.size(); ++k)
        ExpectClose(exit[k], entrance[k], 1e-11, 1e-15, "same coefficient");  // phases 2 pi p apart: rounding
    // The same values held as another kind's kicks are no skew source.
    for (TKickKind kind : {TKickKind::Dipole, TKickKind::Quad}) {
        HoldKicksAs(kind);
        int status = 0;
        LinearCoupling(status, pDiff, pSum, 1, n + 1, true, true);
        EXPECT_EQ(status, 3) << "memory of kind " << int(kind);
    }
}

TEST_F(CouplingTest, RotationAngleAndDispersionTiltRules) {
    UnitCount = 2;
    TuneX = 3.25;
    TuneZ = 2.25;
    OrbitX[1] = 0.01;   // c > 0 on the resonance
    OrbitX[3] = -0.01;  // c < 0
    OrbitX[5] = 0;
    CouplingRotationAngle(1);
    EXPECT_EQ(ResultPairsZ[1], Pi / 4);
    EXPECT_EQ(ResultPairsZ[3], -Pi / 4);
    EXPECT_EQ(ResultPairsZ[5], 0.0);
    CouplingRotationAngle(0);
    ExpectClose(ResultPairsZ[1], 0.5 * std::atan(0.01), 1e-15, 0, "0.5 atan(c / delta)");  // rounding
    ResultPairsX[2] = 0;
    ResultPairsLong[2] = 0.3;
    ResultPairsX[4] = 1;
    ResultPairsLong[4] = 1;
    ResultPairsX[6] = ResultPairsLong[6] = 0;
    DispersionTilt();
    EXPECT_EQ(ResultPairsZ[2], Pi / 2);
    ExpectClose(ResultPairsZ[4], Pi / 4, 1e-15, 0, "atan(z / x)");  // rounding
    EXPECT_EQ(ResultPairsZ[6], 0.0);
}

TEST_F(CouplingTest, DrivingTermSourcesAndTheWaitCursor) {
    std::vector<bool> cursor;
    SetBusyCursorHandler([&](bool busy) { cursor.push_back(busy); });
    BuildThinFodoRing(5, 5.0, 4.0);
    UnitLength[UnitCount + 1] = 40;
    ASSERT_TRUE(AnalyseRing());
    int status = 0;
    // (0, 2) is driven by the thin quadrupoles.
    NonLinearResonances(status, 0, 2, 1, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(OrbitX[1], 0.0);
    EXPECT_EQ((std::vector<bool>{true, false}), cursor);
    // (2, 1) only by a skew sextupole: none here; a normal sextupole does not count.
    const int n = UnitCount + 1;
    AddUnit(n, "MPOLE", "S3", 0);
    MultipoleOrder[n] = 3;
    MultipoleKnL[n] = 0.5;
    KinEnergy[n + 1] = KinEnergy[n];
    Momentum[n + 1] = Momentum[n];
    ElemMatrix(n, false);
    StoreLatticeProducts(n);
    UnitLength[n + 1] = 40;
    ASSERT_TRUE(AnalyseRing());
    NonLinearResonances(status, 2, 1, 4, false);
    EXPECT_EQ(status, 3);
    MultipoleOrder[n] = -3;
    NonLinearResonances(status, 2, 1, 4, false);
    EXPECT_EQ(status, 1);
    // The summed mode of a single source: |term| = F S0 weight |delta / sin(pi delta)|.
    NonLinearResonances(status, 2, 1, 0, true);
    const double R = UnitLength[UnitCount + 1] / (2 * Pi);
    const double Q = 2 * TuneX + TuneZ, delta = Q - std::nearbyint(Q);
    const double F = 1 / (Pi * std::pow(2 * R, 1.5) * 2 * 1);
    const double expected = F * R * 0.5 * BetaX[n] * std::sqrt(BetaZ[n]) * std::fabs(delta / std::sin(Pi * delta));
    ExpectClose(std::hypot(OrbitX[1], OrbitX[2]), expected, 1e-12, 0, "one skew sextupole, summed");  // rounding
}

}  // namespace
}  // namespace latticor::testing
