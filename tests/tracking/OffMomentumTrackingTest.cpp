// Particles tracked off momentum (dp/p to +-5e-3) on rings of sector bends with sextupoles, of combined-function
// sector bends, of rectangular bends with a gradient, with solenoids and of vertical bends with a sextupole
// strength: the fixed point and the tunes (the eigentunes of a coupled turn) of the tracked turn by the
// single-particle, distribution and map roads against PTC, the chromaticity they measure against the ring
// window's, and the turn's symplectic map off the mid-plane; a ring with helical quadrupoles alike on every road, and
// a helical quadrupole at the map unit, electrostatic or magnetic, on every road as its passage in one piece; on
// rings of electrostatic units, the fixed point against the field's circular orbit and the matrices' dispersion,
// and electrostatic dipoles alike on every road as the bends of their frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "TrackedRoads.h"
#include "TrackingFixture.h"
#include "optics/OpticsTestSupport.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/UnitSteps.h"
#include "beam/ParticleColumns.h"
#include "core/AuxSets.h"
#include "core/FileTestSupport.h"
#include "core/OrbitAxis.h"
#include "core/ParticleCatalogue.h"
#include "optics/Chromaticity.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"
#include "tracking/DistribStep.h"
#include "tracking/MapTurn.h"
#include "tracking/NominalStrengths.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SingleParticle.h"

namespace latticor::testing {
namespace {

// One element of a cell in MAD-X's terms: k1 [m-2], k2 [m-3], angle [rad], pole faces e1, e2 [rad], a solenoid's
// ks [m-1], a bend's skew sextupole k2s [m-3] and its TILT [rad].
struct CellElement {
    const char* type;  // DRIFT, QUADR, SEXTU, SBEND, SOLEN
    double L, k1 = 0, k2 = 0, angle = 0, e1 = 0, e2 = 0, ks = 0, k2s = 0, tilt = 0;
};

// PTC's closed orbit at the ring's start (x [m], px in units of the reference momentum) and its fractional tunes
// at dp/p.
struct PtcPoint {
    double dp, x, px, qx, qz;
};

// A ring of `cells` cells with PTC's numbers and how near the tracked tunes come to them.
struct OffMomentumRing {
    const char* name;
    std::vector<CellElement> cell;
    int cells;
    std::vector<PtcPoint> ptc;
    double tuneTolerance;
    const char* why;
};

// Why the tunes part from PTC's: the integrations' steps and the fixed point's differenced Jacobian, 2.9e-9 at
// most on the rings of sector bends; on the light sources the rectangular gradient bends add up to 4.2e-8. (The
// quadrupoles had been crossed by their paraxial matrices, which left out the kinematic terms of the orbit's
// slopes: 9e-6 to 2.1e-5 at dp/p 3e-3, as (dp/p)^2.)
constexpr char Integration[] = "the integrations of PTC and of the passage";
constexpr char RectangularBends[] = "the integrations of PTC and of the passage through rectangular gradient bends";

// The rings of tests/data/madx/track_*.madx, 3 GeV total energy protons, each with PTC's numbers as that file
// prints them (ptc_twiss, icase=5, no=2, deltap, closed_orbit on the exact model with time=false, so that deltap
// is dp/p). The second ring of each kind is held as a check.
std::vector<OffMomentumRing> Rings() {
    const double pi = std::acos(-1.0);
    std::vector<OffMomentumRing> r;
    {
        const CellElement qf{"QUADR", 0.3, 0.95}, qd{"QUADR", 0.3, -0.9}, sf{"SEXTU", 0.2, 0, 1.1},
            sd{"SEXTU", 0.2, 0, -1.7}, b{"SBEND", 2.2, 0, 0, 2 * pi / 24}, d{"DRIFT", 0.35};
        r.push_back({"track_fodo_sext1", {qf, d, sf, d, b, d, qd, d, sd, d, b, d}, 12,
                     {{-3e-3, -9.1492328323e-03, -1.3467654137e-03, 0.5409146581, 0.8944379170},
                      {-1e-3, -3.0465752487e-03, -4.4934371673e-04, 0.5435989602, 0.8994984168},
                      {1e-3, 3.0433968818e-03, 4.4976156953e-04, 0.5463091928, 0.9045468992},
                      {3e-3, 9.1206288100e-03, 1.3505262088e-03, 0.5490446665, 0.9095830623},
                      {-5e-3, -1.5264517669e-02, -2.2424789656e-03, 0.5382569869, 0.8893657131},
                      {5e-3, 1.5185069162e-02, 2.2529262844e-03, 0.5518047028, 0.9146066159}},
                     1e-8, Integration});
    }
    {
        const CellElement qf{"QUADR", 0.5, 0.623}, qd{"QUADR", 0.5, -0.6028}, sf{"SEXTU", 0.25, 0, 0.9},
            sd{"SEXTU", 0.25, 0, -1.4}, b{"SBEND", 3.0, 0, 0, 2 * pi / 32}, d1{"DRIFT", 0.4}, d2{"DRIFT", 0.3};
        r.push_back({"track_fodo_sext2", {qf, d1, sf, d2, b, d2, qd, d1, sd, d2, b, d2}, 16,
                     {{-3e-3, -6.4075741800e-03, -1.0453581063e-03, 0.3176546316, 0.8397918866},
                      {-1e-3, -2.1346585071e-03, -3.4867172336e-04, 0.3191543962, 0.8402374417},
                      {1e-3, 2.1334550490e-03, 3.4888979980e-04, 0.3206733474, 0.8407022765},
                      {3e-3, 6.3967433288e-03, 1.0473208099e-03, 0.3222111189, 0.8411860163},
                      {-5e-3, -1.0685268081e-02, -1.7411636538e-03, 0.3161744252, 0.8393659914},
                      {5e-3, 1.0655183890e-02, 1.7466156954e-03, 0.3237673489, 0.8416882921}},
                     1e-8, Integration});
    }
    {
        const CellElement qf{"QUADR", 0.25, 2.1757}, qd{"QUADR", 0.25, -1.5934},
            b{"SBEND", 1.8, -0.05, 0, 2 * pi / 20}, d{"DRIFT", 0.4};
        r.push_back({"track_cf_bends1", {qf, d, b, d, qd, d, b, d}, 10,
                     {{-3e-3, -6.2991895213e-03, -1.7328839974e-03, 0.6572405929, 0.3058749915},
                      {-1e-3, -2.1019525421e-03, -5.7822608124e-04, 0.6523971568, 0.3019925698},
                      {1e-3, 2.1041726536e-03, 5.7882348218e-04, 0.6475885202, 0.2981355611},
                      {3e-3, 6.3191705840e-03, 1.7382606215e-03, 0.6428142970, 0.2943037560},
                      {-5e-3, -1.0487522648e-02, -2.8851461537e-03, 0.6621192208, 0.3097830380},
                      {5e-3, 1.0543025921e-02, 2.9000813066e-03, 0.6380741073, 0.2904969475}},
                     1e-8, Integration});
    }
    {
        const CellElement qf{"QUADR", 0.3, 4.1579}, qd{"QUADR", 0.3, -3.3072},
            b{"SBEND", 2.4, -0.05, 0, 2 * pi / 14}, d1{"DRIFT", 0.2}, d2{"DRIFT", 0.5};
        r.push_back({"track_cf_bends2", {qf, d1, qd, d2, b, d2}, 14,
                     {{-3e-3, -2.4139486960e-03, -9.7181175246e-04, 0.3558536231, 0.5307733896},
                      {-1e-3, -8.0551528369e-04, -3.2407041913e-04, 0.3453156406, 0.5235880629},
                      {1e-3, 8.0637927605e-04, 3.2420335958e-04, 0.3348677375, 0.5164400019},
                      {3e-3, 2.4217246445e-03, 9.7300821999e-04, 0.3245085429, 0.5093289004},
                      {-5e-3, -4.0189105760e-03, -1.6190192672e-03, 0.3664830897, 0.5379962917},
                      {5e-3, 4.0405105291e-03, 1.6223428078e-03, 0.3142367186, 0.5022544560}},
                     1e-8, Integration});
    }
    {
        const double a = 2 * pi / 24;
        const CellElement b{"SBEND", 1.4, -0.4, 0, a, a / 2, a / 2}, qf1{"QUADR", 0.35, 1.2},
            qd1{"QUADR", 0.25, -0.4364}, qf2{"QUADR", 0.3, 1.0874}, sd{"SEXTU", 0.15, 0, -11.5},
            sf{"SEXTU", 0.15, 0, 18.66}, dl{"DRIFT", 1.8}, d2{"DRIFT", 0.2}, d3{"DRIFT", 0.35}, d15{"DRIFT", 0.15};
        r.push_back({"track_light_source1",
                     {dl, qd1, d2, qf1, d3, b, d2, sd, d15, qf2, d15, sf, d15, qf2, d15, sd, d2, b, d3, qf1, d2, qd1,
                      dl},
                     12,
                     {{-3e-3, -3.4457418906e-03, 0, 0.2771947732, 0.1676245414},
                      {-1e-3, -1.1473300493e-03, 0, 0.2816643442, 0.1677972662},
                      {1e-3, 1.1460189788e-03, 0, 0.2866163842, 0.1680812952},
                      {3e-3, 3.4339446714e-03, 0, 0.2920520965, 0.1684734354},
                      {-5e-3, -5.7488498021e-03, 0, 0.2732064882, 0.1675663098},
                      {5e-3, 5.7160931607e-03, 0, 0.2979727166, 0.1689704934}},
                     2e-7, RectangularBends});
    }
    {
        const double a = 2 * pi / 32;
        const CellElement b{"SBEND", 1.0, -0.6, 0, a, a / 2, a / 2}, qf{"QUADR", 0.3, 1.4118},
            qo{"QUADR", 0.2, 1.2028}, sf{"SEXTU", 0.12, 0, 26.06}, sd{"SEXTU", 0.12, 0, -18.09}, d1{"DRIFT", 0.9},
            d2{"DRIFT", 0.25}, d3{"DRIFT", 0.18};
        r.push_back({"track_light_source2", {d1, qo, d2, b, d3, sd, d3, qf, d3, sf, d3, qf, d3, sd, d3, b, d2, qo, d1},
                     16,
                     {{-3e-3, -2.0476732387e-03, 0, 0.7966543362, 0.3532500104},
                      {-1e-3, -6.8231697688e-04, 0, 0.7989722009, 0.3576846410},
                      {1e-3, 6.8204727545e-04, 0, 0.8016498222, 0.3621679938},
                      {3e-3, 2.0452470503e-03, 0, 0.8046845610, 0.3666975057},
                      {-5e-3, -3.4138461199e-03, 0, 0.7946987557, 0.3488666943},
                      {5e-3, 3.4071129527e-03, 0, 0.8080736701, 0.3712706456}},
                     2e-7, RectangularBends});
    }
    return r;
}

// The ring in the tables in the program's signs (QuadK = -k1, SextK = -k2, SolenoidK = ks), analysed as the ring
// window does. A bend of TILT +-pi/2 is the program's vertical bend, turning down for +pi/2 (BendAngleZ = -angle)
// and up for -pi/2: its K1 focuses z (QuadK = k1), and its K2S, the skew sextupole of its own frame, is the
// lattice frame's normal sextupole K2 = -+K2S (SextK = +-k2s).
bool BuildRing(const OffMomentumRing& ring) {
    SetTrackingProtons(3.0 - 0.9382720882);
    for (int c = 0; c < ring.cells; ++c)
        for (const CellElement& e : ring.cell) {
            const int i = AddTrackingUnit(e.type, e.type, e.L);
            const double up = e.tilt > 0 ? -1.0 : 1.0;
            QuadK[i] = e.tilt != 0 ? e.k1 : -e.k1;
            SextK[i] = e.tilt != 0 ? -up * e.k2s : -e.k2;
            (e.tilt != 0 ? BendAngleZ : BendAngleX)[i] = e.tilt != 0 ? up * e.angle : e.angle;
            EdgeAngle1[i] = e.e1;
            EdgeAngle2[i] = e.e2;
            SolenoidK[i] = e.ks;
        }
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    TrackingAperture = 1.0;
    ElemMatrices(false);
    return PeriodicRingOptics();
}

class OffMomentumTrackingTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
    }
    void TearDown() override {
        UseBaselineColumns(false);
        FileTest::TearDown();
    }
    // The ring alone in fresh tables, with the test's own directory for the temporary files.
    void Build(const OffMomentumRing& ring) {
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        ASSERT_TRUE(BuildRing(ring));
    }
    // The first light source for 3 GeV electrons with synchrotron radiation on: behind its first bend the energy
    // profile offsets their momentum from the magnets' reference momenta.
    void BuildRadiatingLightSource() {
        ASSERT_NO_FATAL_FAILURE(Build(Rings()[4]));
        SetRadiatingElectrons(3.0);
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
        ASSERT_LT(MomentumOffset[UnitCount + 1], -1e-4) << "the ring radiates";
    }
};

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

// With synchrotron radiation on, electrons lose energy in every bend, and behind the first the energy profile
// offsets their momentum from the magnets' reference momenta. A particle tracked through the ring, by the
// single-particle and the distribution roads, crosses each magnet as the same particle crosses it without
// radiation at that magnet's reference momentum: dp/p the profile's offset plus its own. (Behind the first bend
// every magnet had been crossed by its first-order matrix.)
TEST_F(OffMomentumTrackingTest, WithRadiationEachMagnetIsCrossedAsWithoutAtItsReferenceMomentum) {
    ASSERT_NO_FATAL_FAILURE(BuildRadiatingLightSource());
    int status = 0;
    const int n = UnitCount;
    std::vector<double> offset(static_cast<std::size_t>(n + 2), 0.0);
    for (int k = 1; k <= n + 1; ++k) offset[static_cast<std::size_t>(k)] = MomentumOffset[k];
    const double dp = 2e-3;
    const Point start = {1.5e-3, 2e-4, -8e-4, 1e-4};
    // The single particle once round, its coordinates and dp/p at every position.
    PrepareSingleParticleMatrices(status, 1, dp);
    ASSERT_EQ(status, SingleMatricesReady);
    TSingleParticleRun r;
    r.X = start[0], r.XSlope = start[1], r.Z = start[2], r.ZSlope = start[3], r.DpP = dp;
    TrackSingleParticle(r);
    std::vector<std::array<double, 5>> single;
    for (int k = 1; k <= n + 1; ++k)
        single.push_back({OrbitX[2 * k - 1], OrbitX[2 * k], OrbitZ[2 * k - 1], OrbitZ[2 * k], OrbitLong[2 * k]});
    RestoreNominalMatrices(status, 1);
    ASSERT_EQ(status, OffMomentumDone);
    // Each magnet as the beam's particle of dp/p dp meets it by the distribution's element steps, from the
    // single particle's coordinates there.
    std::vector<Point> beam(static_cast<std::size_t>(n + 1));
    {
        TDistributionTracker t;
        t.StoredParticles = t.LiveParticles = 1;
        t.SimulationShown = false;
        t.ShowWall = false;
        t.CaptureNominal();
        for (int e = 1; e <= n; ++e) {
            const std::array<double, 5>& a = single[static_cast<std::size_t>(e - 1)];
            PutParticles(dp, {{a[0], a[1], a[2], a[3]}});
            t.CurrentElement = e;
            ASSERT_EQ(t.StepElement(), StepDone);
            beam[static_cast<std::size_t>(e)] = TakeParticles(1)[0];
        }
        t.Nominal.Restore();
    }
    // Without radiation: each magnet alone, its strengths scaled to the particle's momentum against its
    // reference, the particle's dp/p that momentum.
    SynchrotronRadiationOn = false;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ASSERT_EQ(MomentumOffset[n + 1], 0.0);
    TNominalStrengths nominal;
    nominal.Capture();
    nominal.Restore();
    int magnets = 0;
    for (int e = 1; e <= n; ++e) {
        const std::string_view type = UnitType[e].view();
        if (type != "QUADR" && type != "SBEND" && type != "SEXTU") continue;
        ++magnets;
        SCOPED_TRACE(std::string(type) + " at " + std::to_string(e));
        const std::array<double, 5>& a = single[static_cast<std::size_t>(e - 1)];
        const std::array<double, 5>& b = single[static_cast<std::size_t>(e)];
        // The single particle's dp/p is its momentum against the magnet's reference; the beam's dp/p is against
        // the reference at unit 1, and the profile's offset at the magnet against that at unit 1 adds to it.
        const double own = dp + (offset[static_cast<std::size_t>(e)] - offset[1]);
        ExpectClose(a[4], own, 0, 1e-15, "the single particle's dp/p");
        const auto alone = [&](double d) {
            nominal.RescalePosition(1, e, d);
            TUnitStep step;
            TTrackSwitches s;
            s.OffMomentum = true;
            step.Load(e, s);
            EXPECT_EQ(step.Kind, TStepKind::OrbitBend) << "the magnet's passage";
            double v[6] = {a[0], a[1], a[2], a[3], 0, d};
            double* const c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
            step.Move(c, 4, 1);
            nominal.Restore();
            return Point{v[0], v[1], v[2], v[3]};
        };
        const Point bySingle = alone(a[4]), byBeam = alone(own);
        for (int c = 0; c < 4; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            // The single particle's dp/p sums the losses, the tables scale by the offsets: rounding.
            ExpectClose(b[k], bySingle[k], 1e-12, 1e-18, "single particle, coordinate " + std::to_string(c + 1));
            ExpectClose(beam[static_cast<std::size_t>(e)][k], byBeam[k], 1e-12, 1e-18,
                        "distribution, coordinate " + std::to_string(c + 1));
        }
    }
    EXPECT_GT(magnets, 100);
}

// With synchrotron radiation on, every road takes an electron once round the light source alike, on momentum as
// off it: where the energy profile offsets a magnet's reference momentum the magnet is crossed by its passage,
// where it does not by its matrix. (At dp/p 0 the map turn had kept the nominal reduced lattice, as if the ring
// did not radiate, 4.8e-4 m away after a turn; the single particle had crossed by their passages the magnets
// before the first bend, which the beam crosses by their matrices, 2.8e-7 m away.)
TEST_F(OffMomentumTrackingTest, WithRadiationEveryRoadTakesAParticleRoundAlikeOnMomentumAndOff) {
    ASSERT_NO_FATAL_FAILURE(BuildRadiatingLightSource());
    const Points in = {{1.5e-3, 2e-4, -8e-4, 1e-4}, {-1e-3, -1e-4, 5e-4, -2e-4}};
    for (double dp : {0.0, 2e-3, -1e-3}) {
        const Points single = SingleParticleRoad(dp, in);
        for (const NamedRoad& r : Roads) {
            const Points got = r.road(dp, in);
            for (std::size_t j = 0; j < in.size(); ++j)
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(got[j][k], single[j][k], 1e-15)
                        << r.name << " at dp/p " << dp << ", particle " << j + 1 << ", coordinate " << k + 1;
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

// PTC's closed orbit at the ring's start (x [m], px, z [m], pz in units of the reference momentum) and its
// eigentunes Q1, Q2 at dp/p.
struct PtcCoupledPoint {
    double dp, x, px, z, pz, q1, q2;
};

// A ring whose solenoids couple the planes: its lattice, PTC's numbers, how near the tracked turn's fixed point
// comes to them to dp/p +-3e-3 and at +-5e-3 (its slopes to a quarter of that), and its eigentunes.
struct SolenoidRing {
    const char* name;
    std::vector<CellElement> line;
    std::vector<PtcCoupledPoint> ptc;
    double orbitTolerance, orbitTolerance5, tuneTolerance;
};

// The rings of tests/data/madx/track_solenoid*.madx, 3 GeV total energy protons, each with PTC's numbers as that
// file prints them (ptc_twiss, icase=5, no=2, deltap, closed_orbit on the exact model with time=false; ten
// integration steps per element on the first ring, forty on the second, whose sextupoles need them: ten leave
// 5.7e-10 m and 1.2e-8 of an eigentune there at dp/p 5e-3). The solenoids' ends are hard edges of round hole.
std::vector<SolenoidRing> SolenoidRings() {
    const double pi = std::acos(-1.0);
    std::vector<SolenoidRing> r;
    {
        const CellElement qf{"QUADR", 0.3, 0.9}, qd{"QUADR", 0.3, -0.95}, b{"SBEND", 2.2, 0, 0, 2 * pi / 24},
            d{"DRIFT", 0.35}, dl{"DRIFT", 1.2}, ds{"DRIFT", 0.1}, so{"SOLEN", 1.0, 0, 0, 0, 0, 0, 0.8};
        const std::vector<CellElement> cell = {qf, dl, b, d, qd, d, b, dl},
            solenoidCell = {qf, ds, so, ds, b, d, qd, d, b, dl};
        std::vector<CellElement> line;
        for (int c = 0; c < 12; ++c) {
            const std::vector<CellElement>& e = c % 6 == 0 ? solenoidCell : cell;
            line.insert(line.end(), e.begin(), e.end());
        }
        r.push_back({"track_solenoid1", line,
                     {{-5e-3, -1.0182433594e-02, -1.7388382339e-03, -4.3725843979e-03, 1.2814407691e-05, 0.9240544890,
                       0.3609541097},
                      {-3e-3, -6.1130167899e-03, -1.0408173132e-03, -2.6318121918e-03, 7.4249465400e-07, 0.9070098478,
                       0.3567859759},
                      {-1e-3, -2.0389663279e-03, -3.4612367826e-04, -8.8008604127e-04, -2.0943699982e-06, 0.8925264374,
                       0.3526452210},
                      {0, 0, 0, 0, 0, 0.8859342178, 0.3505850059},
                      {1e-3, 2.0403708469e-03, 3.4532131133e-04, 8.8296389796e-04, 4.4641566069e-06, 0.8796790327,
                       0.3485315110},
                      {3e-3, 6.1256637040e-03, 1.0335958898e-03, 2.6577163322e-03, 2.0590030837e-05, 0.8679919991,
                       0.3444445214},
                      {5e-3, 1.0217598626e-02, 1.7187780539e-03, 4.4445594094e-03, 4.6467323865e-05, 0.8571827942,
                       0.3403839371}},
                     2e-11, 5e-11, 1e-8});
    }
    {
        const CellElement qf{"QUADR", 0.3, 0.9}, qd{"QUADR", 0.3, -0.95}, sf{"SEXTU", 0.2, 0, 1.2},
            sd{"SEXTU", 0.2, 0, -1.8}, b{"SBEND", 2.2, 0, 0, 2 * pi / 32}, d{"DRIFT", 0.35}, dm{"DRIFT", 0.9},
            ds{"DRIFT", 0.1}, so{"SOLEN", 1.0, 0, 0, 0, 0, 0, -0.5};
        std::vector<CellElement> line = {qf, ds, so, ds, b, d, qd, d, b, dm, sd, ds};
        for (int c = 1; c < 16; ++c) line.insert(line.end(), {qf, ds, sf, dm, b, d, qd, d, b, dm, sd, ds});
        r.push_back({"track_solenoid2", line,
                     {{-5e-3, -1.0823296810e-02, -1.4407983783e-03, 4.0143194980e-03, 8.2722324828e-05, 0.2120496648,
                       0.0937928535},
                      {-3e-3, -6.3972027969e-03, -8.4055650281e-04, 2.3903196840e-03, 5.5798181325e-05, 0.1998995515,
                       0.0857120298},
                      {-1e-3, -2.0914760256e-03, -2.6994139956e-04, 7.8821681026e-04, 2.0222717113e-05, 0.1886676532,
                       0.0767581804},
                      {0, 0, 0, 0, 0, 0.1834095892, 0.0719223979},
                      {1e-3, 2.0383259206e-03, 2.5633513326e-04, -7.7643573785e-04, -2.1182221488e-05, 0.1783918789,
                       0.0668328376},
                      {3e-3, 5.9033750334e-03, 7.1240622860e-04, -2.2818334909e-03, -6.3200745254e-05, 0.1690630699,
                       0.0558502996},
                      {5e-3, 9.3691902864e-03, 1.0484259415e-03, -3.7053113851e-03, -9.5249257433e-05, 0.0436947292,
                       0.1606181520}},
                     5e-11, 4e-10, 1e-8});
    }
    return r;
}

bool BuildSolenoidRing(const SolenoidRing& ring) {
    return BuildRing({ring.name, ring.line, 1, {}, 0, ""});
}

// The fixed point of a road's turn at dp/p by Newton steps on the turn of the coupled planes, its Jacobian by
// central differences, and the Jacobian's eigentunes.
struct CoupledFixedPoint {
    Point x{};
    std::array<double, 2> q{};
    bool converged = false;
};

CoupledFixedPoint FindCoupledFixedPoint(Road road, double dp) {
    CoupledFixedPoint f;
    f.x = {DispX[1] * dp, DispPrimeX[1] * dp, DispZ[1] * dp, DispPrimeZ[1] * dp};
    double J[4][4] = {};
    for (int it = 0; it < 12 && !f.converged; ++it) {
        const Point out = TurnWithJacobian(road, dp, f.x, J);
        // (J - 1) step = x - F(x), by Gaussian elimination with partial pivoting.
        double A[4][5];
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) A[r][k] = J[r][k] - (r == k ? 1 : 0);
            A[r][4] = f.x[static_cast<std::size_t>(r)] - out[static_cast<std::size_t>(r)];
        }
        const std::array<double, 4> step = SolveLinear4(A);
        f.converged = true;
        for (int r = 0; r < 4; ++r) {
            const std::size_t k = static_cast<std::size_t>(r);
            f.x[k] += step[k];
            if (std::fabs(step[k]) > (r % 2 == 0 ? 1e-13 : 1e-14)) f.converged = false;
        }
    }
    f.q = EigenTunesOf(J);
    return f;
}

// The derivatives c1, c2 of the tunes q1, q2 as those of the eigentunes come: the tunes folded into [0, 1/2],
// which turns the derivative of one above 1/2, in the order of their size.
std::array<double, 2> AsEigentuneDerivatives(double q1, double q2, double c1, double c2) {
    const auto fold = [](double q) {
        const double f = q - std::floor(q);
        return f > 0.5 ? 1 - f : f;
    };
    const auto sign = [](double q) { return q - std::floor(q) > 0.5 ? -1.0 : 1.0; };
    c1 *= sign(q1), c2 *= sign(q2);
    return fold(q1) < fold(q2) ? std::array<double, 2>{c1, c2} : std::array<double, 2>{c2, c1};
}

// The road's coupled fixed point at PTC's dp/p and its eigentunes against PTC's, within orbit [m] (a quarter of it
// in the slopes) and tune.
void ExpectPtcCoupledFixedPoint(Road road, const PtcCoupledPoint& ptc, double orbit, double tune) {
    const CoupledFixedPoint f = FindCoupledFixedPoint(road, ptc.dp);
    ASSERT_TRUE(f.converged);
    const double P = 1 + ptc.dp, ps = std::sqrt(P * P - ptc.px * ptc.px - ptc.pz * ptc.pz);
    std::array<double, 2> q = {std::min(ptc.q1, 1 - ptc.q1), std::min(ptc.q2, 1 - ptc.q2)};
    std::sort(q.begin(), q.end());
    ExpectClose(f.x[0], ptc.x, 0, orbit, "x");
    ExpectClose(f.x[1], ptc.px / ps, 0, orbit / 4, "x'");
    ExpectClose(f.x[2], ptc.z, 0, orbit, "z");
    ExpectClose(f.x[3], ptc.pz / ps, 0, orbit / 4, "z'");
    ExpectClose(f.q[0], q[0], 0, tune, "first eigentune");
    ExpectClose(f.q[1], q[1], 0, tune, "second eigentune");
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

// A ring of vertical bends with a sextupole strength: its lattice, PTC's numbers, and how near the tracked turn's
// fixed point (its slopes to a quarter of that) and eigentunes come to them at dp/p +-1e-3 and at +-3e-3.
struct VerticalBendRing {
    const char* name;
    std::vector<CellElement> line;
    std::vector<PtcCoupledPoint> ptc;
    double orbit1, orbit3, tune1, tune3;
};

// The rings of tests/data/madx/track_vertical_bends.madx, 3 GeV total energy protons: vertical combined-function
// sector bends whose sextupole strength, the lattice frame's normal sextupole, is a skew sextupole of their own
// curved frame, with PTC's numbers as that file prints them (ptc_twiss, icase=5, no=2, deltap, closed_orbit on
// the exact model with time=false, ten integration steps per element, which forty leave as they are to 2e-14 m,
// the bends' fields expanded to the tenth order). What is left on the first ring, of radial faces, is the
// integrations': 3.1e-12 m and 1.4e-9 of an eigentune at most. The second ring's bends turn up and have pole faces
// of half their angle: what is left there grows with the square of the orbit off the bends' mid-plane at those
// faces, which their sextupole drives (1.7e-13 m and 1.4e-9 at +-1e-3, 8.0e-11 m and 1.05e-7 at +-3e-3, as
// (dp/p)^4 and more). The same ring without the sextupole strength, whose orbit keeps to the mid-plane, leaves
// 6.4e-12 m and 2.5e-9; with straight sextupoles beside its bends instead, driving 0.63 times that orbit, it
// leaves 1.3e-11 m and 3.4e-8.
std::vector<VerticalBendRing> VerticalBendRings() {
    const double pi = std::acos(-1.0);
    std::vector<VerticalBendRing> r;
    {
        const CellElement qf{"QUADR", 0.3, 0.9}, qd{"QUADR", 0.3, -1.0}, d{"DRIFT", 0.35},
            b{"SBEND", 2.2, -0.03, 0, 2 * pi / 24, 0, 0, 0, 0.15, pi / 2};
        std::vector<CellElement> line;
        for (int c = 0; c < 12; ++c) line.insert(line.end(), {qf, d, b, d, qd, d, b, d});
        r.push_back({"track_vertical_bends ring 1", line,
                     {{-3e-3, -5.7496183942e-04, -7.8149664279e-05, -1.4586452838e-02, 1.9559466473e-03, 0.3633058157,
                       0.4536506884},
                      {-1e-3, -6.3956127626e-05, -8.6928925235e-06, -4.8620143305e-03, 6.5197265495e-04, 0.3567162484,
                       0.4605258075},
                      {1e-3, -6.4383243820e-05, -8.7508267309e-06, 4.8768658614e-03, -6.5397291941e-04, 0.3561270866,
                       0.4578747718},
                      {3e-3, -5.8667174838e-04, -7.9738032172e-05, 1.4722003572e-02, -1.9742023074e-03, 0.3616745693,
                       0.4454816632}},
                     1e-11, 1e-11, 1e-8, 1e-8});
    }
    {
        const double a = 2 * pi / 32;
        const CellElement qf{"QUADR", 0.25, 1.1}, qd{"QUADR", 0.25, -1.15}, d{"DRIFT", 0.4},
            b{"SBEND", 1.2, 0.05, 0, a, a / 2, a / 2, 0, -0.3, -pi / 2};
        std::vector<CellElement> line;
        for (int c = 0; c < 16; ++c) line.insert(line.end(), {qf, d, b, d, qd, d, b, d});
        r.push_back({"track_vertical_bends ring 2", line,
                     {{-3e-3, -7.7037526829e-04, -1.0653952361e-04, 4.7412923027e-03, -6.4820710392e-04, 0.6943343280,
                       0.5433615307},
                      {-1e-3, -8.6938626116e-05, -1.2023091554e-05, 1.5786234296e-03, -2.1582440715e-04, 0.6844938442,
                       0.5427280630},
                      {1e-3, -8.7467966048e-05, -1.2096156375e-05, -1.5799320999e-03, 2.1600577977e-04, 0.6823869353,
                       0.5399999857},
                      {3e-3, -7.8418592181e-04, -1.0844571843e-04, -4.7531883534e-03, 6.4985563654e-04, 0.6882767594,
                       0.5351189442}},
                     1e-11, 1.5e-10, 1e-8, 2e-7});
    }
    return r;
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

// Helical quadrupoles off momentum cross slice by slice by their passage for the particle's momentum on every
// road alike: a ring with two helical quadrupoles of two slices each, particles off the axis in both planes.
// (Their first-order matrices had crossed them.)
TEST_F(OffMomentumTrackingTest, HelicalQuadrupolesCrossOffMomentumAlikeOnEveryRoad) {
    const double pi = std::acos(-1.0);
    ResetAllTables();
    Settings.TempFileStem = Path("QN123");
    ScreenColourBackground = 0x800000;
    AuxHelQuadSets[1].Name = "MHELQ";
    AuxHelQuadSets[1].Value = 1.1;
    AuxHelQuadSets[1].Slices = 2;
    AuxHelQuadSets[1].Sense = -1;
    const CellElement qf{"QUADR", 0.3, 0.95}, qd{"QUADR", 0.3, -0.9}, b{"SBEND", 2.2, 0, 0, 2 * pi / 24},
        d{"DRIFT", 0.35}, ds{"DRIFT", 0.05}, hq{"MHELQ", 0.15, 0.6};
    std::vector<CellElement> line;
    for (int c = 0; c < 12; ++c) {
        if (c % 6 == 0) line.insert(line.end(), {qf, ds, hq, hq, b, d, qd, d, b, d});
        else line.insert(line.end(), {qf, d, b, d, qd, d, b, d});
    }
    ASSERT_TRUE(BuildRing({"helical quadrupoles", line, 1, {}, 0, ""}));
    // Each slice's step off momentum is its passage, and the map turn's reduced lattice keeps a row for it.
    TTrackSwitches off;
    off.OffMomentum = true;
    int slices = 0;
    for (int p = 1; p <= UnitCount; ++p) {
        if (UnitType[p] != "MHELQ") continue;
        ++slices;
        TUnitStep step;
        step.Load(p, off);
        EXPECT_EQ(step.Kind, TStepKind::OrbitBend) << "slice at " << p;
        EXPECT_TRUE(IsReducedStopUnit(p, 1, true)) << "slice at " << p;
    }
    EXPECT_EQ(slices, 4);
    for (double dp : {-3e-3, 2e-3}) {
        SCOPED_TRACE("dp/p " + std::to_string(dp));
        const double x0 = DispX[1] * dp, xp0 = DispPrimeX[1] * dp;
        const Points in = {{x0 + 2e-3, xp0 + 3e-4, -1.5e-3, 2e-4}, {x0 - 1e-3, xp0, 2.5e-3, -3e-4}};
        // The other magnets' vector paths round apart: 9e-18 is seen. (A passage that took the gradient of the
        // element's first slice, which the distribution does not scale with the second, left 2.6e-6 m there.)
        EveryRoadAsTheSingleParticle(dp, in);
    }
}

// The ring of two helical quadrupoles of two slices each (period 1.1 m, turning backwards) of HelicalQuadrupoles-
// CrossOffMomentumAlikeOnEveryRoad, of gradient k in the program's sign, magnetic (MHELQ) or electrostatic (EHELQ,
// its strength EQuadK), with its bends or with drifts in their place, its matrices built and its optics analysed.
bool BuildHelicalRing(const char* type, double k, bool bends) {
    const double pi = std::acos(-1.0);
    AuxHelQuadSets[1].Name = type;
    AuxHelQuadSets[1].Value = 1.1;
    AuxHelQuadSets[1].Slices = 2;
    AuxHelQuadSets[1].Sense = -1;
    const CellElement qf{"QUADR", 0.3, 0.95}, qd{"QUADR", 0.3, -0.9}, d{"DRIFT", 0.35}, ds{"DRIFT", 0.05},
        hq{type, 0.15}, b = bends ? CellElement{"SBEND", 2.2, 0, 0, 2 * pi / 24} : CellElement{"DRIFT", 2.2};
    std::vector<CellElement> line;
    for (int c = 0; c < 12; ++c) {
        if (c % 6 == 0) line.insert(line.end(), {qf, ds, hq, hq, b, d, qd, d, b, d});
        else line.insert(line.end(), {qf, d, b, d, qd, d, b, d});
    }
    if (!BuildRing({"helical quadrupoles", line, 1, {}, 0, ""})) return false;
    for (int p = 1; p <= UnitCount; ++p)
        if (UnitType[p] == type) (std::string_view(type) == "EHELQ" ? EQuadK : QuadK)[p] = k;
    ElemMatrices(false);
    return PeriodicRingOptics();
}

// The chromaticity of the normal modes of a ring with helical quadrupoles, magnetic or electrostatic, of a gradient
// that couples the planes strongly (0.3 m^-2 over 0.3 m), is the derivative of the eigentunes of the tracked turns
// at dp/p +-1e-5: the slices' matrices differ with their gradient over 1 + dp/p (1 + (2 - beta^2) dp/p for the
// electrostatic one) as their passages do. Seen: 1.5e-8 apart. (Their slices had counted nothing, and the second
// element's second slice had taken the first slice's matrix without the helix's turn, whereas the passage turned
// it: the window's -1.366 and 1.900 on the magnetic ring against the tracked -1.545 and 1.631.)
TEST_F(OffMomentumTrackingTest, ModeChromaticityOfRingsWithHelicalQuadrupolesIsTheTrackedTunesDerivative) {
    for (const char* type : {"MHELQ", "EHELQ"}) {
        SCOPED_TRACE(type);
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        ASSERT_TRUE(BuildHelicalRing(type, -0.3, true));
        int status = 0, failedAt = 0;
        TengEdwardsRing(status, failedAt);
        ASSERT_EQ(status, 1);
        ASSERT_TRUE(PeriodicModeChromaticity());
        const std::array<double, 2> c = AsEigentuneDerivatives(TuneMode1, TuneMode2, ChromX, ChromZ);
        const double dp = 1e-5;
        const CoupledFixedPoint p = FindCoupledFixedPoint(SingleParticleRoad, dp),
                                m = FindCoupledFixedPoint(SingleParticleRoad, -dp);
        ASSERT_TRUE(p.converged && m.converged);
        // Tunes of differenced Jacobians carry some 1e-10, 5e-6 of a quotient over 2e-5.
        ExpectClose((p.q[0] - m.q[0]) / (2 * dp), c[0], 1e-5, 1e-5, "dQ/(dp/p), the lower tune");
        ExpectClose((p.q[1] - m.q[1]) / (2 * dp), c[1], 1e-5, 1e-5, "dQ/(dp/p), the higher tune");
    }
}

// Uncoupled optics multiply the plane blocks of the helical quadrupoles' slices, or take them as drifts once the
// lattice scan has found coupling: the ring window's chromaticity by either formula is the derivative of those
// optics' tunes from the matrices for dp/p +-1e-5, for weak helical quadrupoles on the ring without its bends (which
// leaves every other unit's term that of its matrix). Seen: 2.8e-7 apart; the slices' plane blocks are not
// symplectic, so that the optics' phase advance and the one-turn plane product's trace give tunes whose derivatives
// differ by as much (at ten times the gradient the window is 1.6e-4 from the one and 6.7e-5 from the other). (Their slices had counted nothing: 1.1e-2 and
// 5.8e-3 of the magnetic ring's chromaticities.)
TEST_F(OffMomentumTrackingTest, UncoupledChromaticityOfRingsWithHelicalQuadrupolesIsTheirTunesDerivative) {
    for (const char* type : {"MHELQ", "EHELQ"})
        for (bool scanned : {false, true}) {
            SCOPED_TRACE(std::string(type) + (scanned ? ", coupling found" : ""));
            ResetAllTables();
            Settings.TempFileStem = Path("QN123");
            ScreenColourBackground = 0x800000;
            CouplingElementsPresent = scanned;
            ASSERT_TRUE(BuildHelicalRing(type, -0.03, false));
            const double dp = 1e-5;
            double q[2][2];
            for (int m = 0; m < 2; ++m) {
                int status = 0;
                SaveNominalStrengths(status);
                OffMomentumMatrices(status, 1, m == 0 ? dp : -dp);
                ASSERT_EQ(status, OffMomentumDone);
                ASSERT_TRUE(PeriodicRingOptics());
                q[m][0] = TuneX, q[m][1] = TuneZ;
                RestoreNominalMatrices(status, 1);
            }
            ASSERT_TRUE(PeriodicRingOptics());
            for (void (*form)() : {RingChromaticity, RingChromaticity2}) {
                form();
                ExpectClose(ChromX, (q[0][0] - q[1][0]) / (2 * dp), 1e-6, 0, "dQx/(dp/p)");
                ExpectClose(ChromZ, (q[0][1] - q[1][1]) / (2 * dp), 1e-6, 0, "dQz/(dp/p)");
            }
        }
}

// A helical quadrupole of three slices at the map unit, the electrostatic one (EHELQ) and the magnetic one, with a
// drift behind it, for C4+ of 5 MeV/u: every road takes particles at dp/p 3e-3 through its slices alike, and as
// the element's passage in one piece takes them at the particle's own momentum, for the electrostatic one through
// the energy relation in its potential, for the magnetic one by its gradient in units of the particle's rigidity.
// The first-order matrices for that momentum leave the exact passage by the chromatic terms of second order and
// the kinematic and field terms of the amplitudes. (The electrostatic one had crossed by its matrices; the map
// turn's rows, the element's first slice renamed as the map unit, had taken the magnetic one's first slice
// without its period and the slices behind it without their axes' turn.)
TEST_F(OffMomentumTrackingTest, HelicalQuadrupolesAtTheMapUnitCrossOffMomentumAsTheirPassageOnEveryRoad) {
    struct TCase {
        const char* type;
        double K;
    };
    const double dp = 3e-3, length = 0.2, period = 0.9, roll = 0.15, drift = 0.4;
    for (const TCase& c : {TCase{"EHELQ", -4.0}, TCase{"MHELQ", 3.0}}) {
        SCOPED_TRACE(c.type);
        const bool electric = std::string_view(c.type) == "EHELQ";
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        MassNumber = 12, ChargeState = 4, ChargeSign = 1, RestMass = 11.174862;
        double ek = 0.005, p = 0;
        ParticleKinematics(ek, p, true);
        for (int i = 1; i <= MaxPositions; ++i) KinEnergy[i] = ek, Momentum[i] = p;
        AuxHelQuadSets[1].Name = "HQ";
        AuxHelQuadSets[1].Value = period;
        AuxHelQuadSets[1].Slices = 3;
        AuxHelQuadSets[1].Sense = -1;
        for (int j = 0; j < 3; ++j) (electric ? EQuadK : QuadK)[AddTrackingUnit("HQ", c.type, length)] = c.K;
        RollAngle[1] = roll;
        AddTrackingUnit("D", "DRIFT", drift);
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        TrackingAperture = 1.0;
        ElemMatrices(false);
        TTrackSwitches off;
        off.OffMomentum = true;
        for (int q = 1; q <= 3; ++q) {
            TUnitStep step;
            step.Load(q, off);
            EXPECT_EQ(step.Kind, TStepKind::OrbitBend) << "slice " << q;
            EXPECT_TRUE(IsReducedStopUnit(q, 1, true)) << "slice " << q;
        }
        const Points in = {{2e-3, 1e-3, -1.5e-3, 5e-4}, {-3e-3, -2e-3, 2.5e-3, 1.5e-3}};
        const Points single = EveryRoadAsTheSingleParticle(dp, in).front();  // seen: equal bits
        // The element in one piece of 1 mm steps, and the drift.
        const double ls = -period, omega = Pi / ls;
        const auto passage = [&](const Point& a) {
            const double n = std::sqrt(1 + a[1] * a[1] + a[3] * a[3]);
            TMagnetState y{a[0], a[1] / n, a[2], a[3] / n};
            if (electric) {
                TElectricPass e;
                e.K = c.K, e.L = 3 * length, e.Gamma = 1 + MassNumber * ek / RestMass;
                e.Helical = true, e.Omega = omega, e.Psi0 = roll;
                e.StepLength = 1e-3;
                e.Move(y, dp);
            } else {
                THelicalQuadPass m;
                m.K = c.K / (1 + dp), m.L = 3 * length, m.Omega = omega, m.Psi0 = roll, m.Steps = 600;
                m.Move(y);
            }
            const double ps = std::sqrt(1 - y[1] * y[1] - y[3] * y[3]);
            const Point b{y[0], y[1] / ps, y[2], y[3] / ps};
            return Point{b[0] + drift * b[1], b[1], b[2] + drift * b[3], b[3]};
        };
        // The first-order matrices for the momentum.
        int status = 0;
        SaveNominalStrengths(status);
        OffMomentumMatrices(status, 1, dp);
        ASSERT_EQ(status, OffMomentumDone);
        double gap = 0;
        for (std::size_t j = 0; j < in.size(); ++j) {
            const Point exact = passage(in[j]);
            const std::vector<double> linear =
                ThroughMatrices(1, UnitCount + 1, {in[j][0], in[j][1], in[j][2], in[j][3], 0, dp});
            for (std::size_t k = 0; k < 4; ++k) {
                // Seen: 2.9e-14, the roads' steps of the phase against those of 1 mm; the first-order matrices
                // leave 3.3e-7 (magnetic) and 8.2e-7 (electrostatic).
                ExpectClose(single[j][k], exact[k], 0, 1e-12,
                            "the passage in one piece, particle " + std::to_string(j + 1) + ", coordinate " +
                                std::to_string(k + 1));
                gap = std::max(gap, std::fabs(linear[k] - exact[k]));
            }
        }
        RestoreNominalMatrices(status, 1);
        EXPECT_GT(gap, 1e-7) << "the matrices are first order";
    }
}

// A particle whose dp/p a momentum kick at the first unit changes (as a cavity's synchrotron motion changes it)
// crosses every magnet behind the kick as the particle started at its new momentum: the gradients and sextupole
// strengths and the solenoids' fields follow its momentum as the dipole field does, rolled or not, from nominal
// tables or from tables scaled to its starting dp/p. (They had kept that starting dp/p, and a particle started on
// momentum crossed every magnet by its first-order matrix: 6e-5 m to 1.8e-4 m apart after a turn.)
TEST_F(OffMomentumTrackingTest, AParticleWhoseMomentumChangesOnTheWayCrossesTheMagnetsAtItsNewMomentum) {
    const Point start = {1.5e-3, 2e-4, -8e-4, 1e-4};
    std::vector<OffMomentumRing> rings;
    for (int ring : {0, 2, 4}) rings.push_back(Rings()[static_cast<std::size_t>(ring)]);
    const SolenoidRing solenoids = SolenoidRings()[0];
    rings.push_back({solenoids.name, solenoids.line, 1, {}, 0, ""});
    for (const OffMomentumRing& spec : rings)
        for (bool rolled : {false, true}) {
            SCOPED_TRACE(std::string(spec.name) + (rolled ? ", magnets rolled" : ""));
            ASSERT_NO_FATAL_FAILURE(Build(spec));
            int rolls = 0;
            for (int i = 1; rolled && i <= UnitCount; ++i)
                if (UnitType[i] != "DRIFT" && i % 3 == 0) RollAngle[i] = 0.02 * (++rolls % 2 ? 1 : -1);
            ElemMatrices(false);
            // Once round from unit 1 at dp/p dp with a momentum kick at unit 1.
            const auto once = [&](double dp, double kick) {
                MomentumKickMemory[1] = kick;
                const bool off = SingleParticleOffMomentum(1, dp);
                int status = SingleMatricesReady;
                if (off) PrepareSingleParticleMatrices(status, 1, dp);
                EXPECT_EQ(status, SingleMatricesReady);
                TSingleParticleRun r;
                r.X = start[0], r.XSlope = start[1], r.Z = start[2], r.ZSlope = start[3], r.DpP = dp;
                r.WithMomentumKicks = kick != 0;
                TrackSingleParticle(r);
                const int e = UnitCount + 1;
                EXPECT_NEAR(OrbitLong[2 * e], dp + kick, 1e-18) << "dp/p at the exit";
                const Point out = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
                status = OffMomentumDone;
                if (off) RestoreNominalMatrices(status, 1);
                EXPECT_EQ(status, OffMomentumDone);
                MomentumKickMemory[1] = 0;
                return out;
            };
            const Point expected = once(3e-3, 0);
            const Point onMomentum = once(0, 0);
            EXPECT_GT(std::fabs(expected[0] - onMomentum[0]), 1e-4) << "the momentum moves the particle";
            const double cases[][2] = {{0, 3e-3}, {1e-3, 2e-3}, {5e-3, -2e-3}};
            for (const auto& c : cases) {
                const Point got = once(c[0], c[1]);
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(got[k], expected[k], 1e-13)
                        << "started at dp/p " << c[0] << ", kicked by " << c[1] << ", coordinate " << k + 1;
            }
        }
}

// A ring of electrostatic bends of one kind for carbon ions C4+ of 5 MeV/u (beta^2 = 0.011): `bends` sector bends
// back to back of radius rho, whose electrodes have the transverse curvature c = w / rho; analysed as the ring
// window does.
bool BuildElectrostaticBendRing(int bends, double rho, double w) {
    MassNumber = 12, ChargeState = 4, ChargeSign = 1, RestMass = 11.174862;
    double ek = 0.005, p = 0;
    ParticleKinematics(ek, p, true);
    for (int i = 1; i <= MaxPositions; ++i) KinEnergy[i] = ek, Momentum[i] = p;
    const double angle = 2 * Pi / bends;
    AuxEBendSets[1].Name = "E";
    AuxEBendSets[1].TransverseCurvature = w / rho;
    for (int b = 0; b < bends; ++b) EBendAngleX[AddTrackingUnit("E", "EBEND", angle * rho)] = angle;
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    TrackingAperture = 1.0;
    ElemMatrices(false);
    return PeriodicRingOptics();
}

// The offset [m] of the circle on which a particle of dp/p goes round a ring of electrostatic bends whose
// potential energy is (p0 v0) psi(u): the field's force holds it, q E = P v / r at r = rho + u, with its kinetic
// energy its energy outside less q phi. With psi = (1 - w) ln(1 + u / rho) + w (1 - rho / r), the blend of the
// cylindrical and spherical fields, gamma(u) = gamma1 - a psi and P v = m c^2 (gamma^2 - 1) / gamma, a = gamma0
// beta0^2: (gamma^2 - 1) / gamma = a r psi'(u), solved by bisection.
double ElectrostaticCircleOffset(double rho, double w, double dp) {
    const double gamma0 = 1 + MassNumber * KinEnergy[1] / RestMass, a = (gamma0 * gamma0 - 1) / gamma0;
    const double bg1 = std::sqrt(gamma0 * gamma0 - 1) * (1 + dp), gamma1 = std::sqrt(1 + bg1 * bg1);
    const auto balance = [&](double u) {
        const double r = rho + u;
        const double psi = (1 - w) * std::log(r / rho) + w * (1 - rho / r);
        const double dpsi = (1 - w) / r + w * rho / (r * r);
        const double g = gamma1 - a * psi;
        return (g * g - 1) / g - a * r * dpsi;
    };
    double lo = -0.2 * rho, hi = 0.2 * rho;
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2;
        if ((balance(mid) > 0) == (balance(hi) > 0)) hi = mid;
        else lo = mid;
    }
    return (lo + hi) / 2;
}

// Rings of electrostatic bends off momentum: every road's tracked turn has for its fixed point the circle on
// which the field holds the particle, which the first-order matrices' dispersion meets only to first order in
// dp/p. (The bends had been crossed by their matrices, whose fixed point is the dispersion's straight line:
// 2.1e-6 and 3.7e-6 m off at dp/p 1e-3, four times that at 2e-3.)
TEST_F(OffMomentumTrackingTest, RingsOfElectrostaticBendsHaveTheFieldsCircleForTheirFixedPoint) {
    struct TRing {
        int bends;
        double rho, w;
    };
    // Toroidal electrodes half way to spherical, and nearer to cylindrical ones.
    const TRing rings[] = {{8, 2.0, 0.5}, {6, 1.5, 0.3}};
    for (const TRing& ring : rings) {
        SCOPED_TRACE("w " + std::to_string(ring.w));
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        ASSERT_TRUE(BuildElectrostaticBendRing(ring.bends, ring.rho, ring.w));
        for (const NamedRoad& road : Roads) {
            SCOPED_TRACE(road.name);
            double gap[2] = {};
            for (const double dp : {-3e-3, 1e-3, 2e-3, 5e-3}) {
                SCOPED_TRACE("dp/p " + std::to_string(dp));
                const FixedPoint f = FindFixedPoint(road.road, dp);
                ASSERT_TRUE(f.converged);
                // The integrations' steps and the fixed point's differences leave 5e-13 (m and rad).
                ExpectClose(f.x[0], ElectrostaticCircleOffset(ring.rho, ring.w, dp), 0, 3e-12, "x");
                ExpectClose(f.x[1], 0, 0, 3e-12, "x'");
                EXPECT_EQ(f.x[2], 0.0);
                EXPECT_EQ(f.x[3], 0.0);
                if (dp == 1e-3 || dp == 2e-3) gap[dp == 1e-3 ? 0 : 1] = f.x[0] - DispX[1] * dp;
            }
            // The circle leaves the dispersion's line as (dp/p)^2: 2.1e-6 and 3.7e-6 m at 1e-3, 4.004 times that at
            // 2e-3.
            EXPECT_GT(std::fabs(gap[0]), 1e-6);
            EXPECT_NEAR(gap[1] / gap[0], 4.0, 0.01);
        }
    }
}

// An electrostatic bend of angle thx (horizontal) or thz (vertical), an EBEND or the electrostatic dipole of its
// frame (an EPOLE of order 1 of knL -thx, of order -1 of knL thz).
void AddElectrostaticBend(const char* name, double L, double thx, double thz, bool dipole) {
    const int i = AddTrackingUnit(name, dipole ? "EPOLE" : "EBEND", L);
    if (!dipole) {
        EBendAngleX[i] = thx, EBendAngleZ[i] = thz;
        return;
    }
    MultipoleOrder[i] = thx != 0 ? 1 : -1;
    EMultipoleKnL[i] = thx != 0 ? -thx : thz;
}

// A ring of eight cells of electrostatic quadrupoles and toroidal bends for C4+ of 5 MeV/u; with multipoles, each
// cell also has a sextupole, a rolled skew octupole and a rolled quadrupole with a decapole component; with
// chicanes, a vertical one of two cylindrical bends. With dipoles the bends are the electrostatic dipoles of
// their frames, the toroidal ones' electrodes' curvature taken in the sign of their knL.
bool BuildElectrostaticRing(bool multipoles, bool dipoles = false, bool chicanes = false) {
    MassNumber = 12, ChargeState = 4, ChargeSign = 1, RestMass = 11.174862;
    double ek = 0.005, p = 0;
    ParticleKinematics(ek, p, true);
    for (int i = 1; i <= MaxPositions; ++i) KinEnergy[i] = ek, Momentum[i] = p;
    AuxEBendSets[1].Name = "E";
    AuxEBendSets[1].TransverseCurvature = dipoles ? -0.15 : 0.15;
    for (int c = 0; c < 8; ++c) {
        EQuadK[AddTrackingUnit("QF", "EQUAD", 0.2)] = -1.2;
        AddTrackingUnit("D", "DRIFT", 0.3);
        AddElectrostaticBend("E", 1.5, Pi / 4, 0, dipoles);
        AddTrackingUnit("D", "DRIFT", 0.3);
        EQuadK[AddTrackingUnit("QD", "EQUAD", 0.2)] = 1.0;
        AddTrackingUnit("D", "DRIFT", 0.3);
        if (chicanes) {
            AddElectrostaticBend("V", 0.25, 0, 0.03, dipoles);
            AddTrackingUnit("D", "DRIFT", 0.2);
            AddElectrostaticBend("V", 0.25, 0, -0.03, dipoles);
        }
        if (!multipoles) continue;
        const int s = AddTrackingUnit("S", "EPOLE", 0.1);
        MultipoleOrder[s] = 3, EMultipoleKnL[s] = 2.0;
        const int o = AddTrackingUnit("O", "EPOLE", 0.1);
        MultipoleOrder[o] = -4, EMultipoleKnL[o] = 40.0, RollAngle[o] = 0.2;
        const int q = AddTrackingUnit("Q", "EQUAD", 0.1);
        EQuadK[q] = 0.1, MultipoleOrder[q] = 5, EMultipoleKnL[q] = 500.0, RollAngle[q] = 0.1;
    }
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    TrackingAperture = 1.0;
    ElemMatrices(false);
    return PeriodicRingOptics();
}

// A ring of electrostatic quadrupoles, bends and multipoles off momentum: every road takes particles once round
// alike; and without the multipoles the turn's fixed point leaves the first-order matrices' (the dispersion of the
// matrices for that momentum) as (dp/p)^2. (Crossed by their matrices, the units had kept it there exactly.)
TEST_F(OffMomentumTrackingTest, ElectrostaticRingsTrackOffMomentumAlikeOnEveryRoadAndToFirstOrderAsTheirMatrices) {
    ResetAllTables();
    Settings.TempFileStem = Path("QN123");
    ScreenColourBackground = 0x800000;
    ASSERT_TRUE(BuildElectrostaticRing(true));
    const Points in = {{2e-3, 1e-3, -1.5e-3, 5e-4}, {-5e-3, 2e-3, 3e-3, -1e-3}, {0, 0, 0, 0}};
    for (const double dp : {-4e-3, 3e-3}) {
        SCOPED_TRACE("dp/p " + std::to_string(dp));
        // Rounding along the different tables of each road: 1.5e-17 is left.
        for (const Points& out : EveryRoadAsTheSingleParticle(dp, in))
            for (std::size_t j = 0; j < 2; ++j)
                for (std::size_t r = 0; r < 4; ++r) EXPECT_NE(out[j][r], in[j][r]);
    }
    ResetAllTables();
    Settings.TempFileStem = Path("QN123");
    ScreenColourBackground = 0x800000;
    ASSERT_TRUE(BuildElectrostaticRing(false));
    for (const NamedRoad& road : Roads) {
        SCOPED_TRACE(road.name);
        double gap[2] = {};
        for (int k = 0; k < 2; ++k) {
            const double dp = k == 0 ? 1e-3 : 2e-3;
            // The first-order matrices' fixed point: the periodic dispersion of the matrices for dp/p.
            int status = 0;
            SaveNominalStrengths(status);
            OffMomentumMatrices(status, 1, dp);
            ASSERT_TRUE(PeriodicRingOptics());
            const double linear = DispX[1] * dp;
            RestoreNominalMatrices(status, 1);
            ASSERT_TRUE(PeriodicRingOptics());
            const FixedPoint f = FindFixedPoint(road.road, dp);
            ASSERT_TRUE(f.converged);
            gap[k] = f.x[0] - linear;
        }
        // 2.2e-6 m at dp/p 1e-3, 4.0001 times that at 2e-3.
        EXPECT_GT(std::fabs(gap[0]), 1e-6);
        EXPECT_NEAR(gap[1] / gap[0], 4.0, 0.01);
    }
}

// The chromaticity of rings of electrostatic units that the ring window gives by either formula, and on a ring whose
// rolled and skew units couple the planes the chromaticity of its normal modes, is the derivative of the tunes
// (eigentunes) of the tracked turns at dp/p +-1e-5: a ring of toroidal bends alone, the ring of toroidal bends and
// quadrupoles, the same with electrostatic dipoles for its bends, with vertical chicanes, and with a sextupole, a
// skew sextupole and a rolled quadrupole added; and the line forms on each flat ring taken as a line are the
// derivative of its tracked phase advance. (The electrostatic units had counted nothing: the window showed 0 where
// tracking gives -1.205 / -0.830 on the second ring.)
TEST_F(OffMomentumTrackingTest, ChromaticityOfElectrostaticRingsAndLinesIsTheTrackedDerivative) {
    for (int ring = 0; ring < 5; ++ring) {
        SCOPED_TRACE("ring " + std::to_string(ring));
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        if (ring == 0) {
            ASSERT_TRUE(BuildElectrostaticBendRing(8, 2.0, 0.5));
        } else {
            ASSERT_TRUE(BuildElectrostaticRing(false, ring == 2, ring == 3));
        }
        const bool coupled = ring == 4;
        if (coupled) {
            const int s = AddTrackingUnit("S", "EPOLE", 0.1);
            MultipoleOrder[s] = 3, EMultipoleKnL[s] = 2.0;
            const int k = AddTrackingUnit("K", "EPOLE", 0.1);
            MultipoleOrder[k] = -3, EMultipoleKnL[k] = 1.5;
            const int q = AddTrackingUnit("Q", "EQUAD", 0.1);
            EQuadK[q] = 0.3, RollAngle[q] = 0.2;
            Transmission[UnitCount + 1] = 1;
            ElemMatrices(false);
            ASSERT_TRUE(PeriodicRingOptics());
        }
        std::vector<std::array<double, 2>> window;
        if (coupled) {
            int status = 0, failedAt = 0;
            TengEdwardsRing(status, failedAt);
            ASSERT_EQ(status, 1);
            ASSERT_TRUE(PeriodicModeChromaticity());
            window.push_back(AsEigentuneDerivatives(TuneMode1, TuneMode2, ChromX, ChromZ));
        } else {
            for (void (*formula)() : {RingChromaticity, RingChromaticity2}) {
                formula();
                window.push_back(AsEigentuneDerivatives(TuneX, TuneZ, ChromX, ChromZ));
            }
        }
        const double dp = 1e-5;
        const CoupledFixedPoint p = FindCoupledFixedPoint(SingleParticleRoad, dp),
                                m = FindCoupledFixedPoint(SingleParticleRoad, -dp);
        ASSERT_TRUE(p.converged && m.converged);
        for (const std::array<double, 2>& c : window) {
            // Tunes of differenced Jacobians carry some 1e-10, 5e-6 of a quotient over 2e-5.
            ExpectClose((p.q[0] - m.q[0]) / (2 * dp), c[0], 1e-5, 1e-5, "dQ/(dp/p), the lower tune");
            ExpectClose((p.q[1] - m.q[1]) / (2 * dp), c[1], 1e-5, 1e-5, "dQ/(dp/p), the higher tune");
        }
        if (coupled) continue;
        // The ring as a line from its periodic values: the derivative of the phase advance over it [rad], the
        // entry's Twiss values held, of the trajectory that enters on the dispersion.
        const double bx = BetaX[1], ax = AlphaX[1], bz = BetaZ[1], az = AlphaZ[1];
        const auto advance = [&](double d) {
            double J[4][4];
            TurnWithJacobian(SingleParticleRoad, d, {DispX[1] * d, DispPrimeX[1] * d, 0, 0}, J);
            return std::array<double, 2>{std::atan2(J[0][1], bx * J[0][0] - ax * J[0][1]),
                                         std::atan2(J[2][3], bz * J[2][2] - az * J[2][3])};
        };
        const std::array<double, 2> up = advance(dp), down = advance(-dp);
        for (void (*formula)() : {LineChromaticity, LineChromaticity2}) {
            formula();
            ExpectClose((up[0] - down[0]) / (2 * dp), ChromX, 1e-5, 1e-5, "d mu_x/(dp/p) of the line");
            ExpectClose((up[1] - down[1]) / (2 * dp), ChromZ, 1e-5, 1e-5, "d mu_z/(dp/p) of the line");
        }
    }
}

// Electrostatic dipoles (EPOLE of order 1 or -1) off momentum cross as the bends of their frames on every road:
// the ring of toroidal bends and vertical chicanes of cylindrical ones, built of EBENDs or of EPOLEs, takes
// particles round alike by each road, the same bits or rounding of 1e-15, at every momentum, and each road as the
// single particle's. (The dipoles had crossed by matrices without dispersion, scaled to the momentum, which left
// the particles of the two rings up to 1.8e-2 m apart after a turn at dp/p -4e-3.)
TEST_F(OffMomentumTrackingTest, ElectrostaticDipolesTrackAsTheBendsOfTheirFramesOnEveryRoad) {
    const Points in = {{2e-3, 1e-3, -1.5e-3, 5e-4}, {-5e-3, 2e-3, 3e-3, -1e-3}, {0, 0, 0, 0}};
    const double dps[] = {-4e-3, 0.0, 3e-3};
    std::vector<Points> seen[2];
    for (bool dipoles : {false, true}) {
        SCOPED_TRACE(dipoles ? "dipoles" : "bends");
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        ScreenColourBackground = 0x800000;
        ASSERT_TRUE(BuildElectrostaticRing(true, dipoles, true));
        for (const double dp : dps) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            // Rounding along the different tables of each road: 1.5e-17 is left.
            for (const Points& out : EveryRoadAsTheSingleParticle(dp, in)) seen[dipoles ? 1 : 0].push_back(out);
        }
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (std::size_t k = 0; k < seen[0].size(); ++k)
        for (std::size_t j = 0; j < in.size(); ++j)
            for (std::size_t r = 0; r < 4; ++r) {
                SCOPED_TRACE("road " + std::to_string(k % std::size(Roads)) + " dp/p " +
                             std::to_string(dps[k / std::size(Roads)]) + " particle " + std::to_string(j));
                ExpectClose(seen[1][k][j][r], seen[0][k][j][r], 0, 1e-14, "row " + std::to_string(r));
                if (j == 0) {
                    EXPECT_NE(seen[1][k][j][r], in[j][r]);
                }
            }
}

// The ring in the tables rebuilt about its closed orbit of dp/p dp0 as the ring window's off-axis orbit command
// rebuilds it: the orbit's thin units inserted, the orbit closed for the strengths of that momentum, the lattice
// rebuilt about it at the orbit's momentum and analysed.
void RebuildAboutOffAxisOrbit(double dp0) {
    int status = 0;
    InsertOrbitUnits(status, false);
    ASSERT_EQ(status, OrbitUnitsInserted);
    ElemMatrices(false);
    ASSERT_TRUE(PeriodicRingOptics());
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    OffMomentumMatrices(status, 1, dp0);
    ASSERT_EQ(status, OffMomentumDone);
    StartOnDispersion(dp0);
    TrackClosureTurn();
    bool closedX = false, closedZ = false;
    CloseOffAxisOrbit(closedX, closedZ);
    ASSERT_TRUE(closedX && closedZ);
    RestoreNominalMatrices(status, -1);
    ASSERT_EQ(status, OffMomentumDone);
    OrbitGeometry(false, dp0);
    OffAxisOrbitOn = true;
    Momentum[1] *= 1 + dp0;
    EnergyProfile(status, false);
    ElemMatrices(false);
    ASSERT_TRUE(PeriodicRingOptics());
}

// Magnets rebuilt about an off-axis orbit (its bends, the quadrupoles and sextupoles that follow it, solenoids)
// cross off the rebuilt reference momentum by their own passage on every road: each is a passage step off
// momentum and ends a linear stretch of the map turn's reduced lattice, and particles at dp/p +-1e-3 of the
// rebuilt ring, off its orbit in both planes, come round alike by every road. (Their first-order matrices had
// crossed them, the reduced lattice multiplying them into its linear stretches.)
TEST_F(OffMomentumTrackingTest, MagnetsRebuiltAboutAnOffAxisOrbitCrossByTheirPassageOnEveryRoad) {
    const std::vector<OffMomentumRing> rings = Rings();
    const SolenoidRing solenoid = SolenoidRings()[0];
    const VerticalBendRing vertical = VerticalBendRings()[0];
    const OffMomentumRing cases[] = {rings[0], rings[2], {solenoid.name, solenoid.line, 1, {}, 0, ""},
                                     {vertical.name, vertical.line, 1, {}, 0, ""}};
    TTrackSwitches off;
    off.OffMomentum = off.Nonlinear = off.Coupling = true;
    for (const OffMomentumRing& ring : cases) {
        SCOPED_TRACE(ring.name);
        ASSERT_NO_FATAL_FAILURE(Build(ring));
        ASSERT_NO_FATAL_FAILURE(RebuildAboutOffAxisOrbit(3e-3));
        int paths = 0, solenoids = 0;
        for (int p = 1; p <= UnitCount; ++p) {
            if (!AxisPathUsable(p)) continue;
            ++paths;
            solenoids += UnitType[p] == "SOLEN" ? 1 : 0;
            TUnitStep step;
            step.Load(p, off);
            EXPECT_EQ(step.Kind, TStepKind::OrbitBend) << "position " << p;
            EXPECT_TRUE(IsReducedStopUnit(p, 1, true)) << "position " << p;
        }
        EXPECT_GT(paths, 24);
        EXPECT_EQ(solenoids, std::string_view(ring.name) == solenoid.name ? 2 : 0);
        for (double dp : {-1e-3, 1e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            const double x0 = DispX[1] * dp, xp0 = DispPrimeX[1] * dp, z0 = DispZ[1] * dp, zp0 = DispPrimeZ[1] * dp;
            const Points in = {{x0 + 2e-3, xp0 + 3e-4, z0 - 1.5e-3, zp0 + 2e-4},
                               {x0 - 1e-3, xp0, z0 + 2.5e-3, zp0 - 3e-4}};
            // The roads' vector paths and the reduced lattice's products round apart: 8e-18 is seen. (The map
            // turn's rows of the rebuilt magnets had not kept their paths: 2e-6 m.)
            EveryRoadAsTheSingleParticle(dp, in);
        }
    }
}

}  // namespace

}  // namespace latticor::testing
