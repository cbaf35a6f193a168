// Closing off-axis and distorted orbits as the ring window does: thin units inserted, off-momentum matrices,
// a first track from the guess, then the line searches; the closed orbit against the dispersion and the
// closed orbit of the kicks (the turn's fixed point near their linear orbit), an orbit closed on entry, and an
// orbit beyond the reach of capped searches.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "OrbitFixtures.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitUnits.h"
#include "beam/Tracker.h"
#include "core/Subdivision.h"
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
    void LinearOrbit(std::vector<double>& linX, std::vector<double>& linZ) {
        int status = 0;
        ClosedOrbitFromKicks(status);
        EXPECT_EQ(status, OrbitDone);
        linSlopeX_ = OrbitX[2];
        linSlopeZ_ = OrbitZ[2];
        linX.assign(UnitCount + 2, 0.0);
        linZ.assign(UnitCount + 2, 0.0);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            linX[i] = OrbitX[2 * i - 1];
            linZ[i] = OrbitZ[2 * i - 1];
        }
    }
    // The closed orbit of the turn the closure tracks, the magnets passed as tracked particles pass them: Newton's
    // iteration on the four start coordinates from the linear orbit, the turn's Jacobian by central differences;
    // x and z at 1..N+1. It lies within 1e-2 of the linear orbit's size from it, the second order of the bends on
    // an orbit of millimetres (3e-3 here).
    void TurnOrbit(const std::vector<double>& linX, const std::vector<double>& linZ, std::vector<double>& x,
                   std::vector<double>& z) const {
        const int N = UnitCount;
        double* const c[4] = {&OrbitX[1], &OrbitX[2], &OrbitZ[1], &OrbitZ[2]};
        const auto error = [&](std::array<double, 4>& e) {
            TrackClosureTurn();
            e = {OrbitX[2 * N + 1] - OrbitX[1], OrbitX[2 * N + 2] - OrbitX[2], OrbitZ[2 * N + 1] - OrbitZ[1],
                 OrbitZ[2 * N + 2] - OrbitZ[2]};
        };
        std::array<double, 4> start = {linX[1], linSlopeX_, linZ[1], linSlopeZ_}, e{};
        for (int iteration = 0; iteration < 8; ++iteration) {
            for (int k = 0; k < 4; ++k) *c[k] = start[k];
            error(e);
            double J[4][5];
            for (int k = 0; k < 4; ++k) {
                const double h = 1e-8;
                std::array<double, 4> up{}, down{};
                for (int m = 0; m < 4; ++m) *c[m] = start[m];
                *c[k] += h;
                error(up);
                *c[k] -= 2 * h;
                error(down);
                for (int r = 0; r < 4; ++r) J[r][k] = (up[r] - down[r]) / (2 * h);
            }
            for (int r = 0; r < 4; ++r) J[r][4] = -e[r];
            for (int k = 0; k < 4; ++k) {
                int p = k;
                for (int r = k + 1; r < 4; ++r)
                    if (std::fabs(J[r][k]) > std::fabs(J[p][k])) p = r;
                for (int m = 0; m < 5; ++m) std::swap(J[k][m], J[p][m]);
                for (int r = k + 1; r < 4; ++r) {
                    const double f = J[r][k] / J[k][k];
                    for (int m = k; m < 5; ++m) J[r][m] -= f * J[k][m];
                }
            }
            double d[4];
            for (int k = 3; k >= 0; --k) {
                d[k] = J[k][4];
                for (int m = k + 1; m < 4; ++m) d[k] -= J[k][m] * d[m];
                d[k] /= J[k][k];
            }
            for (int k = 0; k < 4; ++k) start[k] += d[k];
        }
        for (int k = 0; k < 4; ++k) *c[k] = start[k];
        error(e);
        for (double v : e) EXPECT_LT(std::fabs(v), 1e-15) << "the turn's orbit closes";
        x.assign(N + 2, 0.0);
        z.assign(N + 2, 0.0);
        double size = 0;
        for (int i = 1; i <= N + 1; ++i) size = std::max({size, std::fabs(linX[i]), std::fabs(linZ[i])});
        for (int i = 1; i <= N + 1; ++i) {
            x[i] = OrbitX[2 * i - 1];
            z[i] = OrbitZ[2 * i - 1];
            ExpectClose(x[i], linX[i], 0, 1e-2 * size, "x at " + std::to_string(i) + ": the second order");
            ExpectClose(z[i], linZ[i], 0, 1e-2 * size, "z at " + std::to_string(i) + ": the second order");
        }
    }
    // Closes the off-axis orbit in both planes from a zero start and holds it to the closed orbit of the turn:
    // what the closure tolerance leaves is carried by Residuals to first order, the rest is rounding.
    void ExpectClosesOnTheOrbit(const std::vector<double>& linX, const std::vector<double>& linZ) {
        std::vector<double> x, z;
        TurnOrbit(linX, linZ, x, z);
        OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
        TrackOnce();
        bool cx = false, cz = false;
        CloseOffAxisOrbit(cx, cz);
        EXPECT_TRUE(cx);
        EXPECT_TRUE(cz);
        const std::vector<V2> rx = Residuals(true), rz = Residuals(false);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            ExpectClose(OrbitX[2 * i - 1], x[i] + rx[i][0], 1e-9, 1e-15, "x at " + std::to_string(i) + ": the orbit");
            ExpectClose(OrbitZ[2 * i - 1], z[i] + rz[i][0], 1e-9, 1e-15, "z at " + std::to_string(i) + ": the orbit");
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
    double linSlopeX_ = 0, linSlopeZ_ = 0;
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

TEST_F(OrbitClosureTest, DistortedOrbitClosesOnTheOrbitOfTheKicks) {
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
    ExpectClosesOnTheOrbit(linX, linZ);
}

TEST_F(OrbitClosureTest, KickAtTheLatticeExitAloneClosesOnItsOrbit) {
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
    ExpectClosesOnTheOrbit(linX, linZ);
}

TEST_F(OrbitClosureTest, KickAtTheFirstPositionClosesOnTheOrbit) {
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
        ExpectClosesOnTheOrbit(linX, linZ);
    }
}

// The orbit through the linear units with the dipole kicks and misalignments (and, with momentumKicks, the
// momentum kicks) from start pairs x, z of pair 1: x and z at the entrance of every position 1..N+1.
std::vector<V2> TrackedTrajectory(const V2& x, const V2& z, bool momentumKicks) {
    const int N = UnitCount;
    OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = z[0], OrbitZ[2] = z[1], OrbitLong[1] = OrbitLong[2] = 0;
    TrackElements(1, N + 1, false, false, true, true, true, momentumKicks, true);
    std::vector<V2> orbit(N + 2);
    for (int i = 1; i <= N + 1; ++i) orbit[i] = {OrbitX[2 * i - 1], OrbitZ[2 * i - 1]};
    // The kicks of position 1 act on the turn's start after pair 1 is read: the entrance values of the turn.
    orbit[N + 1] = {OrbitX[2 * N + 1], OrbitZ[2 * N + 1]};
    return orbit;
}

// The closed orbit of the tracked turn, whose map is affine and uncoupled here: its fixed point from the turn of
// the zero start and of unit starts per plane.
std::vector<V2> TrackedClosedOrbit() {
    const int N = UnitCount;
    auto exit = [&](const V2& x, const V2& z) {
        TrackedTrajectory(x, z, false);
        return std::array<V2, 2>{V2{OrbitX[2 * N + 1], OrbitX[2 * N + 2]}, V2{OrbitZ[2 * N + 1], OrbitZ[2 * N + 2]}};
    };
    const auto d = exit({0, 0}, {0, 0});
    const auto a = exit({1e-3, 0}, {1e-3, 0}), b = exit({0, 1e-3}, {0, 1e-3});
    V2 fixed[2];
    for (int k = 0; k < 2; ++k) {
        const M2 m = {(a[k][0] - d[k][0]) / 1e-3, (b[k][0] - d[k][0]) / 1e-3, (a[k][1] - d[k][1]) / 1e-3,
                      (b[k][1] - d[k][1]) / 1e-3};
        fixed[k] = FixedPoint(m, d[k]);
    }
    return TrackedTrajectory(fixed[0], fixed[1], false);
}

TEST_F(OrbitClosureTest, ACutLatticeKeepsTheOrbitsOfItsKicks) {
    // A FODO ring of 3 m bends with pole faces, dipole kicks at the entrance of a bend, a quadrupole and a drift
    // and at the lattice exit, a shifted and a tilted-in-angle unit, momentum kicks at two bends: the closed
    // orbit (by the linear sum and by the tracked turn) and a trajectory with the momentum kicks are the same at
    // every unit's entrance after the cut as before, where the pre-calculation cuts every unit to 0.3 m (the
    // bends into 10).
    BuildFodoRing(6);
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitName[i] == "B") UnitLength[i] = 3.0, EdgeAngle1[i] = EdgeAngle2[i] = 0.1;
    const int N0 = UnitCount;
    KickMemory[2 * 3 - 1] = 2e-4, KickMemory[2 * 3] = -1e-4;  // the first bend
    KickMemory[2 * 13 - 1] = -1e-4;                            // a quadrupole
    KickMemory[2 * 20] = 1.5e-4;                               // a drift
    KickMemory[2 * (N0 + 1) - 1] = 5e-5, KickMemory[2 * (N0 + 1)] = 5e-5;
    MisalignX[5] = 1e-3, MisalignZAngle[5] = 2e-4;             // a quadrupole
    MisalignXAngle[11] = 1e-4, MisalignZ[11] = -5e-4;          // a bend
    MomentumKickMemory[3] = 1e-3, MomentumKickMemory[23] = -5e-4;

    struct Orbits {
        std::vector<double> entrance;  // path length at the entrance of each position
        std::vector<V2> linear, tracked, trajectory;
    };
    auto orbits = [] {
        Orbits o;
        AnalyseRing();
        int status = 0;
        ClosedOrbitFromKicks(status);
        EXPECT_EQ(status, OrbitDone);
        o.entrance.assign(UnitCount + 2, 0.0);
        o.linear.assign(UnitCount + 2, V2{});
        for (int i = 1; i <= UnitCount + 1; ++i) {
            o.entrance[i] = i == 1 ? 0 : o.entrance[i - 1] + UnitLength[i - 1];
            o.linear[i] = {OrbitX[2 * i - 1], OrbitZ[2 * i - 1]};
        }
        o.tracked = TrackedClosedOrbit();
        o.trajectory = TrackedTrajectory({1e-3, -2e-4}, {-5e-4, 1e-4}, true);
        return o;
    };
    const Orbits uncut = orbits();
    int status = 0;
    SubdivideUnits(status, 1, true, 0.3, 2);
    ASSERT_EQ(status, 1);
    ASSERT_EQ(UnitCount, N0 + 12 * 9 + 36) << "12 bends into 10, 12 quadrupoles and 24 drifts into 2";
    const Orbits cut = orbits();
    EXPECT_GT(std::fabs(uncut.tracked[2][0] - uncut.linear[2][0]), 1e-6) << "the misalignments move the orbit";
    int j = 1;
    for (int i = 1; i <= N0 + 1; ++i) {
        while (j <= UnitCount && cut.entrance[j] < uncut.entrance[i] - 1e-9) ++j;
        ASSERT_NEAR(cut.entrance[j], uncut.entrance[i], 1e-9) << "a slice starts where unit " << i << " starts";
        for (int k = 0; k < 2; ++k) {
            const std::string at = std::string(k ? "z" : "x") + " at unit " + std::to_string(i);
            const char* why = "as before the cut: rounding of the slices' matrices leaves some 1e-15 m";
            ExpectClose(cut.linear[j][k], uncut.linear[i][k], 0, 1e-9, why + (" linear, " + at));
            ExpectClose(cut.tracked[j][k], uncut.tracked[i][k], 0, 1e-9, why + (" tracked, " + at));
            ExpectClose(cut.trajectory[j][k], uncut.trajectory[i][k], 0, 1e-9, why + (" trajectory, " + at));
        }
    }
}

TEST_F(OrbitClosureTest, NewtonJumpsCloseTheOrbitBeyondACappedSearch) {
    // A ring of a drift and a very weak thin lens (tune near an integer) with a tiny kick: the closed orbit lies
    // tens of thousands of first steps away from the start, beyond what the capped searches can reach.
    SetNamedBeam(1, 1.0);
    AddUnit("D", "DRIFT", 1.0);
    ThinQuadKL[AddUnit("Q", "THINQ", 0)] = 1e-3;
    AddUnit("D", "DRIFT", 1.0);
    ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
    DistortedOrbitOn = true;
    KickMemory[3] = 2e-5;  // at the lens
    TrackOnce();
    const double firstStep = (OrbitX[7] - OrbitX[1]) / 3;
    bool cx = false, cz = false;
    CloseOffAxisOrbit(cx, cz);
    // A capped search ended the closure there, the plane reported unclosed.
    EXPECT_TRUE(cx) << "the Newton jumps go on where a search was capped";
    EXPECT_TRUE(cz);
    // Four passes of at most MaxClosureSearchSteps + 1 steps of a third, a ninth, ... of the first step reach no
    // further than this.
    EXPECT_GT(std::fabs(OrbitX[1]), (MaxClosureSearchSteps + 2) * std::fabs(firstStep) * 1.5);
    // The start is the linear ring's closed orbit, 0.02 m: (M - I)^-1 of the closing error left, near singular
    // beside an integer, leaves 4e-14 m and rad.
    const std::vector<V2> r = Residuals(true);
    ExpectClose(r[1][0], 0, 0, 1e-12, "x from the closed orbit");
    ExpectClose(r[1][1], 0, 0, 1e-12, "x' from the closed orbit");
}

// A start beyond the tracking aperture loses the particle in the first unit; the tracker carries its position on to
// the lattice exit, where it met the start: the closing error was 0 and the orbit was reported closed.
TEST_F(OrbitClosureTest, AStartWhoseParticleIsLostIsNotClosed) {
    SetNamedBeam(1, 1.0);
    AddUnit("D", "DRIFT", 1.0);
    ThinQuadKL[AddUnit("Q", "THINQ", 0)] = 0.5;
    AddUnit("D", "DRIFT", 1.0);
    ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
    OrbitX[1] = TrackingAperture + 0.1;
    TrackOnce();
    ASSERT_EQ(OrbitX[7], OrbitX[1]) << "the lost particle's position carried to the exit";
    bool cx = true, cz = true;
    CloseOffAxisOrbit(cx, cz);
    EXPECT_FALSE(cx);
    EXPECT_FALSE(cz) << "no plane of a turn that lost its particle is closed";
}

}  // namespace
}  // namespace latticor::testing
