// Synchrotron-radiation integrals: an isomagnetic ring against 2 pi / rho and 2 pi / rho^2, the FODO ring of
// sector bends against MAD-X's synch_1 .. synch_5, the same ring bent vertically or turned about its axis, an
// imaginary transition energy, electrostatic dipoles, and wigglers with and without their sets.
#include <cmath>
#include <numbers>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/RadiationIntegrals.h"
#include "optics/Survey.h"

namespace latticor::testing {
namespace {

using RadiationIntegralsTest = LatticorTest;

// MAD-X's summary of fodo_sbend.
constexpr double Synch[5] = {8.00797485, 0.6168502751, 0.06055913414, 0.07718314826, 0.01975425112};

void AnalyseWithCompaction() {
    ASSERT_TRUE(AnalyseRing());
    double C = 0;
    for (int i = 1; i <= UnitCount; ++i) C += UnitLength[i];
    UnitLength[UnitCount + 1] = C;
    GammaTransition = MomentumCompaction();
}

TEST_F(RadiationIntegralsTest, IsomagneticRingOfSectorBends) {
    SetProtonBeam(1.0);
    const int n = 12;
    const double L = 1.5, theta = 2 * Pi / n, rho = L / theta;
    for (int i = 1; i <= 2 * n; i += 2) {
        AddUnit(i, "SBEND", "B", L);
        BendAngleX[i] = theta;
        AddUnit(i + 1, "DRIFT", "D", 0.7);
    }
    double I1 = 0, I2 = 0, I3 = 0;
    RadiationIntegralsBends(I1, I2, I3);
    ExpectClose(I2, 2 * Pi / rho, 1e-14, 0, "I2 = 2 pi / rho");        // rounding
    ExpectClose(I3, 2 * Pi / (rho * rho), 1e-14, 0, "I3 = 2 pi / rho^2");  // rounding
}

TEST_F(RadiationIntegralsTest, FodoRingAgreesWithMadx) {
    BuildFodoSbendRing(16);
    AnalyseWithCompaction();
    double I[5], I4z = 0;
    RadiationIntegralsBends(I[0], I[1], I[2]);
    RadiationIntegralsTwiss(I[3], I4z, I[4]);
    // MAD-X prints ten digits; the body integrals are exact averages on both sides.
    for (int k = 0; k < 5; ++k) ExpectClose(I[k], Synch[k], 1e-8, 0, "synch_" + std::to_string(k + 1));
    EXPECT_EQ(I4z, 0.0);
}

// The ring turned by 90 degrees: vertical bends, and quadrupoles of the opposite sign so that the vertical plane
// sees what the horizontal one saw. I4 moves to the vertical plane unchanged, I5 stays.
TEST_F(RadiationIntegralsTest, VerticalBendsGiveTheVerticalIntegralsOfTheTurnedRing) {
    BuildFodoSbendRing(16);
    AnalyseWithCompaction();
    double I4x = 0, I4z = 0, I5 = 0;
    RadiationIntegralsTwiss(I4x, I4z, I5);
    ResetAllTables();
    BuildFodoSbendRing(16);
    for (int i = 1; i <= UnitCount; ++i) {
        std::swap(BendAngleX[i], BendAngleZ[i]);
        QuadK[i] = -QuadK[i];
        EdgeAngle1[i] = EdgeAngle2[i] = UnitType[i] == "SBEND" ? 0.05 : 0.0;
    }
    ElemMatrices(false);
    AnalyseWithCompaction();
    double J4x = 0, J4z = 0, J5 = 0;
    RadiationIntegralsTwiss(J4x, J4z, J5);
    // With edges the vertical ring differs from the first; compare against the horizontal ring with the same
    // edges instead.
    ResetAllTables();
    BuildFodoSbendRing(16);
    for (int i = 1; i <= UnitCount; ++i) EdgeAngle1[i] = EdgeAngle2[i] = UnitType[i] == "SBEND" ? 0.05 : 0.0;
    ElemMatrices(false);
    AnalyseWithCompaction();
    RadiationIntegralsTwiss(I4x, I4z, I5);
    EXPECT_EQ(J4x, 0.0);
    ExpectClose(J4z, I4x, 1e-12, 0, "I4 of the vertical bends");  // rounding
    ExpectClose(J5, I5, 1e-12, 0, "I5");                           // rounding
}

TEST_F(RadiationIntegralsTest, RingTurnedAboutItsAxisKeepsItsIntegralsInTheTurnedPlanes) {
    // Every unit of the FODO ring with pole faces rolled by the same angle: a half turn leaves each plane as it
    // was, a quarter turn either way swaps the two.
    auto build = [](double roll) {
        ResetAllTables();
        BuildFodoSbendRing(16);
        for (int i = 1; i <= UnitCount; ++i) {
            EdgeAngle1[i] = UnitType[i] == "SBEND" ? 0.08 : 0.0;
            EdgeAngle2[i] = UnitType[i] == "SBEND" ? 0.03 : 0.0;
            RollAngle[i] = roll;
        }
        ElemMatrices(false);
        AnalyseWithCompaction();
    };
    struct Integrals {
        double gammaT, I1, I4x, I4z, I5x, I5z;
    };
    auto integrals = [] {
        Integrals r{GammaTransition, 0, 0, 0, 0, 0};
        double I2 = 0, I3 = 0, I5 = 0;
        RadiationIntegralsBends(r.I1, I2, I3);
        RadiationIntegralsTwiss(r.I4x, r.I4z, I5, r.I5x, r.I5z);
        return r;
    };
    build(0);
    const Integrals upright = integrals();
    ASSERT_GT(upright.gammaT, 0.0);
    const struct {
        double Roll;
        bool Swapped;
    } cases[] = {{Pi, false}, {Pi / 2, true}, {-Pi / 2, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE("roll " + std::to_string(k.Roll));
        build(k.Roll);
        const Integrals t = integrals();
        // The roll's cosine or sine of 6e-17 and 1e-16 couple the planes by rounding alone.
        constexpr double rel = 1e-12, floor = 1e-14;
        ExpectClose(t.gammaT, upright.gammaT, rel, 0, "gamma_t");
        ExpectClose(t.I1, upright.I1, rel, 0, "I1");
        ExpectClose(k.Swapped ? t.I4z : t.I4x, upright.I4x, rel, floor, "I4 of the bend plane");
        ExpectClose(k.Swapped ? t.I4x : t.I4z, upright.I4z, rel, floor, "I4 of the other plane");
        ExpectClose(k.Swapped ? t.I5z : t.I5x, upright.I5x, rel, floor, "I5 of the bend plane");
        ExpectClose(k.Swapped ? t.I5x : t.I5z, upright.I5z, rel, floor, "I5 of the other plane");
    }
}

TEST_F(RadiationIntegralsTest, DispersionAcrossTheBendPlaneExcitesTheOtherPlane) {
    // A photon emitted where the dispersion has a part across the bend plane kicks that plane's motion, whose
    // invariant H = gamma D^2 + 2 alpha D D' + beta D'^2 a bend without gradient or faces carries unchanged.
    struct Case {
        const char* What;
        bool Horizontal;
    };
    for (const Case& k : {Case{"horizontal bend, vertical dispersion", true},
                          Case{"vertical bend, horizontal dispersion", false}}) {
        SCOPED_TRACE(k.What);
        ResetAllTables();
        SetProtonBeam(1.0);
        AddUnit(1, "SBEND", "B", 1.2);
        (k.Horizontal ? BendAngleX : BendAngleZ)[1] = 0.1;
        BetaX[1] = 7, AlphaX[1] = 0.6, BetaZ[1] = 3, AlphaZ[1] = -0.4;
        const double D = 0.3, Dp = 0.02;
        (k.Horizontal ? DispZ : DispX)[1] = D;
        (k.Horizontal ? DispPrimeZ : DispPrimeX)[1] = Dp;
        BetaX[2] = BetaX[1], BetaZ[2] = BetaZ[1];  // the exit values are read only for the faces
        double I4x = 0, I4z = 0, I5 = 0, I5x = 0, I5z = 0;
        RadiationIntegralsTwiss(I4x, I4z, I5, I5x, I5z);
        const double beta = k.Horizontal ? BetaZ[1] : BetaX[1], alpha = k.Horizontal ? AlphaZ[1] : AlphaX[1];
        const double H = (1 + alpha * alpha) / beta * D * D + 2 * alpha * D * Dp + beta * Dp * Dp;
        const double h = 0.1 / 1.2;
        ExpectClose(k.Horizontal ? I5z : I5x, h * h * h * 1.2 * H, 1e-14, 0, "I5 of the other plane");  // rounding
        ExpectClose(I5, I5x + I5z, 1e-15, 0, "I5 sums the planes");
        EXPECT_EQ(k.Horizontal ? I4z : I4x, 0.0) << "no curvature in the other plane";
    }
}

TEST_F(RadiationIntegralsTest, ImaginaryTransitionEnergyKeepsTheNegativeCompaction) {
    BuildFodoSbendRing(16);
    AnalyseWithCompaction();
    for (int i = 1; i <= UnitCount + 1; ++i) {
        DispX[i] = -DispX[i];
        DispPrimeX[i] = -DispPrimeX[i];
    }
    GammaTransition = MomentumCompaction();
    ASSERT_EQ(GammaTransition, -1.0);
    double I1 = 0, I2 = 0, I3 = 0;
    RadiationIntegralsBends(I1, I2, I3);
    EXPECT_LT(I1, 0.0) << "not the circumference";
    EXPECT_EQ(I1, CompactionIntegral());
}

// An electrostatic dipole (EPOLE of order 1 or -1) radiates as the EBEND of its frame, of its angle knL over its
// length, in either plane. (It had been left out.)
TEST_F(RadiationIntegralsTest, ElectrostaticDipolesCountAsTheBendsOfTheirFrames) {
    const auto integrals = [](bool dipoles, double (&I)[3]) {
        ResetAllTables();
        SetProtonBeam(1.0);
        AddUnit(1, dipoles ? "EPOLE" : "EBEND", "H", 1.5);
        AddUnit(2, "DRIFT", "D", 0.5);
        AddUnit(3, dipoles ? "EPOLE" : "EBEND", "V", 0.8);
        if (dipoles) {
            MultipoleOrder[1] = 1, EMultipoleKnL[1] = 0.3;
            MultipoleOrder[3] = -1, EMultipoleKnL[3] = -0.2;
        } else {
            EBendAngleX[1] = -0.3;
            EBendAngleZ[3] = -0.2;
        }
        RadiationIntegralsBends(I[0], I[1], I[2]);
    };
    double dipole[3], bend[3];
    integrals(true, dipole);
    integrals(false, bend);
    const double I2 = 0.3 * 0.3 / 1.5 + 0.2 * 0.2 / 0.8, I3 = std::pow(0.3, 3) / (1.5 * 1.5) + std::pow(0.2, 3) / 0.64;
    ExpectClose(dipole[1], I2, 1e-14, 0, "I2 = sum of theta^2 / L");  // rounding
    ExpectClose(dipole[2], I3, 1e-14, 0, "I3 = sum of |theta|^3 / L^2");  // rounding
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dipole[k], bend[k]) << "I" << k + 1;
}

TEST_F(RadiationIntegralsTest, WigglersAndUnbentLattices) {
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 1.0);
    AddUnit(2, "QUADR", "Q", 0.5);
    QuadK[2] = -0.5;
    double I1 = 1, I2 = 1, I3 = 1, I4x = 1, I4z = 1, I5 = 1;
    RadiationIntegralsBends(I1, I2, I3);
    EXPECT_EQ(I1, 0.0);
    EXPECT_EQ(I2, 0.0);
    EXPECT_EQ(I3, 0.0);
    BetaX[1] = BetaX[2] = BetaX[3] = BetaZ[1] = BetaZ[2] = BetaZ[3] = 1;
    RadiationIntegralsTwiss(I4x, I4z, I5);
    EXPECT_EQ(I4x + I4z + I5, 0.0);

    // A wiggler period in three slices: with a set of a pure first harmonic it counts once with the period
    // length, as an unsliced wiggler of that length without a set.
    ResetAllTables();
    SetProtonBeam(1.0);
    for (int i = 1; i <= 3; ++i) {
        AddUnit(i, "DWIGG", "W", 0.1);
        BendAngleX[i] = 0.02;
    }
    AuxWigglerSets[1].Name = "W";
    AuxWigglerSets[1].Slices = 3;
    AuxWigglerSets[1].TotalLength = 0.3;
    AuxWigglerSets[1].MaxField = AuxWigglerSets[1].Harmonics[1];
    double J1 = 0, J2 = 0, J3 = 0;
    RadiationIntegralsBends(J1, J2, J3);
    const double h = CurvatureX(1);
    ASSERT_NE(h, 0.0);
    ExpectClose(J2, 0.5 * h * h * 0.3, 1e-14, 0, "I2 = h^2 Lp / 2");                         // rounding
    ExpectClose(J3, 4 / (3 * Pi) * std::fabs(h * h * h) * 0.3, 1e-14, 0, "I3 = 4 |h|^3 Lp / 3 pi");  // rounding
    // Without the set every slice counts with its own length.
    AuxWigglerSets[1].Name = std::string(12, ' ');
    RadiationIntegralsBends(I1, I2, I3);
    ExpectClose(I2, 3 * 0.5 * std::pow(CurvatureX(1), 2) * 0.1, 1e-14, 0, "three slices");  // rounding
}

}  // namespace
}  // namespace latticor::testing
