// The matrices of RF cavities and RFQ cells: the phase-space determinant by the momentum ratio, the thin-lens
// channel without energy gain, and where the RFQ slices start.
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

// ---- RF cavities and RFQ cells ------------------------------------------------------------------------------

// A uniform accelerating gradient: the energy gain V cos(phi) spread evenly over the cavity, a transverse
// focusing and a longitudinal coefficient proportional to the step length.
int GainCalls = 0;
// Start position seen by the first gain call after GainCalls was set to zero. The RFQ test reads
// it to learn where the first slice begins.
double FirstS0 = 0;
// Takes the momentum at s0 in p and overwrites it with the one at s1, so a caller that hands the
// same p to the next step chains the energy gain. beta1 and gamma1 also belong to the end of the
// step.
void UniformGain(double& p, double phi, double s0, double s1, double V, double Lc, double& beta1, double& gamma1,
                 double& gain) {
    // The count goes up on every call, but s0 is kept only when it was zero; a test must reset
    // GainCalls before the run it wants to observe.
    if (GainCalls++ == 0) FirstS0 = s0;
    const double ek0 = std::sqrt(p * p + ProtonMass * ProtonMass) - ProtonMass;
    // The share (s1 - s0) / Lc makes the gains of steps that cover Lc add up to V cos(phi)
    // whatever their number: with V = 3000 and phi = 0.4, twelve equal steps give 0.003 * 0.92106
    // / 12 = 2.303e-4 each.
    gain = V * 1e-6 * std::cos(phi) * (s1 - s0) / Lc;
    const double ek1 = ek0 + gain;
    p = std::sqrt(ek1 * ek1 + 2 * ek1 * ProtonMass);
    gamma1 = 1 + ek1 / ProtonMass;
    beta1 = std::sqrt(1 - 1 / (gamma1 * gamma1));
}
// The kicks depend on step length and phase but not on V. At phi = pi/2 the transverse kick is
// largest, while the longitudinal kick and the gain vanish to rounding.
void TestCavityGain(int, double& p, double& phi, double s0, double s1, double V, double, double Lc, double& gt,
                    double& gl, double& beta1, double& gamma1, double& gain) {
    UniformGain(p, phi, s0, s1, V, Lc, beta1, gamma1, gain);
    gt = -0.05 * (s1 - s0) * std::sin(phi);
    gl = 0.03 * (s1 - s0) * std::cos(phi);
}
// Coefficients handed to the latest RFQ step; each call overwrites them, so a test sees those of
// the last step.
double LastRfqA = 0, LastRfqX = 0;
// gx and gz are equal and opposite, so one plane is focused where the other is defocused, unlike
// the cavity routine with its single transverse coefficient.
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
    // The step routines stay registered beyond the test object, so they are cleared here.
    void TearDown() override { SetRFStepRoutines(nullptr, nullptr); }
    // beta gamma is the momentum over the rest mass, so a quotient of two values is the momentum
    // ratio.
    static double BetaGamma(double ek) {
        const double g = 1 + ek / ProtonMass;
        return std::sqrt(g * g - 1);
    }
};

TEST_F(RFMatricesTest, AcceleratingCavityShrinksThePhaseSpaceByTheMomentumRatio) {
    for (int i = 1; i <= 4; ++i) AddUnit(i, "RFCAV", "C", 0.5);
    // Unit 4 is added again as a drift, leaving the three slices of 0.5 that make up the set's
    // TotalLength of 1.5.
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
        // Each slice contributes a third of the gain, and its exit energy is the entry energy of
        // the next one.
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
    // The 4x4 determinant covers both transverse planes, each shrinking by the whole ratio, hence
    // the square.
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
    // sin(pi/2) = 1 leaves gt = -0.05 ds, and without energy gain the same beta gamma serves all
    // twelve steps.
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
    // RF is on again here, so the zero voltage alone must turn the cavity into a drift.
    RFVoltage[1] = 0.0;
    EXPECT_EQ(Build().m, drift.m) << "no voltage: a drift";
}

TEST_F(RFMatricesTest, RfqCellSlicesStartWhereTheirKeySays) {
    // The expected start is startInPeriods times the period: RFQC1 gives -0.5 * 0.2 = -0.1, RFQC5
    // gives -0.5 * 0.4 = -0.2.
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
        // Two slices of 0.05 make a cell of 0.1, so the period is 0.2 or 0.4.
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

}  // namespace
}  // namespace latticor::testing
