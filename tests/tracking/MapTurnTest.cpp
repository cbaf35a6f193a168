// One turn of the Poincare map on the reduced lattice: the Courant-Snyder invariant and the tune of a single
// particle over many turns, agreement with full-lattice tracking with sextupoles on and off momentum, the map
// points and the map file, the loss test at the map unit and the ramps.
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TrackingFixture.h"
#include "beam/BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/Tracker.h"
#include "core/FileTestSupport.h"
#include "core/ParticleFiles.h"
#include "tracking/ParticleFileWriter.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"

namespace latticor::testing {
namespace {

class MapTurnTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
        for (int k = 1; k <= MaxMapPoints; ++k) MapPoints[k] = TMapPoint{};
    }
    // A map at unit `map` of the linear FODO ring.
    void LinearMap(int map) {
        ASSERT_TRUE(BuildLinearFodoRing(4));
        s.MapElement = map;
        int m = map;
        BuildReducedLattice(m);
        ASSERT_EQ(m, map);
        int status = 0;
        SaveNominalStrengths(status);  // what a rebuild for another dp/p scales from
        ASSERT_EQ(status, OffMomentumDone);
    }
    void OneParticle(double x, double xp, double z, double zp, double dpp = 0) {
        ParticleX[1] = x, ParticleX[2] = xp, ParticleZ[1] = z, ParticleZ[2] = zp;
        ParticleInfo[1].MomentumDeviation = dpp;
        ParticleInfo[1].Colour = 0x00FF00;
        s.StoredParticles = s.LiveParticles = 1;
    }
    void Turns(int n) {
        for (int k = 0; k < n; ++k) ASSERT_EQ(TrackMapTurn(s), MapTurnDone);
    }
    TMapTurnState s;
};

TEST_F(MapTurnTest, SingleParticleKeepsItsInvariantAndTurnsByTheTune) {
    for (int map : {1, 3}) {
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");  // the reset forgets the test's private directory
        s = {};
        ASSERT_NO_FATAL_FAILURE(LinearMap(map));
        const double bx = BetaX[map], ax = AlphaX[map], bz = BetaZ[map], az = AlphaZ[map];
        const double gx = (1 + ax * ax) / bx, gz = (1 + az * az) / bz;
        OneParticle(2e-3, 1e-4, -1e-3, 2e-4);
        auto inv = [](double x, double xp, double b, double a, double g) { return g * x * x + 2 * a * x * xp + b * xp * xp; };
        const double h = inv(2e-3, 1e-4, bx, ax, gx) + inv(-1e-3, 2e-4, bz, az, gz);
        ASSERT_NO_FATAL_FAILURE(Turns(2000));
        EXPECT_EQ(s.TurnCount, 2000);
        const double tune = MuX[UnitCount + 1] / (2 * std::numbers::pi);
        const double frac = tune - std::floor(tune);
        double prev = 0;
        for (int k = 1; k <= 2000; ++k) {
            const TMapPoint& p = MapPoints[k];
            // The quadrupoles' passages couple the planes of this ring of equal tunes by their kinematic terms:
            // the invariants exchange, their sum stays within 3e-6 of it (1.6e-6 over the 2000 turns: the terms'
            // share at these slopes).
            ExpectClose(inv(p.X, p.XP, bx, ax, gx) + inv(p.Z, p.ZP, bz, az, gz), h, 3e-6, 0,
                        "sum of the invariants, turn " + std::to_string(k));
            // normalised coordinates turn clockwise by 2 pi Q each turn
            const double xn = p.X / std::sqrt(bx), xnp = p.XP * std::sqrt(bx) + ax * p.X / std::sqrt(bx);
            const double phase = std::atan2(-xnp, xn);
            if (k > 1) {
                double d = (phase - prev) / (2 * std::numbers::pi);
                d -= std::floor(d);
                // within the kinematic terms' tune shift at these amplitudes, 2e-7
                ExpectClose(d, frac, 0, 1e-6, "turn-to-turn phase is the fractional tune");
            }
            prev = phase;
        }
    }
}

TEST_F(MapTurnTest, ReducedTurnEqualsFullLatticeTrackingWithSextupoles) {
    SetTrackingProtons();
    for (int c = 0; c < 3; ++c) {
        QuadK[AddTrackingUnit("QF", "QUADR", 0.4)] = -1.2;
        SextK[AddTrackingUnit("SF", "SEXTU", 0.2)] = 20.0 * (c + 1);
        AddTrackingUnit("D", "DRIFT", 0.8);
        QuadK[AddTrackingUnit("QD", "QUADR", 0.4)] = 1.2;
        SextK[AddTrackingUnit("SD", "SEXTU", 0.2)] = -30.0;
        AddTrackingUnit("D", "DRIFT", 0.8);
    }
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    ASSERT_TRUE(PeriodicSolution);
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    const std::vector<double> start = {3e-3, -2e-4, 2e-3, 1e-4};
    for (double dpp : {0.0, 2e-3, -3e-3}) {
        s = {};
        s.MapElement = 1;
        int m = 1;
        BuildReducedLattice(m);
        OneParticle(start[0], start[1], start[2], start[3], dpp);
        ASSERT_NO_FATAL_FAILURE(Turns(1));
        // the same particle element by element through the full lattice at its momentum
        OffMomentumMatrices(status, 1, dpp);
        ASSERT_EQ(status, OffMomentumDone);
        OrbitX[1] = start[0], OrbitX[2] = start[1], OrbitZ[1] = start[2], OrbitZ[2] = start[3];
        OrbitLong[1] = 0, OrbitLong[2] = dpp;
        TrackElements(1, UnitCount + 1, true, true, true, true, false, false, false, false, true);
        const int e = UnitCount + 1;
        const double want[4] = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
        const double got[4] = {ParticleX[1], ParticleX[2], ParticleZ[1], ParticleZ[2]};
        for (int q = 0; q < 4; ++q)
            ExpectClose(got[q], want[q], 1e-12, 1e-16, "dp/p " + std::to_string(dpp) + ": merged matrices round differently");
        EXPECT_EQ(s.MatrixDpP, dpp);
        EXPECT_EQ(ParticleInfo[1].MomentumDeviation, dpp);
        RestoreNominalMatrices(status, 1);
        // the sextupoles act: a linear lattice would give another point
        EXPECT_NE(UnitType[ExtraRowsFirst + 1], "MATRX");
    }
}

// Rows of every kind the turn moves: uncoupled and coupled stretches with dispersion in both planes, a rolled
// sextupole, a bend and a rolled quadrupole with sextupole components (kicks after an uncoupled and a coupled
// matrix), normal and skew electrostatic multipoles of orders 3 to 5, a sextupole of zero length and thin
// multipoles of every order, normal and skew.
void BuildEveryRowKind() {
    SetTrackingProtons();
    for (int c = 0; c < 2; ++c) {
        QuadK[AddTrackingUnit("QF", "QUADR", 0.4)] = -1.2;
        const int sf = AddTrackingUnit("SF", "SEXTU", 0.2);
        SextK[sf] = 15.0, RollAngle[sf] = 0.3;
        AddTrackingUnit("D", "DRIFT", 0.8);
        SkewQuadK[AddTrackingUnit("SQ", "SKEWQ", 0.2)] = 0.3;
        const int qd = AddTrackingUnit("QD", "QUADR", 0.4);
        QuadK[qd] = 1.2, SextK[qd] = -8.0, RollAngle[qd] = 0.2;
        for (int order : {3, -3}) {
            const int e = AddTrackingUnit("EP", "EPOLE", 0.1);
            MultipoleOrder[e] = order, EMultipoleKnL[e] = 0.5 * order;
        }
        for (int order : {4, -5}) {
            const int e = AddTrackingUnit("EH", "EPOLE", 0.0);
            MultipoleOrder[e] = order, EMultipoleKnL[e] = 20.0 * order, RollAngle[e] = 0.1;
        }
        for (int order : {3, 4, 5, -3, -4, -5}) {
            const int t = AddTrackingUnit("MP", "MPOLE", 0.0);
            MultipoleOrder[t] = order, MultipoleKnL[t] = 5.0 * order * std::abs(order);
            RollAngle[t] = order % 2 ? 0.15 : 0.0;
        }
        SextK[AddTrackingUnit("SZ", "SEXTU", 0.0)] = 5.0;
        const int bh = AddTrackingUnit("BH", "SBEND", 1.0);
        BendAngleX[bh] = 0.1, SextK[bh] = 3.0;
        BendAngleZ[AddTrackingUnit("BV", "SBEND", 1.0)] = 0.05;
        AddTrackingUnit("D", "DRIFT", 0.8);
    }
    for (int i = 1; i <= UnitCount; ++i) NormalisedDef[i] = true;
    ElemMatrices(false);
    int status = 0;
    SaveNominalStrengths(status);
    EXPECT_EQ(status, OffMomentumDone);
    int m = 1;
    BuildReducedLattice(m);
    EXPECT_EQ(m, 1);
}

TEST_F(MapTurnTest, ReducedRowsMoveParticlesAsTheTrackerDoes) {
    ASSERT_NO_FATAL_FAILURE(BuildEveryRowKind());
    // x, x', z, z', dp/p; off momentum the turn rebuilds the reduced rows, which the tracker then crosses
    const std::vector<std::vector<double>> starts = {
        {3e-3, -2e-4, 2e-3, 1e-4, 0}, {-1e-2, 1e-3, 5e-3, -2e-3, 2e-3}, {0, 0, 0, 0, -1e-3}};
    for (const std::vector<double>& c : starts) {
        s = {};
        OneParticle(c[0], c[1], c[2], c[3], c[4]);
        ASSERT_NO_FATAL_FAILURE(Turns(1));
        const int a = ExtraRowsFirst, e = ExtraRowsLast + 1;
        OrbitX[2 * a - 1] = c[0], OrbitX[2 * a] = c[1], OrbitZ[2 * a - 1] = c[2], OrbitZ[2 * a] = c[3];
        OrbitLong[2 * a - 1] = 0, OrbitLong[2 * a] = c[4];
        TrackElements(a, e, true, true, true, true, false, false, false, false, true);
        // the same arithmetic in the same order: equal, not only close
        EXPECT_EQ(ParticleX[1], OrbitX[2 * e - 1]);
        EXPECT_EQ(ParticleX[2], OrbitX[2 * e]);
        EXPECT_EQ(ParticleZ[1], OrbitZ[2 * e - 1]);
        EXPECT_EQ(ParticleZ[2], OrbitZ[2 * e]);
    }
}

TEST_F(MapTurnTest, MapAtASliceOfAnExactCavityMovesThroughThatSliceAsTheTracker) {
    // A ring with a cavity of four slices tracked exactly, the map taken inside it: the map unit's row takes
    // the lattice's slice from its own entrance, and the stretch behind it the rest of the turn.
    SetTrackingProtons(0.05);
    InstallRFStepRoutines();
    QuadK[AddTrackingUnit("QF", "QUADR", 0.4)] = -1.2;
    AddTrackingUnit("D", "DRIFT", 1.0);
    const int cav = AddSlicedCavity(4, 13, 400.0, 100.0, -0.5, 0.15);
    QuadK[AddTrackingUnit("QD", "QUADR", 0.4)] = 1.2;
    AddTrackingUnit("D", "DRIFT", 1.0);
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ElemMatrices(false);
    ASSERT_GT(Momentum[cav + 4], Momentum[cav] * 1.001) << "the cavity accelerates";
    const int map = cav + 1;
    s.MapElement = map;
    int m = map;
    BuildReducedLattice(m);
    ASSERT_EQ(m, map);
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    for (const double dpp : {0.0, 1e-3, -2e-3}) {
        const std::vector<double> c = {2e-3, -1e-4, -1e-3, 3e-4};
        OneParticle(c[0], c[1], c[2], c[3], dpp);
        ASSERT_NO_FATAL_FAILURE(Turns(1));
        // The tracker through the lattice's slice, then over the rows behind the map unit.
        OrbitX[2 * map - 1] = c[0], OrbitX[2 * map] = c[1], OrbitZ[2 * map - 1] = c[2], OrbitZ[2 * map] = c[3];
        OrbitLong[2 * map - 1] = 0, OrbitLong[2 * map] = dpp;
        // Off momentum the rows pass their magnets for the particle's own momentum, as the tracker does from
        // strengths scaled for dp/p dpp against the map unit.
        const TTablesMomentum tables{map, dpp};
        TrackElements(map, map + 1, true, true, true, true, false, false, false, false, true, &tables);
        const int a = ExtraRowsFirst + 1, e = ExtraRowsLast + 1;
        OrbitX[2 * a - 1] = OrbitX[2 * map + 1], OrbitX[2 * a] = OrbitX[2 * map + 2];
        OrbitZ[2 * a - 1] = OrbitZ[2 * map + 1], OrbitZ[2 * a] = OrbitZ[2 * map + 2];
        OrbitLong[2 * a - 1] = OrbitLong[2 * map + 1], OrbitLong[2 * a] = OrbitLong[2 * map + 2];
        TrackElements(a, e, true, true, true, true, false, false, false, false, true, &tables);
        const double want[4] = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
        const double got[4] = {ParticleX[1], ParticleX[2], ParticleZ[1], ParticleZ[2]};
        for (int q = 0; q < 4; ++q)
            // one slice and the condensed rows, the same steps: rounding
            ExpectClose(got[q], want[q], 1e-12, 1e-16,
                        "dp/p " + std::to_string(dpp) + " coordinate " + std::to_string(q + 1));
    }
}

TEST_F(MapTurnTest, ParticlesOfABlockMoveAsTheTrackerMovesEach) {
    // 37 particles (vectors and a tail) of one dp/p, two beyond the aperture on the way, some lost before.
    ASSERT_NO_FATAL_FAILURE(BuildEveryRowKind());
    TrackingAperture = 0.02;
    const int n = 37;
    for (int i = 1; i <= n; ++i) {
        const double a = 1e-3 * (i % 9 - 4), b = 2e-4 * (i % 5 - 2);
        ParticleX[2 * i - 1] = i == 5 || i == 30 ? 0.0199 : a, ParticleX[2 * i] = i == 5 || i == 30 ? 0.004 : b;
        ParticleZ[2 * i - 1] = -0.5 * a, ParticleZ[2 * i] = b;
        ParticleInfo[i] = TParticleInfo{1e-3, i % 11 == 0 ? 0x800000 : 0x00FF00};
    }
    s = {};
    s.StoredParticles = n, s.LiveParticles = n - 3;  // the turn rebuilds the rows for dp/p once
    std::vector<std::vector<double>> before;
    for (int i = 1; i <= n; ++i) before.push_back(ParticleVector(i));
    ASSERT_NO_FATAL_FAILURE(Turns(1));
    const int a = ExtraRowsFirst, e = ExtraRowsLast + 1;
    int beyond = 0;
    for (int i = 1; i <= n; ++i) {
        const std::vector<double>& c = before[i - 1];
        if (i % 11 == 0) {
            EXPECT_EQ(ParticleVector(i), c) << "a lost particle stays where it was";
            continue;
        }
        OrbitX[2 * a - 1] = c[0], OrbitX[2 * a] = c[1], OrbitZ[2 * a - 1] = c[2], OrbitZ[2 * a] = c[3];
        OrbitLong[2 * a - 1] = 0, OrbitLong[2 * a] = 1e-3;
        TrackElements(a, e, true, true, true, true, false, false, false, false, true);
        // The tracker carries only the positions past the aperture.
        const bool lost = std::fabs(OrbitX[2 * e - 1]) > 0.02 || std::fabs(OrbitZ[2 * e - 1]) > 0.02;
        beyond += lost;
        EXPECT_EQ(ParticleX[2 * i - 1], OrbitX[2 * e - 1]) << i;
        EXPECT_EQ(ParticleZ[2 * i - 1], OrbitZ[2 * e - 1]) << i;
        if (lost) continue;
        EXPECT_EQ(ParticleX[2 * i], OrbitX[2 * e]) << i;
        EXPECT_EQ(ParticleZ[2 * i], OrbitZ[2 * e]) << i;
    }
    EXPECT_EQ(beyond, 2);
}

TEST_F(MapTurnTest, MapPointsAndTheMapFile) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    OneParticle(1e-3, 0, 5e-4, 0);
    ASSERT_NO_FATAL_FAILURE(Turns(3000));
    EXPECT_EQ(MapPoints[1].X, 1e-3);
    EXPECT_NE(MapPoints[2200].X, 0.0);
    const std::string file = Path("orbit.map");
    ASSERT_EQ(WriteMapFile(file, s.TurnCount), 0);
    std::vector<std::string> lines = Lines(ReadAll(file));
    ASSERT_EQ(lines.size(), 2201u);
    EXPECT_EQ(lines.front(), MapFileHeadLine(2200)) << "the first line gives the count of points";
    lines.erase(lines.begin());
    const int r = ExtraRowsFirst;
    const double h = 1e-6 * (1 + AlphaX[r] * AlphaX[r]) / BetaX[r] + 2.5e-7 * (1 + AlphaZ[r] * AlphaZ[r]) / BetaZ[r];
    for (const std::string& l : {lines.front(), lines.back()}) {
        ASSERT_EQ(l.size(), 240u) << l;
        for (int f = 0; f < 10; ++f) EXPECT_EQ(l[24 * f + 23], ',') << l;
        // fields 9 and 10: the invariants, which the quadrupoles' kinematic terms exchange on this ring of equal
        // tunes; their sum stays within 1e-6 of it (3.6e-7 over the turns)
        ExpectClose(std::stod(l.substr(24 * 8, 23)) + std::stod(l.substr(24 * 9, 23)), h, 1e-6, 0,
                    "the invariants in the file");
    }
    int count = 0, live = 0;
    ASSERT_EQ(count, 0);
    int status = -1;
    ReadMapFile(file, count, live, 0.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 2200);
    ExpectClose(ParticleX[2 * 2200 - 1], MapPoints[2200].X, 1e-14, 0, "the file keeps 15 significant digits");
    // fewer turns than points: one record per turn; none at all after no turn
    for (int turns : {0, 7}) EXPECT_EQ(Lines(MapFileText(turns)).size(), static_cast<std::size_t>(turns) + 1);
}

TEST_F(MapTurnTest, SeveralParticlesWriteNoMapPoints) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    OneParticle(1e-3, 0, 0, 0);
    ParticleX[3] = 2e-3, ParticleInfo[2].Colour = 0xFF;
    s.StoredParticles = s.LiveParticles = 2;
    ASSERT_NO_FATAL_FAILURE(Turns(3));
    EXPECT_EQ(MapPoints[1].X, 0.0);
    EXPECT_EQ(s.TurnCount, 3);
}

TEST_F(MapTurnTest, LossAtTheApertureOfTheMapUnit) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    struct TCase {
        double X, Z;
        bool Lost;
    };
    const double a = TrackingAperture;
    for (const TCase c : {TCase{a, 0, false}, TCase{0, -a, false}, TCase{std::nextafter(a, 1.0), 0, true},
                          TCase{0, -std::nextafter(a, 1.0), true}}) {
        s.TurnCount = 0;
        s.Busy = true;
        OneParticle(c.X, 0, c.Z, 0);
        ASSERT_EQ(TrackMapTurn(s), MapTurnDone);
        EXPECT_EQ(s.LiveParticles, c.Lost ? 0 : 1) << c.X << " " << c.Z;
        EXPECT_EQ(ParticleInfo[1].Colour == 0x800000, c.Lost);
        EXPECT_EQ(s.Busy, !c.Lost) << "a run ends when no particle is left";
    }
    // with the wall shown, the chamber of the map unit decides (0.1 m half widths)
    s.ShowWall = true;
    OneParticle(0.11, 0, 0, 0);
    ASSERT_EQ(TrackMapTurn(s), MapTurnDone);
    EXPECT_EQ(s.LiveParticles, 0);
    s.SeparatrixMode = true;  // the search ignores the wall
    OneParticle(0.11, 0, 0, 0);
    ASSERT_EQ(TrackMapTurn(s), MapTurnDone);
    EXPECT_EQ(s.LiveParticles, 1);
}

TEST_F(MapTurnTest, RampsMoveTheMomentumOfEveryStoredParticle) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    struct TCase {
        double MomentumRamp, FieldRamp, DpP;
    };
    for (const TCase c : {TCase{1e-5, 1e-5, 0}, TCase{2e-5, 0, 4e-5}, TCase{0, 1e-5, -2e-5}}) {
        s = {};
        s.MomentumRampPerTurn = c.MomentumRamp, s.FieldRampPerTurn = c.FieldRamp;
        OneParticle(1e-3, 0, 0, 0);
        ParticleInfo[2] = {0.0, 0x800000};  // a lost particle is ramped too
        s.StoredParticles = 2;
        ASSERT_NO_FATAL_FAILURE(Turns(2));
        ExpectClose(ParticleInfo[1].MomentumDeviation, c.DpP, 0, 1e-18, "two turns of ramp");
        ExpectClose(ParticleInfo[2].MomentumDeviation, c.DpP, 0, 1e-18, "two turns of ramp");
        EXPECT_EQ(s.MatrixDpP, ParticleInfo[1].MomentumDeviation) << "the lattice follows the ramp";
    }
}

// A field ramp that takes a particle's momentum to zero loses it, as the tracker does, rather than rebuilding
// the lattice for no rigidity; what the map window then saves reads back whole.
TEST_F(MapTurnTest, ARampToNoMomentumLosesTheParticleAndItsFileReadsBack) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    s.FieldRampPerTurn = 0.5;
    OneParticle(1e-3, 0, 0, 0, -0.25);
    ASSERT_NO_FATAL_FAILURE(Turns(2));
    EXPECT_EQ(ParticleInfo[1].MomentumDeviation, -1.25);
    EXPECT_EQ(s.LiveParticles, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(ParticleInfo[1].Colour), ScreenColourBackground);
    EXPECT_TRUE(std::isfinite(ParticleX[1]) && std::isfinite(ParticleX[2])) << "never moved without rigidity";
    const std::string file = Path("ramped.pnt");
    ASSERT_EQ(WriteParticleFile(file, 1), 0);
    int count = 0, live = 0, status = -1;
    ReadParticleFile(file, count, live, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(ParticleInfo[1].MomentumDeviation, -1.25);
}

TEST_F(MapTurnTest, HighPrecisionTracksAboutTheRebuiltOrbitWithoutLongitudinalDeviation) {
    ASSERT_NO_FATAL_FAILURE(LinearMap(1));
    // A rebuild that only moves the orbit: the particle is tracked about it on the nominal matrices.
    const std::array<double, 4> orbit{0.002, -1e-4, 0.001, 2e-4};
    int rebuilds = 0;
    s.HighPrecision = true;
    s.Rebuild = [&](TMapTurnState& t) {
        ++rebuilds;
        t.MapClosedOrbit = orbit;
        return MapTurnDone;
    };
    OneParticle(0.003, 1e-4, 0.002, 0, 0.004);
    const std::vector<double> expect =
        ThroughMatrices(ExtraRowsFirst, ExtraRowsLast + 1, {0.001, 2e-4, 0.001, -2e-4, 0.0, 0.0});
    ASSERT_NO_FATAL_FAILURE(Turns(1));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(s.MatrixDpP, 0.004);
    const double got[4] = {ParticleX[1], ParticleX[2], ParticleZ[1], ParticleZ[2]};
    for (int k = 0; k < 4; ++k)
        ExpectClose(got[k], expect[k] + orbit[k], 1e-12, 1e-15, "the deviation from the orbit, dp/p 0 on track");
    ASSERT_NO_FATAL_FAILURE(Turns(1));
    EXPECT_EQ(rebuilds, 1) << "the same dp/p needs no second rebuild";
    // A failed rebuild abandons the turn: the code comes back, no turn is counted, the particle stays.
    ParticleInfo[1].MomentumDeviation = 0.005;
    s.Rebuild = [](TMapTurnState&) { return 1234; };
    const double x = ParticleX[1];
    EXPECT_EQ(TrackMapTurn(s), 1234);
    EXPECT_EQ(s.TurnCount, 2);
    EXPECT_EQ(ParticleX[1], x);
    EXPECT_EQ(s.MatrixDpP, 0.004);
}

}  // namespace
}  // namespace latticor::testing
