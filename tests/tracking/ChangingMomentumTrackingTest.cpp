// Magnets crossed at a momentum that departs from their reference: with synchrotron radiation, behind a
// momentum kick, and about a lattice rebuilt for an off-axis orbit, on every road.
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
