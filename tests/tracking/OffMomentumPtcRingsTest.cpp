// Turns tracked off momentum against PTC: the fixed points and tunes (eigentunes where solenoids or vertical
// bends couple the planes), the chromaticity by tracking against the ring window's, the largest lattice, and a
// symplectic turn off the mid-plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "OffMomentumRings.h"
#include "TrackedRoads.h"
#include "TrackingFixture.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/ParticleColumns.h"
#include "beam/UnitSteps.h"
#include "core/AuxSets.h"
#include "core/FileTestSupport.h"
#include "core/OrbitAxis.h"
#include "core/ParticleCatalogue.h"
#include "optics/Chromaticity.h"
#include "optics/OpticsTestSupport.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"
#include "tracking/DistribStep.h"
#include "tracking/MapTurn.h"
#include "tracking/NominalStrengths.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SingleParticle.h"

namespace latticor::testing {
namespace {

// Every unit acts on the particle of its own momentum: the bends' bodies and faces integrated for it, the
// quadrupoles and sextupoles at its rigidity, so that the tracked turn has PTC's off-momentum orbit and tunes.
TEST_F(OffMomentumTrackingTest, TrackedTurnsHavePtcsFixedPointsAndTunes) {
    for (const OffMomentumRing& ring : Rings()) {
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build(ring));
        for (const NamedRoad& road : Roads) {
            SCOPED_TRACE(road.name);
            std::vector<double> qx, qz;
            for (const PtcPoint& ptc : ring.ptc) {
                SCOPED_TRACE("dp/p " + std::to_string(ptc.dp));
                const FixedPoint f = FindFixedPoint(road.road, ptc.dp);
                qx.push_back(f.qx), qz.push_back(f.qz);
                ASSERT_TRUE(f.converged);
                // The integrations again: 3e-11 m at most to +-3e-3 (the quadrupoles' paraxial matrices had left
                // 2.1e-8 m); 8.5e-11 m at +-5e-3 on the first light source, where PTC's own ten steps leave 9.8e-11 m
                // (its orbit with 40 steps is 1.7e-11 m from the passage's).
                ExpectClose(f.x[0], ptc.x, 0, std::fabs(ptc.dp) > 3e-3 ? 1e-10 : 5e-11, "x");
                // x' = px / sqrt((1 + dp/p)^2 - px^2); 5.6e-13 rad at most is left.
                const double P = 1 + ptc.dp;
                ExpectClose(f.x[1], ptc.px / std::sqrt(P * P - ptc.px * ptc.px), 0, 3e-12, "x'");
                EXPECT_EQ(f.x[2], 0.0);
                EXPECT_EQ(f.x[3], 0.0);
                ExpectClose(f.qx, ptc.qx, 0, ring.tuneTolerance, ring.why);
                ExpectClose(f.qz, ptc.qz, 0, ring.tuneTolerance, ring.why);
            }
            // The second-order chromaticity from the even parts of the tunes at dp/p +-1e-3 and +-3e-3.
            const auto second = [&](double m3, double m1, double p1, double p3) {
                const double d1 = ring.ptc[2].dp, d3 = ring.ptc[3].dp;
                return ((m3 + p3) - (m1 + p1)) / (2 * (d3 * d3 - d1 * d1));
            };
            const std::vector<PtcPoint>& t = ring.ptc;
            // The tunes' 4e-8 over the 8e-6 of (dp/p)^2 leave some 1e-2.
            ExpectClose(second(qx[0], qx[1], qx[2], qx[3]), second(t[0].qx, t[1].qx, t[2].qx, t[3].qx), 1e-2, 0.02,
                        "second-order chromaticity x");
            ExpectClose(second(qz[0], qz[1], qz[2], qz[3]), second(t[0].qz, t[1].qz, t[2].qz, t[3].qz), 1e-2, 0.02,
                        "second-order chromaticity z");
        }
    }
}

// The chromaticity a user measures by tracking, from the tunes of the tracked turns at dp/p = +-1e-5, is the
// one the ring window gives by either of its formulas.
TEST_F(OffMomentumTrackingTest, ChromaticityByTrackingIsTheRingWindows) {
    for (const OffMomentumRing& ring : Rings()) {
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build(ring));
        for (const NamedRoad& road : Roads) {
            SCOPED_TRACE(road.name);
            ExpectChromaticityByTrackingIsTheRingWindows(road.road);
        }
    }
}

// The largest lattice, a ring of 5001 units of sector bends, sextupoles and quadrupoles, tracked off momentum: the
// map turn finds room for its reduced lattice, in which every magnet keeps a row of its own, and
// moves the particles as the distribution's element steps do.
TEST_F(OffMomentumTrackingTest, LargestLatticeTracksOffMomentumByMapTurnAndDistribution) {
    const double pi = std::acos(-1.0);
    const int cells = 416;  // 12 units each; nine drifts of no length make up the 5001
    const CellElement qf{"QUADR", 0.3, 0.95}, qd{"QUADR", 0.3, -0.9}, sf{"SEXTU", 0.2, 0, 1.1},
        sd{"SEXTU", 0.2, 0, -1.7}, b{"SBEND", 2.2, 0, 0, pi / cells}, d{"DRIFT", 0.35};
    OffMomentumRing ring{"5001 units", {qf, d, sf, d, b, d, qd, d, sd, d, b, d}, cells, {}, 0, ""};
    for (int k = 0; k < 9; ++k) ring.cell.push_back({"DRIFT", 0});
    ring.cells = 1;
    std::vector<CellElement> cell = ring.cell;
    ring.cell.clear();
    for (int c = 0; c < cells; ++c) ring.cell.insert(ring.cell.end(), cell.begin(), cell.begin() + 12);
    ring.cell.insert(ring.cell.end(), cell.begin() + 12, cell.end());
    ASSERT_NO_FATAL_FAILURE(Build(ring));
    ASSERT_EQ(UnitCount, MaxUnits);
    for (double dp : {-3e-3, 3e-3}) {
        SCOPED_TRACE("dp/p " + std::to_string(dp));
        const double x0 = DispX[1] * dp, xp0 = DispPrimeX[1] * dp;
        const Points in = {{x0, xp0, 0, 0}, {x0 + 1e-4, xp0, 2e-4, 0}, {x0, xp0 - 1e-5, -1e-4, 2e-5}};
        const Points byMap = MapRoad(dp, in);
        // Off momentum each of the 832 quadrupoles, 832 bends and 832 sextupoles keeps its row, with a stretch
        // before each but the first (the map unit); the last stretch makes one more.
        EXPECT_EQ(ExtraRowsCount, 12 * cells);
        const Points bySteps = ColumnsRoad(dp, in);
        const Points byBaseline = BaselineColumnsRoad(dp, in);
        for (std::size_t j = 0; j < in.size(); ++j)
            for (int c = 0; c < 4; ++c) {
                const std::size_t k = static_cast<std::size_t>(c);
                const std::string what = "particle " + std::to_string(j + 1) + ", coordinate " + std::to_string(c + 1);
                // The map turn multiplies the linear stretches out before the turn: they part in rounding only
                // (1e-17 m is seen).
                ExpectClose(byMap[j][k], bySteps[j][k], 0, 1e-15, what);
                // The vector path fuses the matrices' multiply-adds, the SSE2 baseline does not (4e-18 m is seen).
                ExpectClose(byBaseline[j][k], bySteps[j][k], 0, 1e-16, what + ", SSE2");
            }
    }
}

// A particle off momentum and off the mid-plane once round the light sources, whose rectangular bends have
// turned faces: the turn's map in canonical coordinates (its Jacobian by central differences) is symplectic. The
// faces' fringe kicks taken at the momenta before them and without the turn of pu that keeps the momentum along
// the face left 1.3e-4 (2e-5 on the second ring) at z = 2 mm.
TEST_F(OffMomentumTrackingTest, ATurnOffTheMidPlaneThroughTurnedFacesIsSymplectic) {
    const auto canonical = [](Point q) {
        const double n = std::sqrt(1 + q[1] * q[1] + q[3] * q[3]);
        return Point{q[0], q[1] / n, q[2], q[3] / n};
    };
    const auto slopes = [](Point q) {
        const double n = std::sqrt(1 - q[1] * q[1] - q[3] * q[3]);
        return Point{q[0], q[1] / n, q[2], q[3] / n};
    };
    for (const OffMomentumRing& ring : Rings()) {
        if (std::string_view(ring.why) != RectangularBends) continue;
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build(ring));
        const double dp = 2e-3;
        const FixedPoint f = FindFixedPoint(ColumnsRoad, dp);
        ASSERT_TRUE(f.converged);
        for (double z : {2e-3, 6e-3}) {
            const Point at = canonical({f.x[0], f.x[1], z, 1e-4});
            TMatrix6 M = TMatrix6::Identity();
            const double d = 1e-7;
            for (std::size_t k = 0; k < 4; ++k) {
                Point a = at, b = at;
                a[k] += d, b[k] -= d;
                const Point A = canonical(ColumnsRoad(dp, {slopes(a)})[0]);
                const Point B = canonical(ColumnsRoad(dp, {slopes(b)})[0]);
                for (std::size_t r = 0; r < 4; ++r)
                    M(static_cast<int>(r) + 1, static_cast<int>(k) + 1) = (A[r] - B[r]) / (2 * d);
            }
            // 2e-10 at most is left, of the differences.
            EXPECT_LT(SymplecticError(M, 4), 1e-9) << "z " << z;
        }
    }
}

// Solenoids off momentum cross by their exact passage for the particle's momentum on every road: the tracked
// turn of a ring coupled by solenoids has PTC's off-momentum fixed point, in both planes, and eigentunes. What is
// left is the integrations' of the other magnets (the second ring's sextupoles, near an integer tune, 2.5e-10 m at
// dp/p 5e-3). (The solenoids' first-order matrices had left 4.2e-8 m and 2.9e-5 of an eigentune at dp/p 5e-3, 8.9e-9
// m and 8.5e-6 at 3e-3, 3.3e-10 m and 8.1e-7 at 1e-3.)
TEST_F(OffMomentumTrackingTest, TurnsThroughSolenoidsHavePtcsFixedPointsAndEigentunes) {
    for (const SolenoidRing& ring : SolenoidRings()) {
        SCOPED_TRACE(ring.name);
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        ASSERT_TRUE(BuildSolenoidRing(ring));
        for (const NamedRoad& road : Roads) {
            SCOPED_TRACE(road.name);
            for (const PtcCoupledPoint& ptc : ring.ptc) {
                SCOPED_TRACE("dp/p " + std::to_string(ptc.dp));
                // The integrations of PTC and of the other magnets' passages: 3.5e-11 m (2.5e-10 m on the second
                // ring at dp/p 5e-3), 2.9e-11 rad and 5.8e-9 of an eigentune at most are seen.
                const double orbit = std::fabs(ptc.dp) > 3e-3 ? ring.orbitTolerance5 : ring.orbitTolerance;
                ExpectPtcCoupledFixedPoint(road.road, ptc, orbit, ring.tuneTolerance);
            }
        }
    }
}

// Vertical bends with a sextupole strength cross off momentum by their exact passage on every road, the
// sextupole a skew one of their curved frame: the tracked turn has PTC's coupled fixed point, in both planes,
// and eigentunes, the horizontal orbit that the sextupole drives from the vertical one included. (Their
// first-order matrices and thick kicks had left 2.5e-5 m, 7e-6 m of the horizontal orbit and 5.2e-3 of an
// eigentune at dp/p +-3e-3, 2.6e-6 m and 1.7e-3 at +-1e-3.)
TEST_F(OffMomentumTrackingTest, TurnsThroughVerticalBendsWithASextupoleStrengthHavePtcsFixedPointsAndEigentunes) {
    for (const VerticalBendRing& ring : VerticalBendRings()) {
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build({ring.name, ring.line, 1, {}, 0, ""}));
        for (const NamedRoad& road : Roads) {
            SCOPED_TRACE(road.name);
            for (const PtcCoupledPoint& ptc : ring.ptc) {
                SCOPED_TRACE("dp/p " + std::to_string(ptc.dp));
                const bool far = std::fabs(ptc.dp) > 1e-3;
                ExpectPtcCoupledFixedPoint(road.road, ptc, far ? ring.orbit3 : ring.orbit1,
                                           far ? ring.tune3 : ring.tune1);
            }
        }
    }
}

// The chromaticity a user measures by tracking a ring of vertical bends with a sextupole strength, from the
// eigentunes of the tracked turns at dp/p = +-1e-5, is the one the ring window gives by either of its formulas
// (their sextupole strength, a skew sextupole of the bends' frame, changes no tune to first order). The eigentunes
// are folded into [0, 1/2], which turns the derivative of a fractional tune above 1/2. (Their first-order
// matrices and thick kicks had given -1.99 and -1.41 on the first ring for the window's -0.297 and -1.321.)
TEST_F(OffMomentumTrackingTest, ChromaticityByTrackingOfVerticalBendRingsIsTheRingWindows) {
    for (const VerticalBendRing& ring : VerticalBendRings()) {
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build({ring.name, ring.line, 1, {}, 0, ""}));
        const auto folded = [](double q) { return q - std::floor(q) > 0.5 ? -1.0 : 1.0; };
        for (void (*formula)() : {RingChromaticity, RingChromaticity2}) {
            formula();
            const double cx = folded(TuneX) * ChromX, cz = folded(TuneZ) * ChromZ;
            for (const NamedRoad& road : Roads) {
                SCOPED_TRACE(road.name);
                const double dp = 1e-5;
                const CoupledFixedPoint p = FindCoupledFixedPoint(road.road, dp),
                                        m = FindCoupledFixedPoint(road.road, -dp);
                // Tunes of differenced Jacobians carry some 1e-10, 5e-6 of a quotient over 2e-5.
                ExpectClose((p.q[0] - m.q[0]) / (2 * dp), cx, 1e-5, 1e-5, "dQ1/(dp/p), the horizontal mode");
                ExpectClose((p.q[1] - m.q[1]) / (2 * dp), cz, 1e-5, 1e-5, "dQ2/(dp/p), the vertical mode");
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
