// The high-precision rebuild of the map lattice, as the map window installs it, on a ring whose energy profile
// offsets the magnets' reference momenta: electrons radiating in the bends of a ring of sector bends with
// sextupoles. The fixed point and the tunes of the rebuilt map against the normal-precision map and the
// single-particle tracker, at dp/p 0 and off it.
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/CalcDriver.h"
#include "beam/OffMomentum.h"
#include "core/Accessors.h"
#include "core/FileTestSupport.h"
#include "core/Globals.h"
#include "core/ParticleCatalogue.h"
#include "core/TempStore.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SingleParticle.h"
#include "tracking/TrackingFixture.h"
#include "trackingui/MapRebuild.h"
#include "trackingui/TrackingOptics.h"

namespace latticor::testing {
namespace {

using Coords = std::array<double, 4>;  // x [m], x' [rad], z [m], z' [rad]
using CoordsList = std::vector<Coords>;

// The fixed point of a turn and the fractional tunes of its Jacobian's plane blocks (the ring is flat).
struct TurnFixedPoint {
    Coords x{};
    double qx = 0, qz = 0;
};

double BlockTune(double m11, double m12, double m22) {
    const double q = std::acos(std::fmax(-1.0, std::fmin(1.0, (m11 + m22) / 2))) / (2 * std::numbers::pi);
    return m12 < 0 ? 1 - q : q;
}

// Newton steps on the turn from `start`, its Jacobian by central differences.
template <class Turn>
TurnFixedPoint FindTurnFixedPoint(Turn&& turn, const Coords& start) {
    TurnFixedPoint f;
    f.x = start;
    double J[4][4] = {};
    bool converged = false;
    for (int it = 0; it < 12 && !converged; ++it) {
        const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
        CoordsList probes{f.x};
        for (std::size_t k = 0; k < 4; ++k)
            for (double sign : {1.0, -1.0}) {
                Coords p = f.x;
                p[k] += sign * h[k];
                probes.push_back(p);
            }
        const CoordsList out = turn(probes);
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t r = 0; r < 4; ++r) J[r][k] = (out[1 + 2 * k][r] - out[2 + 2 * k][r]) / (2 * h[k]);
        converged = true;
        for (std::size_t b : {0u, 2u}) {
            const double a11 = J[b][b] - 1, a12 = J[b][b + 1], a21 = J[b + 1][b], a22 = J[b + 1][b + 1] - 1;
            const double r1 = f.x[b] - out[0][b], r2 = f.x[b + 1] - out[0][b + 1];
            const double det = a11 * a22 - a12 * a21;
            const double s1 = (r1 * a22 - a12 * r2) / det, s2 = (a11 * r2 - a21 * r1) / det;
            f.x[b] += s1;
            f.x[b + 1] += s2;
            if (std::fabs(s1) > 1e-13 || std::fabs(s2) > 1e-14) converged = false;
        }
    }
    EXPECT_TRUE(converged) << "the Newton steps on the turn";
    f.qx = BlockTune(J[0][0], J[0][1], J[1][1]);
    f.qz = BlockTune(J[2][2], J[2][3], J[3][3]);
    return f;
}

// The beam's momentum offset at its entry, whether a thin quadrupole of no strength follows the ring's first
// drift (unit 3): the rebuild inserts its orbit units behind it, which moves every later unit on by two, and
// whether every magnet is given by its fields, converted at the magnets' reference momenta.
struct RingOptions {
    double EntryOffset = 0;
    bool ThinLens = false;
    bool Fields = false;
};

class MapRebuildTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
        ASSERT_NO_FATAL_FAILURE(BuildRadiatingRing());
        OpenMap();
    }

    // The ring track_fodo_sext1 of the tracking kernel tests (12 cells QF SF B QD SD B, 24 sector bends of 2.2 m)
    // for 3 GeV electrons with synchrotron radiation on, analysed as the ring window does: behind the first bend
    // the energy profile offsets their momentum from the magnets' reference momenta.
    void BuildRadiatingRing(const RingOptions& o = {}) {
        struct Unit {
            const char* type;
            double L, k1, k2, angle;
        };
        const Unit qf{"QUADR", 0.3, 0.95, 0, 0}, qd{"QUADR", 0.3, -0.9, 0, 0}, sf{"SEXTU", 0.2, 0, 1.1, 0},
            sd{"SEXTU", 0.2, 0, -1.7, 0}, b{"SBEND", 2.2, 0, 0, 2 * std::numbers::pi / 24}, d{"DRIFT", 0.35, 0, 0, 0};
        UnitCount = 0;
        SetTrackingProtons(3.0 - 0.9382720882);
        for (int c = 0; c < 12; ++c)
            for (const Unit& u : {qf, d, sf, d, b, d, qd, d, sd, d, b, d}) {
                const int i = AddTrackingUnit(u.type, u.type, u.L);
                QuadK[i] = -u.k1;
                SextK[i] = -u.k2;
                BendAngleX[i] = u.angle;
                if (o.ThinLens && i == 2) ThinQuadKL[AddTrackingUnit("TQ", "THINQ", 0)] = 0;
            }
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        TrackingAperture = 1.0;
        SetRadiatingElectrons(3.0);
        MomentumOffset[1] = Settings.EntryMomentumOffset = o.EntryOffset;
        WorkingWindow = "ring";
        ClosedRing = true;
        int status = 0;
        CalcOptics(status, nullptr, true, true, true, false);
        ASSERT_EQ(status, 1);
        if (o.Fields) {
            for (int i = 1; i <= UnitCount; ++i) {
                const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i), sextupole = SextGradientOf(i),
                             thin = ThinQuadFieldOf(i);
                NormalisedDef[i] = false;
                BendAngleX[i] = bend, QuadK[i] = gradient, SextK[i] = sextupole, ThinQuadKL[i] = thin;
            }
            CalcOptics(status, nullptr, true, true, true, false);
            ASSERT_EQ(status, 1);
        }
        ASSERT_LT(MomentumOffset[UnitCount + 1] - MomentumOffset[1], -2.5e-4)
            << "the ring radiates 2.8e-4 of its momentum a turn";
        ASSERT_TRUE(AnyOffReference(1, 0.0));
    }

    // What the map window keeps as it opens at the map unit: the nominal strengths, the lattice and its
    // reference; the high-precision rebuild as the window installs it.
    void OpenMap(int mapUnit = 1) {
        map_ = mapUnit;
        int status = 0;
        SaveNominalStrengths(status);
        ASSERT_EQ(status, OffMomentumDone);
        units_ = UnitCount;
        SaveTempTables(status, 190, MapLatticeFile, UnitCount);
        ASSERT_EQ(status, StatusStoreOk);
        reference_.Capture();
        int map = map_;
        BuildReducedLattice(map);
        ASSERT_EQ(map, map_);
        normal_ = high_ = TMapTurnState{};
        normal_.MapElement = high_.MapElement = map_;
        high_.HighPrecision = true;
        high_.Rebuild = [this](TMapTurnState& s) {
            return RebuildHighPrecision(s, nullptr, units_, reference_, [](double) { return true; });
        };
    }

    // The window's reset: the lattice the map opened on, its nominal reduced lattice, and the map state cleared.
    void ResetMap(TMapTurnState& s) {
        UnitCount = units_;
        int status = 0, count = 0;
        LoadTempTables(status, 190, MapLatticeFile, count, 1);
        ASSERT_EQ(status, StatusStoreOk);
        reference_.Restore();
        ASSERT_EQ(RecomputeTrackingOptics(nullptr), 1);
        SaveNominalStrengths(status);
        int map = map_;
        BuildReducedLattice(map);
        s.StepDpP = s.MatrixDpP = 0;
        s.MatrixOffReference = false;
        s.MapClosedOrbit = {0, 0, 0, 0};
    }

    static CoordsList MapTurn(TMapTurnState& s, double dp, const CoordsList& in) {
        s.StoredParticles = s.LiveParticles = static_cast<int>(in.size());
        for (std::size_t j = 0; j < in.size(); ++j) {
            const int i = static_cast<int>(j) + 1;
            ParticleX[2 * i - 1] = in[j][0], ParticleX[2 * i] = in[j][1];
            ParticleZ[2 * i - 1] = in[j][2], ParticleZ[2 * i] = in[j][3];
            ParticleInfo[i] = TParticleInfo{dp, 0x0000FF};
        }
        EXPECT_EQ(TrackMapTurn(s), MapTurnDone);
        EXPECT_EQ(s.LiveParticles, static_cast<int>(in.size()));
        CoordsList out(in.size());
        for (std::size_t j = 0; j < in.size(); ++j) {
            const int i = static_cast<int>(j) + 1;
            out[j] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
        }
        return out;
    }
    // The single particle once round from the map unit, as the tracking dialog runs it: from unit 1 to the
    // lattice exit, from a later unit over the turns of the ring to that unit again.
    CoordsList TrackedTurn(double dp, const CoordsList& in) const {
        int status = 0;
        PrepareSingleParticleMatrices(status, map_, dp);
        EXPECT_EQ(status, SingleMatricesReady);
        CoordsList out;
        const int e = UnitCount + map_;
        MultiTurn = map_ > 1;
        for (const Coords& p : in) {
            TSingleParticleRun r;
            r.Start = map_, r.Turns = 2;
            r.X = p[0], r.XSlope = p[1], r.Z = p[2], r.ZSlope = p[3], r.DpP = dp;
            TrackSingleParticle(r);
            out.push_back({OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]});
        }
        MultiTurn = false;
        RestoreNominalMatrices(status, 1);
        EXPECT_EQ(status, OffMomentumDone);
        return out;
    }

    TurnFixedPoint Tracked(double dp) {
        return FindTurnFixedPoint([&](const CoordsList& in) { return TrackedTurn(dp, in); }, Start(dp));
    }
    // At dp/p 0 the limit of small deviations: the mean of the tracked turn's fixed points and tunes at dp/p
    // +-1e-8, which passes every magnet for the particle's momentum.
    TurnFixedPoint TrackedLimit() {
        const double h = 1e-8;
        const TurnFixedPoint above = Tracked(h), below = Tracked(-h);
        TurnFixedPoint limit;
        for (std::size_t k = 0; k < 4; ++k) limit.x[k] = (above.x[k] + below.x[k]) / 2;
        limit.qx = (above.qx + below.qx) / 2;
        limit.qz = (above.qz + below.qz) / 2;
        return limit;
    }
    TurnFixedPoint Normal(double dp) {
        return FindTurnFixedPoint([&](const CoordsList& in) { return MapTurn(normal_, dp, in); }, Start(dp));
    }
    // In high precision from the map as it stands (reset: as the window opened it); the lattice the rebuilds
    // leave is given back afterwards.
    TurnFixedPoint High(double dp, bool reset = true) {
        if (reset) ResetMap(high_);
        const TurnFixedPoint f =
            FindTurnFixedPoint([&](const CoordsList& in) { return MapTurn(high_, dp, in); }, Start(dp));
        ResetMap(high_);
        return f;
    }
    Coords Start(double dp) const { return {DispX[map_] * dp, DispPrimeX[map_] * dp, 0, 0}; }

    static void ExpectAlike(const TurnFixedPoint& got, const TurnFixedPoint& want, double orbit, double tune,
                            const std::string& what) {
        for (std::size_t k = 0; k < 4; ++k)
            ExpectClose(got.x[k], want.x[k], 0, k % 2 == 0 ? orbit : orbit / 5, what + ", coordinate " +
                                                                                 std::to_string(k + 1));
        ExpectClose(got.qx, want.qx, 0, tune, what + ", Qx");
        ExpectClose(got.qz, want.qz, 0, tune, what + ", Qz");
    }

    int units_ = 0, map_ = 1;
    TMapReference reference_;
    TMapTurnState normal_, high_;
};

// Where the profile offsets the magnets, the high-precision map is rebuilt for those offsets at every dp/p, 0
// included, as the normal-precision map is: its fixed point and tunes are those of the normal-precision map and
// of the tracked turn. (At dp/p 0 it had kept the nominal lattice, as if the ring did not radiate: its fixed point
// on the axis, 4.07e-4 m from theirs, its tunes 2.0e-4 and 3.1e-4 away.)
TEST_F(MapRebuildTest, OnARadiatingRingTheRebuiltMapHasTheFixedPointAndTunesOfTheTrackedTurn) {
    struct Case {
        double dp, orbit, tune;
        const char* why;
    };
    // The quadrupoles and sextupoles that the rebuild makes bends along the orbit radiate in its energy profile,
    // by the orbit's deflection in them, which the closure of the orbit and the other roads do not: 2.2e-9 m and
    // 3.8e-9 m at dp/p +-1e-3 (6e-11 m without), the tunes 2.2e-9 to 5.4e-9 apart. At dp/p 0 the other roads
    // cross the magnets from the map unit to the first bend, that bend included, by their first-order matrices,
    // these being at their reference momenta, though the orbit passes them 4.1e-4 m off the axis: 2.2e-9 m, and
    // their tunes differ from the rebuilt map's by 4.3e-6 and 5.7e-6.
    const Case cases[] = {{0.0, 1e-8, 1e-5, "the other roads' matrices on the orbit off the axis"},
                          {1e-3, 1e-8, 1e-8, "the radiation of the magnets along the rebuilt orbit"},
                          {-1e-3, 1e-8, 1e-8, "the radiation of the magnets along the rebuilt orbit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        const TurnFixedPoint tracked = Tracked(c.dp), normal = Normal(c.dp), high = High(c.dp);
        ASSERT_GT(std::fabs(tracked.x[0] - DispX[1] * c.dp), 3e-4) << "the radiation moves the orbit";
        ExpectAlike(high, normal, c.orbit, c.tune, std::string("against the normal-precision map: ") + c.why);
        ExpectAlike(high, tracked, c.orbit, c.tune, std::string("against the tracked turn: ") + c.why);
    }
}

// At dp/p 0 the rebuilt map is the limit of those of small deviations: its fixed point and tunes are the mean of
// the tracked turn's at dp/p +-1e-8, which passes every magnet for the particle's momentum; and it is the same
// lattice whether the map's first particle has dp/p 0 or one of another dp/p came first. (It had been the nominal
// lattice for the first, its fixed point 4.07e-4 m from the limit and its tunes 2.1e-4 and 3.2e-4, and after the
// other a lattice whose orbit was closed without the offsets in the strengths, 6.9e-8 m from the limit.)
TEST_F(MapRebuildTest, AtDpP0OnARadiatingRingTheRebuiltMapIsTheLimitOfSmallDeviations) {
    const TurnFixedPoint limit = TrackedLimit();
    const TurnFixedPoint first = High(0.0);
    // The mean leaves the second-order dispersion, 1e-16 m; the rebuilt rows and the passages differ by 8e-12 m and
    // 1e-10 in the tunes.
    ExpectAlike(first, limit, 1e-10, 1e-9, "against the limit of the tracked turns");
    // A particle of dp/p 1e-3 first, in the same map.
    MapTurn(high_, 1e-3, {Start(1e-3)});
    ASSERT_EQ(high_.MatrixDpP, 1e-3);
    const TurnFixedPoint after = High(0.0, false);
    ExpectAlike(after, first, 0, 0, "after a particle of dp/p 1e-3");
}

// The map taken at a later unit, with the particle's dp/p referred to the magnets' reference momentum there, is
// the turn of the particle from that unit round to it: the units before the map unit meet it with the momentum
// the turn brings them. The rebuilt map's fixed point and tunes are those of the tracked turn started at the map
// unit (at dp/p 0 their limit of small deviations), in the same lattice whether or not a particle of another dp/p
// came first; the normal-precision map's are the tracked turn's too. Behind the ring's first bend, with the beam
// entering off the magnets' reference momentum, and behind the orbit units that the rebuild inserts before the
// map unit. (The rebuild had referred the dp/p to unit 1 and closed the orbit from there with it: behind the bend
// its fixed point was 1.0e-5 m and 4.5e-5 rad away, its tunes 4.7e-5 and 5.5e-5; the beam's entry offset it had
// counted once more in the rebuilt lattice's reference momentum, its tunes 4.7e-4 and 5.4e-4 away at unit 1; and
// behind the inserted units, had it found the map unit where they moved it only for the reduced lattice, it
// would have scaled the strengths against the unit two places before: 1.5e-4 m, 1.3e-5 in the tunes.) With the
// magnets given by their fields, the rebuilt lattice converts them at the orbit's momentum at each magnet, which
// the energy profile takes away from that at unit 1, its reference. (It had converted them at that reference:
// at unit 1 the tunes 2.5e-4 and 3.3e-4 below the tracked turn's, behind the bend 2.5e-4 and 3.3e-4 above, the
// fixed point right.)
TEST_F(MapRebuildTest, AtAnyMapUnitTheRebuiltMapIsTheTurnFromThatUnit) {
    struct Case {
        const char* what;
        RingOptions ring;
        int map;
    };
    const Case cases[] = {{"behind the first bend", {}, 7},
                          {"at unit 1, the beam entering 2e-4 above the magnets' reference momentum", {2e-4}, 1},
                          {"behind the first bend, the beam entering 2e-4 above", {2e-4}, 7},
                          {"behind the first bend and the orbit units of a thin lens before it", {0, true}, 8},
                          {"at unit 1, the magnets given by their fields", {0, false, true}, 1},
                          {"behind the first bend, the magnets given by their fields", {0, false, true}, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BuildRadiatingRing(c.ring));
        OpenMap(c.map);
        if (c.map > 1) {
            ASSERT_LT(MomentumOffset[c.map] - MomentumOffset[1], -1e-5) << "behind the radiating bend";
        }
        for (double dp : {0.0, 1e-3, -1e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            const TurnFixedPoint tracked = Tracked(dp);
            ExpectAlike(Normal(dp), tracked, 1e-15, 1e-10, "the normal-precision map against the tracked turn");
            // Off dp/p 0 the magnets' radiation along the rebuilt orbit (see above) sets them apart by some 4e-9.
            const TurnFixedPoint high = High(dp);
            if (dp == 0) ExpectAlike(high, TrackedLimit(), 1e-10, 1e-9, "against the limit of the tracked turns");
            else ExpectAlike(high, tracked, 1e-8, 1e-8, "against the tracked turn");
            MapTurn(high_, 2e-3, {Start(2e-3)});
            ASSERT_EQ(high_.MatrixDpP, 2e-3);
            // Behind the inserted units a rebuild after another differs from the first by rounding, 4e-13 in the
            // tunes.
            ExpectAlike(High(dp, false), high, 1e-15, 1e-12, "after a particle of dp/p 2e-3");
        }
    }
}

}  // namespace
}  // namespace latticor::testing
