// Closing off-axis and distorted orbits as the ring window does: thin units inserted, off-momentum matrices,
// a first track from the guess, then the line searches; the closed orbit against the dispersion and the
// linear closed orbit of the kicks, an orbit closed on entry, and the cap on a line search.
#include <cmath>
#include <string>
#include <vector>

#include "OrbitFixtures.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitUnits.h"
#include "core/FileTestSupport.h"
#include "core/Reset.h"

namespace latticor::testing {
namespace {

class OrbitClosureTest : public FileTest {
protected:
    // The steps of the orbit commands up to the closing dialog, for a particle of deviation dp.
    void PrepareOrbit(bool distorted, double dp) {
        int status = 0;
        InsertOrbitUnits(status, distorted);
        ASSERT_EQ(status, OrbitUnitsInserted);
        DistortedOrbitOn = distorted;
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        SaveNominalStrengths(status);
        ASSERT_EQ(status, OffMomentumDone);
        OffMomentumMatrices(status, 1, dp);
        ASSERT_EQ(status, OffMomentumDone);
        OrbitLong[1] = 0;
        OrbitLong[2] = dp;
    }
    static void TrackOnce() { TrackClosureTurn(); }
    // The closed orbit of the kicks by the linear sum: x and z at 1..N+1.
    static void LinearOrbit(std::vector<double>& linX, std::vector<double>& linZ) {
        int status = 0;
        ClosedOrbitFromKicks(status);
        EXPECT_EQ(status, OrbitDone);
        linX.assign(UnitCount + 2, 0.0);
        linZ.assign(UnitCount + 2, 0.0);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            linX[i] = OrbitX[2 * i - 1];
            linZ[i] = OrbitZ[2 * i - 1];
        }
    }
    // Closes the off-axis orbit in both planes and holds it to the linear orbit: what the closure tolerance
    // leaves is carried exactly by Residuals; the rest is rounding of a linear lattice.
    static void ExpectClosesOnTheLinearOrbit(const std::vector<double>& linX, const std::vector<double>& linZ) {
        bool cx = false, cz = false;
        CloseOffAxisOrbit(cx, cz);
        EXPECT_TRUE(cx);
        EXPECT_TRUE(cz);
        const std::vector<V2> rx = Residuals(true), rz = Residuals(false);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            ExpectClose(OrbitX[2 * i - 1], linX[i] + rx[i][0], 1e-9, 1e-15, "x at " + std::to_string(i) + ": linear");
            ExpectClose(OrbitZ[2 * i - 1], linZ[i] + rz[i][0], 1e-9, 1e-15, "z at " + std::to_string(i) + ": linear");
        }
    }
    // The start minus the exact closed orbit of the tracked map, (M - I)^-1 (exit - start), for the plane, and
    // that difference carried to every position: what the closure tolerance leaves of the orbit's error.
    static std::vector<V2> Residuals(bool horizontal) {
        const int N = UnitCount;
        const PosPairTable& t = horizontal ? OrbitX : OrbitZ;
        const V2 e = {t[2 * N + 1] - t[1], t[2 * N + 2] - t[2]};
        const V2 f = FixedPoint(OneTurn(1, horizontal), e);
        V2 d = {-f[0], -f[1]};
        std::vector<V2> r(N + 2);
        for (int i = 1; i <= N + 1; ++i) {
            r[i] = d;
            if (i <= N) d = Apply(Block(i, horizontal), d);
        }
        return r;
    }
};

TEST_F(OrbitClosureTest, OffMomentumOrbitClosesOnTheDispersion) {
    BuildThinQuadRing(6);
    const double dp = 1e-3;
    PrepareOrbit(false, dp);
    OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;  // zero first guess
    TrackOnce();
    bool cx = false, cz = false;
    CloseOffAxisOrbit(cx, cz);
    EXPECT_TRUE(cx);
    EXPECT_TRUE(cz);
    EXPECT_TRUE(OrbitClosedX());
    EXPECT_LT(ClosureMeasure(1, 1), ClosureTolerance);
    // The orbit is D dp/p up to the error that the closure tolerance leaves (some 4e-5 m here, carried by the
    // one-turn map) and the chromatic change of the dispersion, of order dp^2 D (D below 3 m here).
    const std::vector<V2> r = Residuals(true);
    EXPECT_LT(std::fabs(r[1][0]), 1e-4);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        ExpectClose(OrbitX[2 * i - 1], DispX[i] * dp + r[i][0], 0, 5e-6, "x = D dp/p at " + std::to_string(i));
        ExpectClose(OrbitX[2 * i], DispPrimeX[i] * dp + r[i][1], 0, 1e-6, "x' = D' dp/p at " + std::to_string(i));
        EXPECT_EQ(OrbitZ[2 * i - 1], 0.0) << "no vertical dispersion";
    }

    // Closed on entry: no tracking run (an interior pair keeps a value no track would give), pair 1 unchanged.
    const double x1 = OrbitX[1], x1p = OrbitX[2];
    OrbitX[9] = 123.0;
    CloseOffAxisOrbit(cx, cz);
    EXPECT_TRUE(cx);
    EXPECT_TRUE(cz);
    EXPECT_EQ(OrbitX[9], 123.0);
    EXPECT_EQ(OrbitX[1], x1);
    EXPECT_EQ(OrbitX[2], x1p);
}

TEST_F(OrbitClosureTest, DistortedOrbitClosesOnTheLinearOrbitOfTheKicks) {
    BuildThinQuadRing(6);
    // Equal kicks at mirror points of the ring about position 1, so that the orbit has no slope there and the
    // searches start from the right slopes: at the entrances of units 4 and N + 2 - 4 (both drifts).
    const int N0 = UnitCount, k1 = 4, k2 = N0 + 2 - 4;
    KickMemory[2 * k1 - 1] = KickMemory[2 * k2 - 1] = 2e-4;
    KickMemory[2 * k1] = KickMemory[2 * k2] = -1e-4;
    PrepareOrbit(true, 0);
    std::vector<double> linX, linZ;
    LinearOrbit(linX, linZ);
    OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
    TrackOnce();
    ExpectClosesOnTheLinearOrbit(linX, linZ);
}

TEST_F(OrbitClosureTest, KickAtTheLatticeExitAloneClosesOnItsLinearOrbit) {
    BuildThinQuadRing(6);
    // A single kick pair at the lattice exit N + 1: the first track from zero leaves no position error on either
    // plane, the slope error only.
    const int at = UnitCount + 1;
    KickMemory[2 * at - 1] = 2e-4;
    KickMemory[2 * at] = -1e-4;
    PrepareOrbit(true, 0);
    std::vector<double> linX, linZ;
    LinearOrbit(linX, linZ);
    ASSERT_GT(std::fabs(linX[1]), 1e-5) << "an orbit to find";
    OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
    TrackOnce();
    ASSERT_EQ(OrbitX[2 * UnitCount + 1], 0.0) << "no position error to step from";
    ASSERT_EQ(OrbitZ[2 * UnitCount + 1], 0.0);
    ExpectClosesOnTheLinearOrbit(linX, linZ);
}

TEST_F(OrbitClosureTest, KickAtTheFirstPositionClosesOnTheLinearOrbit) {
    // A kick pair at position 1 acts on the start of every tracked turn: alone, and among kicks elsewhere. The
    // kicks go in after the thin units, so that position 1 holds them (the insertion would move them on).
    struct Case {
        const char* name;
        std::vector<int> at;
    };
    for (const Case& c : {Case{"alone", {1}}, Case{"among others", {1, 4, 20}}}) {
        SCOPED_TRACE(c.name);
        ResetLatticeData(0, false);
        BuildThinQuadRing(6);
        PrepareOrbit(true, 0);
        for (std::size_t j = 0; j < c.at.size(); ++j) {
            KickMemory[2 * c.at[j] - 1] = 2e-4 / double(j + 1);
            KickMemory[2 * c.at[j]] = -1e-4 * double(j + 1);
        }
        std::vector<double> linX, linZ;
        LinearOrbit(linX, linZ);
        ASSERT_GT(std::fabs(linX[1]), 1e-5) << "an orbit to find";
        OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
        TrackOnce();
        ExpectClosesOnTheLinearOrbit(linX, linZ);
    }
}

TEST_F(OrbitClosureTest, LineSearchStopsAtItsCap) {
    // A ring of a drift and a very weak thin lens (tune near an integer) with a tiny kick: the closed orbit lies
    // tens of thousands of first steps away from the start.
    SetNamedBeam(1, 1.0);
    AddUnit("D", "DRIFT", 1.0);
    ThinQuadKL[AddUnit("Q", "THINQ", 0)] = 1e-3;
    AddUnit("D", "DRIFT", 1.0);
    ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
    DistortedOrbitOn = true;
    KickMemory[3] = 2e-5;  // at the lens
    TrackOnce();
    const double firstStep = (OrbitX[7] - OrbitX[1]) / 3;
    bool cx = true, cz = false;
    CloseOffAxisOrbit(cx, cz);
    EXPECT_FALSE(cx) << "a capped search is reported through the plane's flag";
    EXPECT_TRUE(cz);
    // Four passes of at most MaxClosureSearchSteps + 1 steps of a third, a ninth, ... of the first step.
    EXPECT_LT(std::fabs(OrbitX[1]), (MaxClosureSearchSteps + 2) * std::fabs(firstStep) * 1.5);
    EXPECT_GT(std::fabs(OrbitX[1]), 0.5 * MaxClosureSearchSteps * std::fabs(firstStep));
}

}  // namespace
}  // namespace latticor::testing
