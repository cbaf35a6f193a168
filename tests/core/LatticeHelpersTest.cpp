// Lattice, random and statistics helpers.
#include <cmath>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/Random.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using LatticeHelpersTest = testing::LatticorTest;

TEST_F(LatticeHelpersTest, UniformGeneratorIsSeedableAndInRange) {
    // Reseeding with the same value must restart the sequence, so the two draws are compared
    // exactly. The declarators run left to right, which makes a the first draw and b the second.
    SeedRandom(7);
    const double a = UniformRandom(), b = UniformRandom();
    SeedRandom(7);
    EXPECT_EQ(UniformRandom(), a);
    EXPECT_EQ(UniformRandom(), b);
    // lo and hi start at the opposite ends of the range, so the first draw replaces both.
    double lo = 1, hi = 0, sum = 0;
    for (int k = 0; k < 100000; ++k) {
        const double r = UniformRandom();
        lo = std::fmin(lo, r);
        hi = std::fmax(hi, r);
        sum += r;
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_NEAR(sum / 100000, 0.5, 0.005);  // 5 standard errors of the mean (0.289 / sqrt(1e5))
}

TEST_F(LatticeHelpersTest, TruncGaussRandomUniformBandAndTruncation) {
    const int n = 200000;
    double lo = 0, hi = 0, sum2 = 0;
    for (int k = 0; k < n; ++k) {
        // A first argument of 0 selects a uniform band of half-width 0.5 instead of a Gaussian cut
        // at zero width.
        const double e = TruncGaussRandom(0, 0.5);
        lo = std::fmin(lo, e);
        hi = std::fmax(hi, e);
        sum2 += e * e;
    }
    EXPECT_GE(lo, -0.5);
    EXPECT_LT(hi, 0.5);
    // The outer 0.001 of a band of width 1 should catch about 200 of the 200000 draws, so both
    // edges are reached.
    EXPECT_LT(lo, -0.499);
    EXPECT_GT(hi, 0.499);
    ExpectClose(std::sqrt(sum2 / n), 0.5 / std::sqrt(3.0), 0.01, 0, "uniform rms a/sqrt(3); sampling error 0.2%");

    lo = hi = sum2 = 0;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const double e = TruncGaussRandom(2.236, 2.0);
        lo = std::fmin(lo, e);
        hi = std::fmax(hi, e);
        sum += e;
        sum2 += e * e;
    }
    EXPECT_GE(lo, -2.236 * 2.0);
    EXPECT_LE(hi, 2.236 * 2.0);
    EXPECT_LT(hi, 2.236 * 2.0 * 1.0000001);
    EXPECT_GT(hi, 2.2 * 2.0);  // the tails are reached
    // The standard error of the mean is about 1.84 / sqrt(200000) = 0.004, so the tolerance is
    // nearly five of them.
    EXPECT_NEAR(sum / n, 0.0, 0.02);
    // rms of a unit Gaussian truncated at 2.236: sqrt(1 - 2 c phi(c) / (2 Phi(c) - 1)) = 0.9337.
    const double c = 2.236, phi = std::exp(-c * c / 2) / std::sqrt(2 * M_PI), twoPhiMinus1 = std::erf(c / std::sqrt(2.0));
    ExpectClose(std::sqrt(sum2 / n), 2.0 * std::sqrt(1 - 2 * c * phi / twoPhiMinus1), 0.01, 0,
                "truncated-Gaussian rms; sampling error 0.2%");
}

TEST_F(LatticeHelpersTest, RfqCellKeysAreRFQC1ToRFQC8) {
    for (const char* key : {"RFQC1", "RFQC4", "RFQC8"}) EXPECT_TRUE(IsRfqCellKey(key)) << key;
    // RFQC11 begins with the valid key RFQC1, so a prefix match is not enough. The digit must be
    // the last character, and case matters.
    for (const char* key : {"RFQC0", "RFQC9", "RFQC", "RFQC11", "RFCAV", "rfqc1", "XFQC1"})
        EXPECT_FALSE(IsRfqCellKey(key)) << key;
}

TEST_F(LatticeHelpersTest, PathLength) {
    UnitCount = 4;
    for (int i = 1; i <= 4; ++i) UnitLength[i] = i;
    UnitLength[5] = 10;  // the exit slot holds the total length
    EXPECT_EQ(PathLengthBetween(1, 5), 10.0);
    EXPECT_EQ(PathLengthBetween(4, 2), PathLengthBetween(2, 4));
    // The starting unit counts and the end unit does not: units 2 and 3 give 2 + 3 = 5. Swapping
    // the arguments gives the same length.
    EXPECT_EQ(PathLengthBetween(2, 4), 5.0);
    EXPECT_EQ(PathLengthBetween(3, 3), 0.0);
    // On a single pass an index beyond the exit slot is held there, so only units 3 and 4 count: 3
    // + 4 = 7. With both ends beyond it, the length is 0.
    EXPECT_EQ(PathLengthBetween(3, 9), 7.0);
    EXPECT_EQ(PathLengthBetween(6, 9), 0.0);
    MultiTurn = true;
    // With MultiTurn set, indices past UnitCount wrap round to unit 1. From 1 to 9 is two full
    // turns of 10, and from 4 to 6 is unit 4 and then unit 1 again, 4 + 1 = 5.
    EXPECT_EQ(PathLengthBetween(1, 9), 20.0);
    EXPECT_EQ(PathLengthBetween(4, 6), 5.0);
}

TEST_F(LatticeHelpersTest, LongestUnitOfClass) {
    UnitCount = 4;
    const char* types[] = {"SKEWQ", "SBEND", "SOLEN", "DRIFT"};
    const double lengths[] = {0.3, 2.0, 0.8, 5.0};
    for (int i = 1; i <= 4; ++i) {
        UnitType[i] = types[i - 1];
        UnitLength[i] = lengths[i - 1];
    }
    EXPECT_EQ(LongestUnitOfClass('C'), 0.8);
    // The class letter is not the first letter of the type: 'D' finds the 2.0 of SBEND and passes
    // over the longer DRIFT. 'A' takes in the drift as well.
    EXPECT_EQ(LongestUnitOfClass('D'), 2.0);
    EXPECT_EQ(LongestUnitOfClass('A'), 5.0);
    // Only unit 1, a SKEWQ, is still in range. The SBEND entry stays in the table but must be
    // ignored, and a class without a match gives 0.
    UnitCount = 1;
    EXPECT_EQ(LongestUnitOfClass('D'), 0.0);
}

TEST_F(LatticeHelpersTest, NextCavityGroup) {
    const char* types[] = {"DRIFT", "RFCAV", "RFCAV", "DRIFT", "RFCAV", "RFCAV", "DRIFT", "RFCAV"};
    UnitCount = 8;
    for (int i = 1; i <= 8; ++i) {
        UnitType[i] = types[i - 1];
        UnitName[i] = "C" + std::to_string(i);
    }
    UnitName[2] = UnitName[3] = "CAV";  // two slices of one cavity
    AuxCavitySets[1].Name = "CAV";
    AuxCavitySets[1].Slices = 2;
    CavityMode[5] = 1;  // joins the group before it
    CavityMode[6] = 0;  // starts a new group
    int first = 0, last = 0;
    // The group runs from the cavity at 2 across the drift at 4 to the joined cavity at 5, and
    // stops because unit 6 starts a new group.
    NextCavityGroup(1, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    NextCavityGroup(last + 1, first, last);
    EXPECT_EQ(first, 6);
    // last is the unit before the next group starts, so the drift at 7 belongs to this group.
    // Calling again with last + 1 therefore walks the groups without gaps.
    EXPECT_EQ(last, 7);
    CavityMode[8] = 2;
    NextCavityGroup(6, first, last);
    EXPECT_EQ(last, 8);  // running past the end
    NextCavityGroup(9, first, last);
    // last = 0 signals that no further group exists, which is the condition for a caller's loop to
    // stop.
    EXPECT_EQ(last, 0);
}

TEST_F(LatticeHelpersTest, ClosestPointParam) {
    // A zero direction has no projection, so the result is 0 instead of a division by zero.
    EXPECT_EQ(ClosestPointParam(1, 2, 0, 0, 5, 5), 0.0);
    // The result is measured in multiples of the direction vector, not in length: (5 - 1) * 2 /
    // 2^2 = 2.
    EXPECT_EQ(ClosestPointParam(1, 2, 2, 0, 5, 7), 2.0);
    EXPECT_EQ(ClosestPointParam(1, 2, 0, 4, 5, 10), 2.0);
    // Line y = x through the origin, point (2, 0): foot (1, 1), t = 1 for direction (1, 1).
    ExpectClose(ClosestPointParam(0, 0, 1, 1, 2, 0), 1.0, 1e-15, 1e-15, "one rounding per step");
    ExpectClose(ClosestPointParam(0, 1, 2, -1, 3, 4), (3 * 2 + 3 * -1) / 5.0, 1e-14, 1e-15, "projection");
}

TEST_F(LatticeHelpersTest, HistogramAndSort) {
    PosTable values;
    const double v[] = {-1, 0, 0.5, 2.4, 2.5, 4.9, 5.0, 7};
    for (int k = 1; k <= 8; ++k) values[k] = v[k - 1];
    Table<int, 1, 50> counts;
    // Five bins over 0 to 5.0 are each 1 wide. The eight values land as 3 + 0 + 2 + 0 + 3, so
    // out-of-range ones go to the end bins and none is dropped.
    HistogramCounts(counts, 5, 8, 5.0, values);
    EXPECT_EQ(counts[1], 3);  // below 1, the negative value included
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 2);
    EXPECT_EQ(counts[4], 0);
    EXPECT_EQ(counts[5], 3);  // at or above 4, the maximum and beyond included
    HistogramCounts(counts, 1, 8, 5.0, values);
    // The count is 8 and not 3 + 8 = 11, so old counts must be cleared on each call.
    EXPECT_EQ(counts[1], 8);

    Table<TIntPair, 1, 10> items;
    const int keys[] = {3, 1, 2, 1};
    for (int k = 1; k <= 4; ++k) items[k] = {keys[k - 1], 10 * k};
    SortPairs(items, 4, true);
    EXPECT_EQ(items[1].Key, 1);
    EXPECT_EQ(items[1].Value, 20);
    EXPECT_EQ(items[2].Value, 40);  // equal keys keep their order
    EXPECT_EQ(items[3].Key, 2);
    EXPECT_EQ(items[4].Value, 10);
    SortPairs(items, 4, false);
    EXPECT_EQ(items[1].Key, 3);
    // Descending order is not the ascending result reversed: the equal keys still come out as 20
    // then 40, where a plain reversal would put 40 first.
    EXPECT_EQ(items[3].Value, 20);
}

TEST_F(LatticeHelpersTest, DistributionMomentsAndSigma) {
    // Four live particles on an upright ellipse and one lost (background colour).
    ScreenColourBackground = 0xFFFFFF;
    const double x[] = {1e-3, -1e-3, 0, 0, 5};
    const double xp[] = {0, 0, 2e-3, -2e-3, 5};
    for (int p = 1; p <= 5; ++p) {
        // Each particle takes two slots, position at 2p - 1 and slope at 2p. The 0.01 offset shows
        // that the second moments are taken about the centroid.
        ParticleX[2 * p - 1] = x[p - 1] + 0.01;
        ParticleX[2 * p] = xp[p - 1];
        ParticleZ[2 * p - 1] = 0.002;
        ParticleZ[2 * p] = 0.002;
        // Particle 5 matches the background colour and must be left out; counting it would pull
        // the mean of x from 0.01 to about 1.01.
        ParticleInfo[p].Colour = p == 5 ? 0xFFFFFF : 0x0000FF;
    }
    double mx, mxp, mz, mzp, bx, ax, bz, az, ex, ez;
    DistributionMoments(5, mx, mxp, mz, mzp, bx, ax, bz, az, ex, ez);
    ExpectClose(mx, 0.01, 1e-14, 0, "centroid of the live particles");
    EXPECT_EQ(mxp, 0.0);
    // <x^2> = 5e-7, <x'^2> = 2e-6: emittance 1e6 sqrt(1e-12) = 1 mm mrad, beta = 0.5 m.
    ExpectClose(ex, 1.0, 1e-12, 0, "rms emittance");
    ExpectClose(bx, 0.5, 1e-12, 0, "beta = <x^2> / emittance");
    EXPECT_EQ(ax, 0.0);
    // A plane with zero emittance reports 1 for both emittance and beta, which avoids dividing by
    // zero.
    EXPECT_EQ(ez, 1.0);  // no spread in z
    EXPECT_EQ(bz, 1.0);

    double s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, e4;
    DistributionSigmaMatrix(5, mx, mxp, mz, mzp, s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, e4);
    ExpectClose(s11, 5e-7, 1e-12, 0, "second moment");
    ExpectClose(s22, 2e-6, 1e-12, 0, "second moment");
    EXPECT_EQ(s33, 0.0);
    // With no spread in z, the z rows of the matrix are zero and so is its determinant.
    EXPECT_EQ(e4, 0.0);  // no vertical volume

    // No live particle: defined fallbacks, no NaN.
    ParticleInfo[1].Colour = ParticleInfo[2].Colour = ParticleInfo[3].Colour = ParticleInfo[4].Colour = 0xFFFFFF;
    DistributionMoments(5, mx, mxp, mz, mzp, bx, ax, bz, az, ex, ez);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(ex, 1.0);
    EXPECT_EQ(bx, 1.0);
    EXPECT_EQ(ax, 0.0);
}

TEST_F(LatticeHelpersTest, FourDimensionalEmittanceOfUncoupledPlanes) {
    // Every x state with every z state: the planes are uncorrelated and det = s11 s22 s33 s44.
    const double xs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const double zs[4][2] = {{2, 0}, {-2, 0}, {0, 1}, {0, -1}};
    int p = 0;
    for (const auto& xv : xs)
        for (const auto& zv : zs) {
            ++p;
            ParticleX[2 * p - 1] = xv[0];
            ParticleX[2 * p] = xv[1];
            ParticleZ[2 * p - 1] = zv[0];
            ParticleZ[2 * p] = zv[1];
            // The colour has to differ from ScreenColourBackground, since a match would make the
            // particle count as lost.
            ParticleInfo[p].Colour = 1;
        }
    double mx, mxp, mz, mzp, s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, e4;
    // The means go in unset, so the call has to fill them itself before using them.
    DistributionSigmaMatrix(16, mx, mxp, mz, mzp, s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, e4);
    EXPECT_EQ(s11, 0.5);
    EXPECT_EQ(s33, 2.0);
    // Each x state meets both signs of every z state, so the cross products cancel exactly.
    EXPECT_EQ(s13, 0.0);
    EXPECT_EQ(s14, 0.0);
    // sqrt(0.25) = 0.5, without the factor 1e6 that DistributionMoments applies to its emittances.
    ExpectClose(e4, std::sqrt(0.5 * 0.5 * 2.0 * 0.5), 1e-15, 0, "sqrt of a diagonal determinant");
}

}  // namespace
}  // namespace latticor
