// Element matrices with space charge: a round KV beam in a drift against the perveance formula, coupled units
// that keep their own matrices, kicks applied once, and the statuses of the image terms.
#include <cmath>
#include <numbers>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/SpaceChargeMatrices.h"

namespace latticor::testing {
namespace {

constexpr double C = 299792458.0;

class SpaceChargeMatricesTest : public LatticorTest {
protected:
    // A 10 MeV proton beam of 0.1 A with beta 10 m and 10 pi mm mrad in both planes at every position.
    void SetUp() override {
        LatticorTest::SetUp();
        SetProtonBeam(0.01);
        const double gamma = BeamGamma();
        RelGamma = gamma;
        RelBeta = std::sqrt(1 - 1 / (gamma * gamma));
        MagRigidity = Momentum[1] * 1e9 / C;
        BeamCurrent = 0.1;
        SpChFormFactor = 1.0;
        IncoherentSpaceChargeOn = true;
        for (int i = 1; i <= 10; ++i) {
            BetaX[i] = BetaZ[i] = 10;
            EmittanceX[i] = EmittanceZ[i] = 10;
        }
    }
};

TEST_F(SpaceChargeMatricesTest, RoundKvBeamInADriftFollowsThePerveance) {
    AddUnit(1, "DRIFT", "D", 2.0);
    int status = 0;
    ElemMatricesSpaceCharge(status, false);
    ASSERT_EQ(status, 1);
    // Generalised perveance K = 2 I / (I0 beta^3 gamma^3), I0 = 4 pi eps0 m c^3 / e; a uniform round beam of
    // radius a = sqrt(4 eps beta) defocuses with x'' = (2 K / (a (a + a))) x = (K / a^2) x.
    const double eps0 = 8.8541878128e-12, e = 1.602176634e-19;
    const double I0 = 4 * Pi * eps0 * ProtonMass * 1e9 * C;  // m c^2 / e [V] x 4 pi eps0 c
    (void)e;
    const double gamma = BeamGamma(), beta = std::sqrt(1 - 1 / (gamma * gamma));
    const double K = 2 * 0.1 / (I0 * std::pow(beta * gamma, 3));
    const double a = std::sqrt(4 * 10e-6 * 10);
    const double ksc = K / (a * a);
    ExpectClose(SpChKx, ksc, 1e-9, 0, "x strength");  // constants to ten digits
    ExpectClose(SpChKz, ksc, 1e-9, 0, "z strength");
    const double w = std::sqrt(ksc) * 2.0;
    ExpectClose(R11[1], std::cosh(w), 1e-9, 0, "defocusing drift");
    ExpectClose(R12[1], std::sinh(w) / std::sqrt(ksc), 1e-9, 0, "defocusing drift");
    ExpectClose(R33[1], std::cosh(w), 1e-9, 0, "defocusing drift");
    ExpectClose(R11[2], R11[1], 1e-15, 0, "slot N+1");  // rounding
    ExpectClose(R11[3], R11[1], 1e-15, 0, "slot N+2");  // rounding
}

TEST_F(SpaceChargeMatricesTest, CoupledAndElectricUnitsKeepTheirOwnMatrices) {
    AddUnit(1, "SKEWQ", "SQ", 0.3);
    SkewQuadK[1] = 0.4;
    AddUnit(2, "SOLEN", "SO", 0.5);
    SolenoidK[2] = 0.6;
    AddUnit(3, "EPOLE", "EB", 0.5);
    MultipoleOrder[3] = -2;
    EMultipoleKnL[3] = 0.05;
    for (int i = 1; i <= 4; ++i) {
        KinEnergy[i] = KinEnergy[1];
        Momentum[i] = Momentum[1];
    }
    ElemMatrices(false);
    const TMatrix6 sq = MatrixAt(1), so = MatrixAt(2), ep = MatrixAt(3);
    // Without current the space-charge pass gives the plain matrices back.
    BeamCurrent = 0;
    int status = 0;
    ElemMatricesSpaceCharge(status, false);
    ASSERT_EQ(status, 1);
    ExpectMatrixClose(MatrixAt(1), sq, 1e-15, 1e-15, "skew quadrupole stays skew");  // rounding
    ExpectMatrixClose(MatrixAt(2), so, 1e-15, 1e-15, "solenoid keeps its focusing");  // rounding
    ExpectMatrixClose(MatrixAt(3), ep, 1e-15, 1e-15, "electrostatic skew quadrupole");  // rounding
    // With current: thin defocusing kicks of half the integrated strength on either side.
    BeamCurrent = 0.1;
    ElemMatricesSpaceCharge(status, false);
    TMatrix6 Kh = TMatrix6::Identity();
    // The strengths of the last unit are those of the first too: the same beam everywhere.
    Kh(2, 1) = SpChKx * 0.3 / 2;
    Kh(4, 3) = SpChKz * 0.3 / 2;
    ExpectMatrixClose(MatrixAt(1), Mul(Kh, Mul(sq, Kh)), 1e-13, 1e-15, "K M K");  // rounding
    EXPECT_NE(R13[1], 0.0);
    EXPECT_LT(SymplecticError(MatrixAt(2), 4), 1e-14);
}

TEST_F(SpaceChargeMatricesTest, KicksAreAppliedOnceAndImagesNeedApertures) {
    AddUnit(1, "THINQ", "T", 0);
    ThinQuadKL[1] = -0.1;
    AddUnit(2, "QUADR", "Q", 0.5);
    QuadK[2] = -0.5;
    for (int i = 1; i <= 3; ++i) {
        KinEnergy[i] = KinEnergy[1];
        Momentum[i] = Momentum[1];
    }
    KickMemory[1] = 0.01;
    HoldKicksAs(TKickKind::Quad);
    ElemMatrices(true);
    const double r21 = R21[1];
    int status = 0;
    ElemMatricesSpaceCharge(status, true);
    EXPECT_EQ(R21[1], r21) << "the thin lens keeps one kick";
    ElemMatricesSpaceCharge(status, false);
    EXPECT_EQ(R21[1], -0.1) << "no kick left from the earlier pass";

    SpaceChargeImages = true;
    WallsX[3] = -0.05;
    WallsX[4] = -0.05;
    WallsZ[3] = -0.05;
    WallsZ[4] = 0.05;
    ElemMatricesSpaceCharge(status, false);
    EXPECT_EQ(status, 2);
    WallsX[4] = 0.05;
    AddUnit(3, "SBEND", "B", 1.0);
    BendAngleX[3] = 0.1;
    HalfGap[3] = 0;
    KinEnergy[4] = KinEnergy[1];
    Momentum[4] = Momentum[1];
    ElemMatricesSpaceCharge(status, false);
    EXPECT_EQ(status, 3);
}

}  // namespace
}  // namespace latticor::testing
