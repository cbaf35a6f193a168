// The projection histogram against a direct count with its half-open edges, and the ellipse statistics: the
// inside test against the Twiss form, lost particles, and the shares of seeded beams against their closed forms.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Random.h"
#include "support/TestSupport.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/EllipseStats.h"

namespace latticor::testing {
namespace {

// The histogram by its definition: cumulative counts over (-c, u_i), then differenced.
std::array<int, ProjectionBins + 1> DirectCount(int n, double c, const std::vector<double>& v) {
    std::array<int, ProjectionBins + 1> k{};
    for (int i = 1; i <= n; ++i) {
        const double u = 2 * c * (i - n / 2) / n;
        for (double x : v) k[i] += (-c < x && x < u);
    }
    for (int i = n; i >= 2; --i) k[i] -= k[i - 1];
    return k;
}

TEST(ProjectionHistogramTest, EqualsTheDirectCountEdgesIncluded) {
    std::vector<double> v = {-1.0, 1.0, -0.96, 0.96, 0.0, -0.9999999, 0.9999999, 1.5, -7, 0.04, 0.08, -0.04};
    SeedRandom(5);
    for (int j = 0; j < 3000; ++j) v.push_back(2.4 * UniformRandom() - 1.2);
    struct Case {
        int n;
        double c;
    } cases[] = {{50, 1.0}, {50, 0.025}, {49, 1.0}, {1, 1.0}, {50, 0.0}, {50, -1.0}};
    for (auto [n, c] : cases) {
        SCOPED_TRACE("n " + std::to_string(n) + " c " + std::to_string(c));
        std::array<int, ProjectionBins + 1> counts;
        counts.fill(-1);
        ProjectionHistogram(counts, n, c, v, static_cast<int>(v.size()));
        EXPECT_EQ(counts, DirectCount(n, c, v));
    }
    // n = 50, c = 1: -1 and +1 in no bin, an inner edge in the bin above it, bin 1 is (-1, -0.96).
    const std::vector<double> edges = {-1.0, 1.0, -0.96, 0.96, -0.97, 0.999};
    std::array<int, ProjectionBins + 1> counts;
    ProjectionHistogram(counts, 50, 1.0, edges, 6);
    EXPECT_EQ(counts[1], 1);   // -0.97
    EXPECT_EQ(counts[2], 1);   // -0.96 sits on u_1
    EXPECT_EQ(counts[50], 2);  // 0.96 sits on u_49; 0.999
    int total = 0;
    for (int i = 1; i <= 50; ++i) total += counts[i];
    EXPECT_EQ(total, 4);
    ProjectionHistogram(counts, 50, 1.0, edges, 0);
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(counts[i], 0);
    EXPECT_THROW(ProjectionHistogram(counts, 51, 1.0, edges, 6), std::out_of_range);
    EXPECT_THROW(ProjectionHistogram(counts, 50, 1.0, edges, 7), std::out_of_range);
}

TEST(EllipseAxesTest, InsideTestAgreesWithTheTwissForm) {
    struct Case {
        double beta, alpha, emit, n;
    } cases[] = {{4.0, 0.0, 1.0, 1.0}, {0.25, 0.0, 2.0, 2.0}, {7.0, -1.3, 2.5, 2.236}, {3.0, 0.7, 0.8, 1.5},
                 {1.0, 0.0, 1.0, 1.0}, {12.0, 3.0, 0.1, 3.0}};
    SeedRandom(11);
    for (auto [beta, alpha, emit, n] : cases) {
        SCOPED_TRACE("beta " + std::to_string(beta) + " alpha " + std::to_string(alpha));
        const TEllipseAxes e = EllipseAxes(beta, alpha, emit, n);
        const double gamma = (1 + alpha * alpha) / beta, r2 = n * n * emit * 1e-6;
        EXPECT_GE(e.Major, e.Minor);
        // The area of the ellipse is pi N^2 eps 1e-6.
        ExpectClose(e.Major * e.Minor, r2, 1e-12, 0, "area up to rounding");
        if (alpha != 0) {
            EXPECT_LT(e.Tilt * alpha, 0) << "a converging beam leans its major axis downwards";
        }
        const double span = 1.5 * e.Major;
        for (int k = 0; k < 2000; ++k) {
            const double d = span * (2 * UniformRandom() - 1), dp = span * (2 * UniformRandom() - 1);
            const double q = gamma * d * d + 2 * alpha * d * dp + beta * dp * dp;
            if (std::abs(q - r2) < 1e-9 * r2) continue;  // too near the boundary for the rounding of either form
            EXPECT_EQ(InsideEllipse(e, d, dp), q < r2) << d << " " << dp;
        }
        // The end of the major axis lies on the ellipse and counts as inside; a little beyond is outside.
        const double c = std::cos(e.Tilt), s = std::sin(e.Tilt);
        EXPECT_TRUE(InsideEllipse(e, e.Major * c, e.Major * s));
        EXPECT_FALSE(InsideEllipse(e, 1.001 * e.Major * c, 1.001 * e.Major * s));
    }
    // Upright, a = 2 mm, b = 1 mm: (2 mm, 0) is on it.
    const TEllipseAxes upright{0.002, 0.001, 0.0};
    EXPECT_TRUE(InsideEllipse(upright, 0.002, 0));
    EXPECT_FALSE(InsideEllipse(upright, 0, 0.0011));
}

class EllipseSharesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        ScreenColourBackground = 0x800000;
    }
    static void Put(int i, double x, double xp, double z, double zp, std::uint32_t colour) {
        ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
        ParticleInfo[i] = TParticleInfo{0, static_cast<int>(colour)};
    }
};

TEST_F(EllipseSharesTest, LostParticlesCountNowhereAndTheCentreShifts) {
    const TEllipseAxes e{0.002, 0.001, 0.0};
    Put(1, 0.0021, 0, 0.0015, 0, 255);        // inside both after the centre shift of 1 mm
    Put(2, 0.0040, 0, 0.0010, 0, 255);        // outside x
    Put(3, 0.0010, 0, 0.0010, 0, 0x800000);   // lost: counts nowhere
    Put(4, 0.0010, 0.0005, 0.0010, 0.0012, 255);  // inside x, outside z
    const TEllipseShares s = EllipseShares(4, e, e, 0.001, 0, 0.001, 0);
    EXPECT_EQ(s.Live, 3);
    EXPECT_DOUBLE_EQ(s.InX, 100.0 * 2 / 3);
    EXPECT_DOUBLE_EQ(s.InZ, 100.0 * 2 / 3);
    EXPECT_DOUBLE_EQ(s.InBoth, 100.0 / 3);
    Put(1, 0, 0, 0, 0, 0x800000);
    Put(2, 0, 0, 0, 0, 0x800000);
    Put(4, 0, 0, 0, 0, 0x800000);
    const TEllipseShares none = EllipseShares(4, e, e, 0, 0, 0, 0);
    EXPECT_EQ(none.Live, 0);
    EXPECT_EQ(none.InBoth, 0);
}

// 10,000 seeded particles against the closed forms, within four binomial standard errors.
TEST_F(EllipseSharesTest, SeededBeamsMatchTheirClosedForms) {
    struct Case {
        int kind;
        double trunc, n;
        double px, pboth;  // expected fractions in one plane and in both
    };
    auto gauss = [](double n) { return 1 - std::exp(-n * n / 2); };
    const Case cases[] = {
        {KindGaussian, 8, 1.0, gauss(1.0), gauss(1.0) * gauss(1.0)},
        {KindGaussian, 8, 2.0, gauss(2.0), gauss(2.0) * gauss(2.0)},
        {KindGaussian, 8, 2.236, gauss(2.236), gauss(2.236) * gauss(2.236)},
        {KindUniformCorrelated, 2, 1.0, 0.25, 0.0},
        {KindUniformCorrelated, 2, 1.5, 1.5 * 1.5 / 4, 1.5 * 1.5 / 2 - 1},
        {KindUniformCorrelated, 2, 2.0, 1.0, 1.0},
        {KindUniform, 2, 1.0, 0.25, 0.0625},
        {KindUniform, 2, 1.5, 1.5 * 1.5 / 4, std::pow(1.5 * 1.5 / 4, 2)},
        {KindUniform, 2, 2.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " N " + std::to_string(c.n));
        SetFixedClockSeed(4242);
        TDistributionRequest r;
        r.Kind = c.kind;
        r.Beamlets = 100;
        r.EmitX = 2.0, r.EmitZ = 0.5;
        r.TruncX = r.TruncZ = c.trunc;
        r.BetaX = 8.0, r.AlphaX = -1.1, r.BetaZ = 2.5, r.AlphaZ = 0.6;
        r.Xc = 0.001, r.ZPc = -2e-4;
        r.Colour = 255;
        int count = 0, live = 0;
        GenerateDistribution(r, count, live);
        ClearFixedClockSeed();
        ASSERT_EQ(live, 10000);
        const TEllipseAxes ex = EllipseAxes(8.0, -1.1, 2.0, c.n), ez = EllipseAxes(2.5, 0.6, 0.5, c.n);
        const TEllipseShares s = EllipseShares(count, ex, ez, 0.001, 0, 0, -2e-4);
        auto tol = [](double p) { return 100 * 4 * std::sqrt(std::max(p * (1 - p), 1e-4) / 10000); };
        EXPECT_NEAR(s.InX, 100 * c.px, tol(c.px));
        EXPECT_NEAR(s.InZ, 100 * c.px, tol(c.px));
        EXPECT_NEAR(s.InBoth, 100 * c.pboth, tol(c.pboth));
    }
}

}  // namespace
}  // namespace latticor::testing
