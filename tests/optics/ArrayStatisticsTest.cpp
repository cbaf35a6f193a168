// Table scans, monitor statistics, axis rounding, chamber extents, normalisation and beam half-widths.
#include <cmath>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

using ArrayStatisticsTest = LatticorTest;

// With UnitCount 3 the range 1..3 ends at the last unit, so slot 4 is the lattice exit. The
// maximum takes it in (9), while the mean stops at slot 3: (2 - 1 + 4) / 3. The 100 in slot 5
// shows that no scan runs further.
TEST_F(ArrayStatisticsTest, ExtremesIncludeTheExitSlotAndMeansDoNot) {
    UnitCount = 3;
    PosTable a;
    a[1] = 2, a[2] = -1, a[3] = 4, a[4] = 9, a[5] = 100;
    EXPECT_EQ(ArrayMax(a, 1, 3), 9.0);
    EXPECT_EQ(ArrayMin(a, 2, 3), -1.0);
    EXPECT_EQ(ArrayMean(a, 1, 3), 5.0 / 3);
    ExpectClose(ArrayRmsDev(a, 1, 3, 1.0), std::sqrt((1 + 4 + 9) / 3.0), 1e-15, 0, "rms about 1");
    PosPairTable p;
    // A pair table interleaves two components, the first at 2k - 1 and the second at 2k. The
    // second runs -3, -6, -9, -12 with the exit slot, hence a span of 9 and a largest magnitude of
    // 12.
    for (int k = 1; k <= 4; ++k) p[2 * k - 1] = k, p[2 * k] = -3.0 * k;
    EXPECT_EQ(PairArrayMax(p, 1, 3, 1), 4.0);
    EXPECT_EQ(PairArrayMin(p, 1, 3, 2), -12.0);
    EXPECT_EQ(PairArraySpan(p, 1, 3, 2), 9.0);
    EXPECT_EQ(PairArrayAbsMax(p, 1, 3, 2), 12.0);
    EXPECT_EQ(PairArrayMean(p, 1, 3, 1), 2.0);
    PosIntTable n;
    // The 50 sits in the exit slot and must stay out, unlike in the floating-point maximum.
    n[1] = 3, n[2] = 7, n[3] = 1, n[4] = 50;
    EXPECT_EQ(IntArrayMax(n, 1, 3), 7) << "the integer maximum scans start..end";
}

TEST_F(ArrayStatisticsTest, MonitorStatisticsAndTheirSentinels) {
    UnitCount = 5;
    // HVPU counts in both planes: horizontal statistics read units 2 and 4, vertical ones units 3
    // and 4.
    const char* types[] = {"DRIFT", "HPU", "VPU", "HVPU", "DRIFT"};
    for (int k = 1; k <= 5; ++k) {
        UnitType[k] = types[k - 1];
        OrbitX[2 * k - 1] = 0.001 * k;
        OrbitZ[2 * k - 1] = -0.002 * k;
    }
    EXPECT_EQ(PickupMax(1, 5, true), 0.004);
    EXPECT_EQ(PickupMin(1, 5, true), 0.002);
    EXPECT_EQ(PickupMean(1, 5, false), (-0.006 - 0.008) / 2);
    ExpectClose(PickupRmsDev(1, 5, true, 0.003), 0.001, 1e-12, 0, "two monitors 1 mm either side");
    // Unit 5 is a drift, so the range 5..5 holds no monitor and the sentinels come back.
    EXPECT_EQ(PickupMax(5, 5, true), NoPickupMax);
    EXPECT_EQ(PickupMin(5, 5, true), NoPickupValue);
    EXPECT_EQ(PickupMean(5, 5, true), NoPickupValue);
    EXPECT_EQ(PickupRmsDev(5, 5, true, 0), NoPickupValue);
    // A real span cannot be negative, so this value marks an empty range.
    EXPECT_EQ(PickupSpan(5, 5, false), -19998.0);
}

TEST_F(ArrayStatisticsTest, AxisStepsAndRanges) {
    struct Case {
        double x, step;
    };
    // A value on the ladder, a power of ten among them, gets the next value up; one that would lie within a tenth
    // of a ladder step below a value gets the one after it.
    for (const Case& c : {Case{0, 1}, Case{-3, 3.5}, Case{10, 15}, Case{5, 5.5}, Case{1, 1.5}, Case{0.1, 0.15},
                          Case{0.5, 0.55}, Case{0.023, 0.025}, Case{730, 750}, Case{0.3, 0.35}, Case{0.03, 0.035},
                          Case{-0.3, 0.35}, Case{20, 25}, Case{23.4, 25}, Case{100, 150}, Case{0.0017, 0.002},
                          Case{0.149, 0.2}, Case{0.99, 1}, Case{0.999, 1.5}, Case{9.97, 15}, Case{2e-7, 2.5e-7}})
        ExpectClose(NiceAxisStep(c.x), c.step, 1e-15, 0, "step of " + std::to_string(c.x));
    double mx = 7, mn = 1;
    // Both arguments are read and overwritten, so each case must set them again.
    NiceAxisRange(mx, mn);
    ExpectClose(mx, 7.6, 1e-14, 0, "max of 7..1");
    ExpectClose(mn, 1.0, 1e-14, 1e-14, "min of 7..1");
    mx = -2, mn = -5;
    NiceAxisRange(mx, mn);
    ExpectClose(mx, -1.7, 1e-14, 0, "max of -2..-5");
    ExpectClose(mn, -5.0, 1e-14, 0, "min of -2..-5");
    mx = 1, mn = 0;  // s = 0.15: the axis would reach below zero, but stops at 0 when min was not negative
    NiceAxisRange(mx, mn);
    ExpectClose(mx, 1.15, 1e-14, 0, "max of 1..0");
    EXPECT_EQ(mn, 0.0);
}

TEST_F(ArrayStatisticsTest, NormalisationRoundTripsAndNormalisedDispersion) {
    BetaX[3] = 16, AlphaX[3] = -1.5, BetaZ[3] = 4, AlphaZ[3] = 0.5;
    double x = 0.004, xp = 0.0007, z = -0.002, zp = 0.0003;
    // The arguments 5 and 2 lead to optics slot 3, the one filled above.
    NormaliseCoords(x, xp, z, zp, 5, 2);
    ExpectClose(x, 0.004 / 4, 1e-15, 0, "X = x / sqrt(beta)");
    ExpectClose(xp, 4 * 0.0007 - 1.5 * 0.004 / 4, 1e-15, 0, "X' = sqrt(beta) x' + alpha x / sqrt(beta)");
    // Works on the normalised values left by the previous call: (0.0013 + 1.5 * 0.001) / 4 gives
    // 0.0007 again.
    DenormaliseCoords(x, xp, z, zp, 5, 2);
    ExpectClose(x, 0.004, 1e-15, 0, "x back");
    ExpectClose(xp, 0.0007, 1e-14, 0, "x' back");
    ExpectClose(z, -0.002, 1e-15, 0, "z back");
    ExpectClose(zp, 0.0003, 1e-14, 0, "z' back");
    DispX[3] = 2, DispPrimeX[3] = 0.1;
    double dnx, dnxp, dnz, dnzp;
    NormalisedDispersion(dnx, dnxp, dnz, dnzp, 3);
    ExpectClose(dnx, 0.5, 1e-15, 0, "Dn");
    // Same transform as for coordinates: 4 * 0.1 - 1.5 * 2 / 4 = -0.35.
    ExpectClose(dnxp, 0.4 - 0.75, 1e-15, 0, "Dn'");
}

TEST_F(ArrayStatisticsTest, ChamberExtentsAndHalfWidths) {
    UnitCount = 3;
    for (int k = 1; k <= 4; ++k) {
        WallsX[2 * k - 1] = -0.05, WallsX[2 * k] = 0.05;
        WallsZ[2 * k - 1] = -0.02, WallsZ[2 * k] = 0.02;
        BetaX[k] = BetaZ[k] = 4;
    }
    WallsX[2 * 2] = 0.08;
    // This is a lower wall, so the extent of 0.03 shows that magnitudes of both walls count.
    WallsZ[2 * 3 - 1] = -0.03;
    WallsX[2 * 4] = 1.0;  // the exit slot has no chamber
    double hx, hz;
    ApertureExtent(hx, hz);
    EXPECT_EQ(hx, 0.08);
    EXPECT_EQ(hz, 0.03);
    // A larger beta shrinks the normalised aperture, so the widest chamber no longer decides the
    // result.
    BetaX[2] = 16;
    NormalisedApertureExtent(hx, hz);
    EXPECT_EQ(hx, 0.05 / 2) << "0.08 / 4 at position 2 is below 0.05 / 2 elsewhere";
    EXPECT_EQ(hz, 0.03 / 2);

    BetaX[1] = 9, EmittanceX[1] = 4, BetaZ[1] = 1, EmittanceZ[1] = 1;
    EXPECT_EQ(HalfWidthX(1), 6.0) << "mm from m and pi mm mrad";
    double ex, ez;
    EnvelopeHalfWidths(ex, ez, 1);
    ExpectClose(ex, 6.0 * 0.001 * 2.236, 1e-15, 0, "envelope in m");
    // Sigma11 is a squared width, so 25 gives 5, distinct from the 6 that beta and emittance give.
    Sigma11[1] = 25;
    CouplingElementsPresent = true;
    EXPECT_EQ(HalfWidthX(1), 5.0) << "the sigma matrix as soon as a coupling element is present";
    DispX[1] = -2, MomentumSpread[1] = 0.004;
    double dx, dz;
    DispersionHalfWidths(dx, dz, 1);
    // Half of |D| times the momentum spread: 2 * 0.004 / 2.
    EXPECT_EQ(dx, 0.004);
    BetaLong[1] = 4, AlphaLong[1] = 1, EmittanceLong[1] = 8;
    EXPECT_EQ(HalfLengthLong(1), std::sqrt(32.0));
    // Uses gamma = (1 + alpha^2) / beta = 0.5, so sqrt(0.5 * 8) = 2.
    EXPECT_EQ(HalfSpreadLong(1), 2.0);
}

TEST_F(ArrayStatisticsTest, NormalisedExtremesUseTheFirstTurnInMultiTurnTables) {
    UnitCount = 2;
    BetaX[1] = 4, BetaX[2] = 1;
    PosPairTable orbit;
    // Running positions 1..5 over a lattice of 2 units: 3 and 5 fold onto unit 1, 4 onto unit 2.
    for (int k = 1; k <= 5; ++k) orbit[2 * k - 1] = 0.002;
    MultiTurn = true;
    // Dividing by sqrt(beta) gives 0.001 on unit 1 and 0.002 on unit 2, so a constant orbit still
    // has distinct extremes.
    EXPECT_EQ(NormPairArrayMaxX(orbit, 1, 4, 1), 0.002);
    EXPECT_EQ(NormPairArrayMinX(orbit, 1, 4, 1), 0.001);
    double limit = 0;
    OrbitPlotLimit(limit, orbit, orbit, 1, 4, 1, false);
    // The peak of 0.002 lies on the axis ladder and therefore moves up to the next value.
    ExpectClose(limit, 0.0025, 1e-15, 0, "plot limit above 2 mm");
}

}  // namespace
}  // namespace latticor::testing
