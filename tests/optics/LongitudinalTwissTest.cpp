// Longitudinal functions: the synchrotron tune of a ring with one RF kick against the closed form, the one-turn
// block, the sign rules of the periodic solution and of the phase steps, the backward propagation, and the RF
// adjustment's refusals and its capped phase search.
#include <cmath>
#include <numbers>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/Survey.h"

namespace latticor::testing {
namespace {

class LongitudinalTwissTest : public LatticorTest {
protected:
    void TearDown() override { SetCavitySectionGain(nullptr); }
};

// The FODO ring (16 cells unless given) with a thin RF kick behind its last unit: dp/p += k l with
// k = -2 pi h e V cos(phi_s) / (C beta^2 E), E the total energy, for a particle l ahead of the reference.
struct RfRing {
    double h = 0, eV = 0, cosPhi = 0, C = 0, beta2 = 0, E = 0;
};

RfRing BuildRfRing(double eV, double cosPhi, int cells = 16) {
    BuildFodoSbendRing(cells);
    const int n = UnitCount + 1;
    AddUnit(n, "MARK", "RF", 0);
    KinEnergy[n + 1] = KinEnergy[n];
    Momentum[n + 1] = Momentum[n];
    ElemMatrices(false);
    RfRing r;
    r.h = 40;
    r.eV = eV;
    r.cosPhi = cosPhi;
    r.C = 0;
    for (int i = 1; i <= n; ++i) r.C += UnitLength[i];
    r.E = KinEnergy[1] + ProtonMass;
    const double gamma = r.E / ProtonMass;
    r.beta2 = 1 - 1 / (gamma * gamma);
    TMatrix6 M = TMatrix6::Identity();
    M(6, 5) = -2 * Pi * r.h * r.eV * r.cosPhi / (r.C * r.beta2 * r.E);
    StoreElemMatrix(M, n);
    StoreLatticeProducts(n);
    WorkingWindow = "ring";
    ClosedRing = true;
    EXPECT_TRUE(AnalyseRing());
    return r;
}

TEST_F(LongitudinalTwissTest, SynchrotronTuneOfOneCavityAgreesWithTheClosedForm) {
    // Below transition (gamma = 2.13 < gamma_t = 3.74) a stable bucket needs cos(phi_s) > 0 in this sign rule.
    const RfRing r = BuildRfRing(1e-4, 1.0);
    UnitLength[UnitCount + 1] = r.C;
    const double gt = MomentumCompaction();
    const double gamma = r.E / ProtonMass;
    const double eta = 1 / (gamma * gamma) - 1 / (gt * gt);
    double cosS = 0;
    PeriodicLongTwiss(cosS);
    ASSERT_TRUE(LongPeriodicSolution);
    int status = 0;
    PropagateLongTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    const double qs = std::sqrt(r.h * r.eV * std::fabs(eta * r.cosPhi) / (2 * Pi * r.beta2 * r.E));
    ASSERT_LT(qs, 0.01);
    // The closed form is the smooth limit of the one-kick map, cos(2 pi Qs) = 1 - (2 pi qs)^2 / 2: they differ
    // by (2 pi Qs)^2 / 24 relatively.
    ExpectClose(TuneY, qs, 2e-4, 0, "synchrotron tune");
    ExpectClose(std::acos(cosS) / (2 * Pi), TuneY, 1e-9, 0, "half trace and propagated phase");
    ExpectClose(BetaLong[UnitCount + 1], BetaLong[1], 1e-9, 0, "periodic");
    // Slot N+3 holds the longitudinal block only.
    for (int rr = 1; rr <= 6; ++rr)
        for (int c = 1; c <= 6; ++c)
            if (rr < 5 || c < 5) {
                EXPECT_EQ(RTable(rr, c)[UnitCount + 3], 0.0);
            }
}

TEST_F(LongitudinalTwissTest, RingFillingTheTablesHasItsPeriodicSolution) {
    // 625 cells of 8 units and the RF kick: 5001 units, whose exit and summary slots N+1, N+2 end the tables.
    const RfRing r = BuildRfRing(1e-4, 1.0, 625);
    ASSERT_EQ(UnitCount, MaxPositions - 2);
    UnitLength[UnitCount + 1] = r.C;
    const double gt = MomentumCompaction();
    const double gamma = r.E / ProtonMass;
    const double eta = 1 / (gamma * gamma) - 1 / (gt * gt);
    double cosS = 0;
    PeriodicLongTwiss(cosS);
    ASSERT_TRUE(LongPeriodicSolution);
    int status = 0;
    PropagateLongTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    const double qs = std::sqrt(r.h * r.eV * std::fabs(eta * r.cosPhi) / (2 * Pi * r.beta2 * r.E));
    ASSERT_LT(qs, 0.01);
    ExpectClose(TuneY, qs, 2e-4, 0, "smooth limit of the one-kick map, as for the small ring");
    ExpectClose(std::acos(cosS) / (2 * Pi), TuneY, 1e-9, 0, "half trace and propagated phase");  // rounding
    ExpectClose(BetaLong[UnitCount + 1], BetaLong[1], 1e-9, 0, "periodic");                     // rounding
}

TEST_F(LongitudinalTwissTest, StartValuesAndPhaseStepsFollowTheSignOfR56) {
    // Above transition the kick changes sign: R56 of the turn has the other sign, the beta stays positive.
    for (double cosPhi : {1.0, -1.0}) {
        ResetAllTables();
        BuildRfRing(1e-4, cosPhi);
        double cosS = 0;
        PeriodicLongTwiss(cosS);
        if (cosPhi < 0) {
            EXPECT_FALSE(LongPeriodicSolution) << "below transition the other phase is unstable";
            continue;
        }
        ASSERT_TRUE(LongPeriodicSolution);
        EXPECT_GT(BetaLong[1], 0.0);
    }
    // A single unit with R56 < 0 steps the phase backwards.
    ResetAllTables();
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 1.0);
    TMatrix6 M = TMatrix6::Identity();
    M(5, 6) = -0.5;
    StoreElemMatrix(M, 1);
    BetaLong[1] = 2;
    AlphaLong[1] = 0;
    int status = 0;
    PropagateLongTwiss(1, 1, status);
    EXPECT_EQ(status, 1);
    EXPECT_LT(MuLong[2], 0.0);
    ExpectClose(MuLong[2], -std::atan(0.25), 1e-14, 0, "atan(R56 / beta)");  // rounding
    ExpectClose(BetaLong[2], 2 + 0.25 / 2, 1e-14, 0, "beta + R56^2 / beta");   // rounding
    PropagateLongTwiss(2, 1, status);
    EXPECT_EQ(status, 2);
}

TEST_F(LongitudinalTwissTest, BackPropagationUndoesTheForwardStepOrIsRefused) {
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 1.0);
    AddUnit(2, "QUADR", "Q", 0.5);
    TMatrix6 M = TMatrix6::Identity();
    M(5, 6) = 0.7;
    StoreElemMatrix(M, 1);
    M(6, 5) = -0.2;
    M(5, 6) = 0.3;
    M(6, 6) = 0.94;  // unit determinant
    StoreElemMatrix(M, 2);
    BetaLong[1] = 3;
    AlphaLong[1] = 0.4;
    EmittanceLong[1] = 5;
    int status = 0;
    PropagateLongTwiss(1, 2, status);
    const double b3 = BetaLong[3], a3 = AlphaLong[3];
    BetaLong[1] = AlphaLong[1] = 0;
    BackPropagateLongTwiss(3, 1, status);
    EXPECT_EQ(status, 1);
    ExpectClose(BetaLong[1], 3.0, 1e-13, 0, "back to the start");    // rounding
    ExpectClose(AlphaLong[1], 0.4, 1e-13, 1e-14, "back to the start");  // rounding
    EXPECT_EQ(BetaLong[3], b3);
    EXPECT_EQ(AlphaLong[3], a3);
    MuLong[3] = 1.5;
    CouplingElementsPresent = true;
    BackPropagateLongTwiss(3, 1, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(MuLong[3], 0.0);
}

// A section whose end offset jumps from -1e-3 to +1e-3 at the phase 0.3: the bisection can never bring it below
// its tolerance.
double JumpingGain(int, int) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "RFCAV") return SyncPhase[i] < 0.3 ? -1e-3 : 1e-3;
    return 0;
}
// A smooth section offset with its zero at 0.2 rad.
double SmoothGain(int, int) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "RFCAV") return 1e-3 * std::sin(SyncPhase[i] - 0.2);
    return 0;
}

TEST_F(LongitudinalTwissTest, PhaseSearchFindsTheZeroOrReportsItsCap) {
    SetProtonBeam(1.0);
    AddUnit(1, "DRIFT", "D", 1.0);
    AddUnit(2, "RFCAV", "C", 0.0);
    AddUnit(3, "DRIFT", "D", 1.0);
    SetCavitySectionGain(SmoothGain);
    int status = 0;
    AdjustCavityPhase(1, 2, 3, status, true);
    EXPECT_EQ(status, 1);
    ExpectClose(SyncPhase[2], 0.2, 0, 1e-7, "zero of the offset (tolerance 1e-10 on a slope 1e-3)");
    AdjustCavityPhase(1, 2, 3, status, false);
    EXPECT_EQ(status, 1);
    ExpectClose(SyncPhase[2], 0.2 + Pi, 0, 1e-7, "the zero of the upper bracket");

    SetCavitySectionGain(JumpingGain);
    double offset = 0, phase = 0;
    EXPECT_FALSE(BisectCavityPhase(1, 2, 3, -Pi / 2, Pi / 2, -1e-3, 1e-10, offset, phase));
    ExpectClose(phase, 0.3, 0, 1e-12, "the bisection ends at the jump");
    AdjustCavityPhase(1, 2, 3, status, true);
    EXPECT_EQ(status, 3);
}

TEST_F(LongitudinalTwissTest, RfAdjustmentLeavesRingsWithoutCavitiesOrWithoutDeficitAlone) {
    BuildRfRing(1e-4, 1.0);
    int status = 77;
    AdjustRingRf(status);  // no RFCAV
    EXPECT_EQ(status, 77);
    // A cavity of zero voltage cannot make up a deficit.
    SetCavitySectionGain(SmoothGain);
    const int n = UnitCount + 1;
    AddUnit(n, "RFCAV", "C", 0);
    KinEnergy[n + 1] = KinEnergy[n];
    Momentum[n + 1] = Momentum[n];
    MomentumOffset[n] = -1e-3;
    MomentumOffset[n + 1] = -1e-3;
    AdjustRingRf(status);
    EXPECT_EQ(status, 3);
}

}  // namespace
}  // namespace latticor::testing
