// The beam generator against the moments of the distributions it draws from, the correlated uniform beam's
// invariant, the slow-extraction segment and the septum separatrix beam.
#include <cmath>
#include <string>

#include "TrackingFixture.h"
#include "beam/OffMomentum.h"
#include "core/LatticeHelpers.h"
#include "core/Random.h"
#include "tracking/Calc_Bm3.h"

namespace latticor::testing {
namespace {

class DistributionGeneratorTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        ScreenColourBackground = 0x800000;
        SetFixedClockSeed(977);
    }
    void TearDown() override { ClearFixedClockSeed(); }
};

// rms emittance of a Gaussian of one-sigma emittance eps truncated at T sigma.
double TruncatedGaussianEmittance(double eps, double T) {
    const double g = std::exp(-T * T / 2);
    return eps * (1 - (1 + T * T / 2) * g) / (1 - g);
}

struct MomentCase {
    int Kind;
    double Trunc;
};

TEST_F(DistributionGeneratorTest, MomentsMatchTheRequestedBeam) {
    const MomentCase cases[] = {{1, 2}, {4, 2}, {4, 3}, {7, 2}, {10, 2}, {10, 3}, {11, 2}, {11, 3}};
    for (const MomentCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.Kind) + " truncation " + std::to_string(c.Trunc));
        TDistributionRequest r;
        r.Kind = c.Kind;
        r.Beamlets = 100;
        r.EmitX = 2.5;
        r.EmitZ = 0.8;
        r.TruncX = r.TruncZ = c.Trunc;
        r.BetaX = 7.0, r.AlphaX = -1.3, r.BetaZ = 3.0, r.AlphaZ = 0.7;
        r.Xc = 0.002, r.XPc = -1e-4, r.Zc = -0.001, r.ZPc = 2e-4;
        r.C1x = -0.005, r.C1xp = 5e-5, r.C2x = -0.005, r.C2xp = -5e-5;
        r.C3x = 0.005, r.C3xp = 5e-5, r.C4x = 0.005, r.C4xp = -5e-5;
        r.Colour = 0x00FF00;
        r.DpP = 0.001;
        int count = 0, live = 0;
        GenerateDistribution(r, count, live);
        ASSERT_EQ(count, 10000);
        ASSERT_EQ(live, 10000);
        EXPECT_EQ(ParticleInfo[10000].Colour, 0x00FF00);
        EXPECT_EQ(ParticleInfo[1].MomentumDeviation, 0.001);
        double mx, mxp, mz, mzp, bx, ax, bz, az, ex, ez;
        DistributionMoments(count, mx, mxp, mz, mzp, bx, ax, bz, az, ex, ez);
        const bool gaussian = c.Kind == 4 || c.Kind == 10 || c.Kind == 11;
        const double expectZ = gaussian ? TruncatedGaussianEmittance(0.8, c.Trunc) : 0.8;
        // 10,000 particles: second moments carry about 1.5 % statistical error, beta and alpha a few percent.
        ExpectClose(ez, expectZ, 0.04, 0, "vertical rms emittance");
        ExpectClose(bz, 3.0, 0.05, 0, "vertical beta");
        ExpectClose(az, 0.7, 0.08, 0, "vertical alpha");
        ExpectClose(mz, -0.001, 0, 3e-5, "vertical centroid within a few sigma/sqrt(n)");
        if (c.Kind != 11) {
            const double expectX = gaussian ? TruncatedGaussianEmittance(2.5, c.Trunc) : 2.5;
            ExpectClose(ex, expectX, 0.04, 0, "horizontal rms emittance");
            ExpectClose(bx, 7.0, 0.05, 0, "horizontal beta");
            ExpectClose(ax, -1.3, 0.06, 0, "horizontal alpha");
            ExpectClose(mx, 0.002, 0, 1e-4, "horizontal centroid");
        }
    }
}

TEST_F(DistributionGeneratorTest, CorrelatedUniformBeamLiesOnTheInvariantSurface) {
    TDistributionRequest r;
    r.Kind = KindUniformCorrelated;
    r.Beamlets = 10;
    r.EmitX = 1.5, r.EmitZ = 0.5;
    r.BetaX = 9, r.AlphaX = 2, r.BetaZ = 4, r.AlphaZ = -1;
    r.Xc = 0.001, r.Zc = -0.002;
    int count = 0, live = 0;
    GenerateDistribution(r, count, live);
    double xc = r.Xc, xpc = r.XPc, zc = r.Zc, zpc = r.ZPc;
    NormaliseByTwiss(xc, xpc, zc, zpc, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
    for (int i = 1; i <= count; ++i) {
        double x = ParticleX[2 * i - 1], xp = ParticleX[2 * i], z = ParticleZ[2 * i - 1], zp = ParticleZ[2 * i];
        NormaliseByTwiss(x, xp, z, zp, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
        const double rx2 = (std::pow(x - xc, 2) + std::pow(xp - xpc, 2)) * 1e6;
        const double rz2 = (std::pow(z - zc, 2) + std::pow(zp - zpc, 2)) * 1e6;
        ExpectClose(rx2 / (4 * r.EmitX) + rz2 / (4 * r.EmitZ), 1.0, 1e-9, 0, "Ex/EX + Ez/EZ = 1 to rounding");
    }
}

TEST_F(DistributionGeneratorTest, SegmentPointsLieInsideTheQuadrilateral) {
    // A skewed segment in real coordinates; the test normalises the corners itself.
    TDistributionRequest r;
    r.Kind = KindSlowExtraction;
    r.Beamlets = 20;
    r.BetaX = 4, r.AlphaX = 0.5, r.BetaZ = 2, r.AlphaZ = 0;
    r.C1x = -0.004, r.C1xp = 2e-4, r.C2x = -0.006, r.C2xp = -1e-4;
    r.C3x = 0.006, r.C3xp = 3e-4, r.C4x = 0.005, r.C4xp = -2e-4;
    r.EmitZ = 1, r.TruncZ = 2;
    int count = 0, live = 0;
    GenerateDistribution(r, count, live);
    double c[4][2] = {{r.C1x, r.C1xp}, {r.C2x, r.C2xp}, {r.C3x, r.C3xp}, {r.C4x, r.C4xp}};
    for (auto& k : c) {
        double z = 0, zp = 0;
        NormaliseByTwiss(k[0], k[1], z, zp, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
    }
    // Signed side of point p against the line a -> b.
    auto side = [](const double* a, const double* b, double px, double py) {
        return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
    };
    double xMin = 1, xMax = -1;
    for (int i = 1; i <= count; ++i) {
        double x = ParticleX[2 * i - 1], xp = ParticleX[2 * i], z = 0, zp = 0;
        NormaliseByTwiss(x, xp, z, zp, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
        const double tol = 1e-15;  // rounding of the normalisation round trip
        EXPECT_LE(side(c[0], c[2], x, xp), tol) << "below the upper edge, particle " << i;
        EXPECT_GE(side(c[1], c[3], x, xp), -tol) << "above the lower edge, particle " << i;
        EXPECT_LE(side(c[1], c[0], x, xp), tol) << "right of the left edge, particle " << i;
        EXPECT_GE(side(c[3], c[2], x, xp), -tol) << "left of the right edge, particle " << i;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
    }
    // 2000 uniform points reach close to both ends of the segment.
    EXPECT_LT(xMin, c[1][0] * 0.9);
    EXPECT_GT(xMax, c[2][0] * 0.9);
}

TEST_F(DistributionGeneratorTest, EachGenerationReseedsAndAppends) {
    TDistributionRequest r;
    r.Kind = KindGaussian;
    r.Beamlets = 1;
    int count = 0, live = 0;
    GenerateDistribution(r, count, live);
    GenerateDistribution(r, count, live);
    EXPECT_EQ(count, 200);
    // The fixed clock seed reseeds each generation alike: two identical beamlets.
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(ParticleX[2 * i - 1], ParticleX[2 * (i + 100) - 1]);
    ClearFixedClockSeed();
    SeedRandom(1);
    GenerateDistribution(r, count, live);
    EXPECT_NE(ParticleX[2 * 201 - 1], ParticleX[1]);
}

TEST_F(DistributionGeneratorTest, SeparatrixBeamTakesTheArmsAndCorners) {
    // O = 4 on-resonance triples with arm offset 1, X = 3 off-resonance triples with offset 2.
    SeparatrixBeam = TSeparatrixBeam{4, 3, 1, 2, 5, 9, 0.001, -0.002, 0.004};
    for (int p = 1; p <= 40; ++p) {
        ResultPairsX[2 * p - 1] = p, ResultPairsX[2 * p] = 0.1 * p;
        ResultPairsLong[2 * p - 1] = -p, ResultPairsLong[2 * p] = -0.1 * p;
    }
    int count = 7, live = 3;
    SeparatrixBeamFill(count, live, 0x00FFFF);
    // Arms: 4 + 3 points, then twice (2 + 1), then four corners.
    ASSERT_EQ(count, 4 + 3 + 2 * (2 + 1) + 4);
    EXPECT_EQ(live, count);
    EXPECT_EQ(ParticleX[1], 3 - 1 + 0);  // pair 3f - A + k with f = 1, A = 1, k = 0
    EXPECT_EQ(ParticleInfo[1].MomentumDeviation, 0.001);
    EXPECT_EQ(ParticleX[2 * 5 - 1], -(3 - 2 + 0));
    ExpectClose(ParticleInfo[5].MomentumDeviation, 0.001 - 0.002, 1e-15, 0, "off resonance: ResonanceDpP + ExtractDpP");
    const int c = 3 * (4 + 1);
    const int order[4] = {c, c + 1, c + 3, c + 2};
    for (int k = 0; k < 4; ++k) {
        const int i = count - 3 + k;
        EXPECT_EQ(ParticleX[2 * i - 1], order[k]);
        ExpectClose(ParticleX[2 * i], 0.1 * order[k] + 0.002, 1e-14, 0, "half the septum kick added");
        EXPECT_EQ(ParticleZ[2 * i - 1], 0);
    }
}

// The map's dp/p is taken against the magnets' reference momentum at the map unit, the distribution window's
// against that at unit 1: where the energy profile offsets the magnets (a beam entering 2e-4 above them, 1.2e-5
// radiated before the map unit 5), the separatrix beam's particles meet the magnets at the map unit with the map's
// deviation from them. (They had been handed the map's dp/p unconverted, 1.2e-5 below theirs.)
TEST_F(DistributionGeneratorTest, SeparatrixBeamParticlesKeepTheMapsMomentumAtTheMapUnit) {
    SeparatrixBeam = TSeparatrixBeam{4, 3, 1, 2, 5, 9, 0.001, -0.002, 0.004};
    UnitCount = 10;
    for (int i = 1; i <= UnitCount + 1; ++i) MomentumOffset[i] = 2e-4 - (i >= 3 ? 1.2e-5 : 0.0);
    int count = 0, live = 0;
    SeparatrixBeamFill(count, live, 0x00FFFF);
    ASSERT_EQ(count, 4 + 3 + 2 * (2 + 1) + 4);
    for (int i = 1; i <= count; ++i) {
        // The off-resonance arm (points 5 to 7, 10, 13) and the last two corners are at ResonanceDpP + ExtractDpP.
        const bool offResonance = (i >= 5 && i <= 7) || i == 10 || i == 13 || i > count - 2;
        const double map = 0.001 + (offResonance ? -0.002 : 0.0);
        ExpectClose(ParticleInfo[i].MomentumDeviation, map + 1.2e-5, 0, 1e-17, "dp/p against unit 1, particle " +
                                                                                  std::to_string(i));
        ExpectClose(StrengthDeviation(5, 1, ParticleInfo[i].MomentumDeviation), map, 0, 1e-17,
                    "against the map unit's magnets, particle " + std::to_string(i));
    }
}

}  // namespace
}  // namespace latticor::testing
