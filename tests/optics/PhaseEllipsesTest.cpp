// Phase-space ellipses and the separatrix helpers: a circle, the first drawn point, the area of a tilted
// ellipse, triangle areas and the septum crossing of a spiralling arm.
#include <cmath>
#include <numbers>
#include <vector>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/PhaseEllipses.h"

namespace latticor::testing {
namespace {

using PhaseEllipsesTest = LatticorTest;

struct RecordingCanvas {
    std::vector<std::pair<int, int>> moves, lines;
    void MoveTo(int x, int y) { moves.emplace_back(x, y); }
    void LineTo(int x, int y) { lines.emplace_back(x, y); }
};

TEST_F(PhaseEllipsesTest, AxesTiltAndThePolygon) {
    double major = 0, minor = 0, tilt = 1;
    EllipseAxesFromTwiss(major, minor, tilt, 1, 0, 2, 1);
    ExpectClose(major, minor, 1e-4, 0, "a circle, to the 1.000000001 floor of H");
    EXPECT_EQ(tilt, 0.0);
    ExpectClose(major, std::sqrt(2.0) * 1e-3, 1e-4, 0, "sqrt(eps) for beta 1, to the floor of H");
    // The area pi major minor is pi nSigma^2 eps [m rad] for any beta and alpha.
    EllipseAxesFromTwiss(major, minor, tilt, 12, -1.5, 4, 2);
    ExpectClose(major * minor, 4 * 4e-6, 1e-12, 0, "area");  // rounding
    // Upright ellipses: beta > 1 lies along the position axis, beta < 1 along the angle axis (no 0 / 0).
    EllipseAxesFromTwiss(major, minor, tilt, 4, 0, 1, 1);
    EXPECT_EQ(tilt, 0.0);
    EllipseAxesFromTwiss(major, minor, tilt, 0.25, 0, 1, 1);
    EXPECT_DOUBLE_EQ(tilt, 0.5 * std::numbers::pi);
    ExpectClose(major, 2e-3, 1e-12, 0, "sqrt(gamma eps) = 2 mrad");  // rounding
    RecordingCanvas c;
    DrawPhaseEllipse(c, 100, 50, 2e-3, 1e-3, 0, 4e-3, 4e-3, 200, 200);
    ASSERT_EQ(c.moves.size(), 1u);
    EXPECT_EQ(c.moves[0], std::make_pair(200, 50));
    ASSERT_EQ(c.lines.size(), 32u);
    EXPECT_EQ(c.lines.back(), c.moves[0]) << "closed";
    EXPECT_EQ(c.lines[7], std::make_pair(100, 100)) << "phi = pi/2 on the minor axis";
}

TEST_F(PhaseEllipsesTest, LongitudinalRangesInNanosecondsAndRfDegrees) {
    UnitCount = 2;
    MassNumber = 1;
    RestMass = 0.938272;
    KinEnergy[1] = KinEnergy[2] = 0.2;
    BetaLong[1] = 5;
    EmittanceLong[1] = 100;
    CommonRFFrequency = 3.0;
    double xr = 0, yr = 0, major = 0, minor = 0, tilt = 0;
    // 360 degrees of an RF period span one RF wavelength beta c / f.
    LongEllipseAxes(1, 1, 1, 360, 1, 1, 1, 3, xr, yr, major, minor, tilt);
    const double gamma = 1 + 0.2 / 0.938272, beta = std::sqrt(1 - 1 / (gamma * gamma));
    ExpectClose(RelBeta, beta, 1e-15, 0, "beta of the position");  // rounding
    ExpectClose(xr, beta * 299792458.0 / 3e6, 1e-14, 0, "one RF wavelength");  // rounding
    // 1 ns of flight spans beta c 1e-9 m.
    LongEllipseAxes(1, 1, 1, 1, 1, 1, 1, 2, xr, yr, major, minor, tilt);
    ExpectClose(xr, beta * 0.299792458, 1e-14, 0, "one nanosecond");  // rounding
    LongEllipseAxes(1, 0.25, 1, 1, 0.5, 1, 1, 1, xr, yr, major, minor, tilt);
    EXPECT_EQ(xr, 0.25);
    EXPECT_EQ(yr, 0.5);
}

TEST_F(PhaseEllipsesTest, TriangleAreasAndSeptumCrossing) {
    ResultPairsX[1] = 0; ResultPairsX[2] = 0;
    ResultPairsX[3] = 1; ResultPairsX[4] = 1;
    ResultPairsX[5] = 2; ResultPairsX[6] = 2;
    EXPECT_EQ(TriangleArea1(3), 0.0);
    ResultPairsLong[1] = 0; ResultPairsLong[2] = 0;
    ResultPairsLong[3] = 2; ResultPairsLong[4] = 0;
    ResultPairsLong[5] = 0; ResultPairsLong[6] = 3;
    EXPECT_EQ(TriangleArea2(3), 3.0);

    // 27 turns. Particle 1: an arm of every third turn growing by 0.01 m, 0.1 rad per 3 turns from 0.01 (turns 1, 4, ..);
    // the other turns stay near 0.
    for (int k = 1; k <= 30; ++k) {
        const bool arm = (k - 1) % 3 == 0;
        ResultPairsX[2 * k - 1] = arm ? 0.01 * (1 + (k - 1) / 3) : -0.001;
        ResultPairsX[2 * k] = arm ? 0.1 * (1 + (k - 1) / 3) : 0;
    }
    // Particle 2 never reaches the septum.
    for (int k = 1; k <= 30; ++k) {
        ResultPairsLong[2 * k - 1] = (k - 1) % 3 == 0 ? 0.001 : -0.001;
        ResultPairsLong[2 * k] = 0;
    }
    double a1 = 0, a2 = 7, s1 = 0, s2 = 0;
    SeptumCrossing(a1, a2, s1, s2, 0.055, 27, 27);
    ExpectClose(a1, 0.55, 1e-12, 0, "angle interpolated at the septum");  // rounding
    ExpectClose(s1, 0.01, 1e-12, 0, "step per three turns");              // rounding
    EXPECT_EQ(s2, -8888.0);
    EXPECT_EQ(a2, 7.0) << "left as it was";
    // Reaching it only on the last group: no step, still an angle.
    SeptumCrossing(a1, a2, s1, s2, 0.085, 27, 27);
    EXPECT_EQ(s1, -9999.0);
    ExpectClose(a1, 0.85, 1e-12, 0, "angle before the last arm point");  // rounding
}

}  // namespace
}  // namespace latticor::testing
