// The steps of units for particles tracked off momentum: quadrupoles, sextupoles and bends crossed by their
// passage for the particle's own momentum against the independent hard-edge tracker, and the units that keep
// their usual step.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "HardEdgeTracker.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "optics/ElementMatrices.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class OffMomentumStepsTest : public LatticorTest {
protected:
    // The lattice of the one magnet e for 3 GeV total energy protons, its strengths scaled to dp/p as the
    // tracking roads scale them.
    static void OneMagnet(const TrackedElement& e, double dp) {
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        KinEnergy[1] = 3.0 - RestMass;
        const int i = AddUnit("M", e.type, e.L);
        QuadK[i] = e.K;
        SextK[i] = e.S;
        (e.vertical ? BendAngleZ : BendAngleX)[i] = e.angle;
        EdgeAngle1[i] = e.e1;
        EdgeAngle2[i] = e.e2;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ScaleStrengthsAt(1, 1, dp);
        ElemMatrices(false);
    }
};

// x, x', z, z' [m, rad] of the particles the magnets are crossed by: a block of vectors of four and a tail.
std::vector<std::array<double, 4>> Crossing() {
    const std::array<double, 4> starts[] = {{2e-3, 3e-4, -1e-3, 2e-4}, {-4e-3, -1e-3, 2e-3, 5e-4}, {5e-3, 2e-3, 0, 0}};
    std::vector<std::array<double, 4>> block;
    for (int j = 0; j < 11; ++j) {
        std::array<double, 4> x = starts[j % 3];
        for (double& c : x) c *= 1 + 0.1 * j;
        block.push_back(x);
    }
    return block;
}

TEST_F(OffMomentumStepsTest, IntegratedMagnetsMoveParticlesAsTheHardEdgeTracker) {
    const double a = 2 * Pi / 24;
    const TrackedElement magnets[] = {
        {"SEXTU", 0.3, 0, 0, 0, 0, -18.0},
        {"QUADR", 0.4, -1.5, 0, 0, 0, 6.0},
        {"QUADR", 0.3, 4.0, 0, 0, 0, -25.0},              // a strong defocusing one
        {"QUADR", 0.4, -1.5},                             // quadrupoles without a sextupole strength: the lens
        {"QUADR", 0.9, 5.0},                              // and its kinematic rest, in several steps
        {"SBEND", 1.4, 0.4, a, a / 2, a / 2, 0},          // rectangular, with a gradient
        {"SBEND", 1.0, -0.3, -0.1, 0.05, -0.08, 2.0},     // turning right, sextupole field
        {"SBEND", 1.2, 0.2, 0.08, 0.04, 0.0, 0.0, true},  // vertical
    };
    const std::vector<std::array<double, 4>> block = Crossing();
    const int n = static_cast<int>(block.size());
    for (const TrackedElement& m : magnets) {
        for (double dp : {-3e-3, 2e-3}) {
            SCOPED_TRACE(m.type + std::string(m.vertical ? " vertical" : "") + " L " + std::to_string(m.L) +
                         " dp/p " + std::to_string(dp));
            ASSERT_NO_FATAL_FAILURE(OneMagnet(m, dp));
            TUnitStep step;
            TTrackSwitches s;
            s.OffMomentum = true;
            step.Load(1, s);
            ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
            std::vector<double> six[6], four[6];
            for (int r = 0; r < 6; ++r)
                for (const std::array<double, 4>& x : block) six[r].push_back(r < 4 ? x[r] : r == 5 ? dp : 0.0);
            for (int r = 0; r < 6; ++r) four[r] = six[r];
            double* const c6[6] = {six[0].data(), six[1].data(), six[2].data(), six[3].data(), six[4].data(),
                                   six[5].data()};
            double* const c4[6] = {four[0].data(), four[1].data(), four[2].data(), four[3].data(), four[4].data(),
                                   four[5].data()};
            step.Move(c6, 6, n);
            step.Move(c4, 4, n);
            const TrackedRing one{{m}, 1};
            const double P = 1 + dp;
            for (int j = 0; j < n; ++j) {
                const std::array<double, 4>& x = block[static_cast<std::size_t>(j)];
                // The tracker moves a particle alone; a block moves it the same, four rows or six.
                OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = x[2], OrbitZ[2] = x[3];
                OrbitLong[1] = 0, OrbitLong[2] = dp;
                TrackElements(1, 2, true, true, true, true, false, false, false, false, true);
                const double alone[6] = {OrbitX[3], OrbitX[4], OrbitZ[3], OrbitZ[4], OrbitLong[3], OrbitLong[4]};
                for (int r = 0; r < 6; ++r) EXPECT_EQ(six[r][j], alone[r]) << "particle " << j << " row " << r;
                for (int r = 0; r < 4; ++r) EXPECT_EQ(four[r][j], alone[r]) << "particle " << j << " row " << r;
                // The hard-edge tracker's canonical momenta from the slopes and back.
                const double n0 = std::sqrt(1 + x[1] * x[1] + x[3] * x[3]);
                const TrackedState t = TrackCell({x[0], P * x[1] / n0, x[2], P * x[3] / n0}, one, dp);
                const double ps = std::sqrt(P * P - t[1] * t[1] - t[3] * t[3]);
                const double want[4] = {t[0], t[1] / ps, t[2], t[3] / ps};
                // Its steps of 4 mm against ours leave 4e-11; finding the exit face on the orbit continued straight
                // leaves terms of third order in the amplitude, 5e-8 of x' at 9 mm on the rectangular bend.
                for (int k = 0; k < 4; ++k)
                    ExpectClose(six[k][j], want[k], 1e-7, 5e-11, "particle " + std::to_string(j) + " coordinate " +
                                                                     std::to_string(k));
            }
        }
    }
}

// The tracker's tunes come from differences of its steps, so that a step must be smooth in the coordinates: a
// rectangular bend of 1.4 m, whose body every particle crosses in as many steps, has the same slopes by
// differences of 1e-7 and 2e-7 wherever the particle crosses it.
TEST_F(OffMomentumStepsTest, TheIntegratedStepIsSmoothInTheCoordinates) {
    const double a = 2 * Pi / 24;
    ASSERT_NO_FATAL_FAILURE(OneMagnet({"SBEND", 1.4, 0.4, a, a / 2, a / 2}, 2e-3));
    TUnitStep step;
    TTrackSwitches s;
    s.OffMomentum = true;
    step.Load(1, s);
    ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
    const auto slope = [&](double x) {
        double v[6] = {x, 0, 0, 0, 0, 2e-3};
        double* const c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        step.Move(c, 4, 1);
        return v[1];
    };
    for (double x : {0.0, 1e-4, -2.5e-3, 3.3e-3}) {
        const double h = 1e-7;
        const double d1 = (slope(x + h) - slope(x - h)) / (2 * h), d2 = (slope(x + 2 * h) - slope(x - 2 * h)) / (4 * h);
        // The differences' rounding: 2e-11 at most (a jump of the number of steps gives 1.6e-6).
        ExpectClose(d1, d2, 0, 1e-9, "dx'/dx at x = " + std::to_string(x));
    }
}

// Off momentum every magnet of a length takes its passage, rolled or where the energy profile offsets the
// reference momentum; units that the passage does not take keep the step they have on momentum.
TEST_F(OffMomentumStepsTest, MagnetsTakeThePassageAndOtherUnitsKeepTheirStep) {
    struct Case {
        const char* what;
        TrackedElement magnet;
        void (*change)();
        bool offMomentum;
        TStepKind kind;
    };
    const Case cases[] = {
        {"a sextupole on momentum", {"SEXTU", 0.3, 0, 0, 0, 0, -18.0}, [] {}, false, TStepKind::ThickKick},
        {"a rolled sextupole", {"SEXTU", 0.3, 0, 0, 0, 0, -18.0}, [] { RollAngle[1] = 0.1; }, true,
         TStepKind::OrbitBend},
        {"a sextupole of no length", {"SEXTU", 0, 0, 0, 0, 0, -18.0}, [] {}, true, TStepKind::ThickKick},
        {"a sextupole where the reference momentum is offset", {"SEXTU", 0.3, 0, 0, 0, 0, -18.0},
         [] { MomentumOffset[1] = 1e-4; }, true, TStepKind::OrbitBend},
        {"a quadrupole", {"QUADR", 0.4, -1.5}, [] {}, true, TStepKind::OrbitBend},
        {"a quadrupole on momentum", {"QUADR", 0.4, -1.5}, [] {}, false, TStepKind::Matrix},
        {"a quadrupole without a gradient", {"QUADR", 0.4, 0}, [] {}, true, TStepKind::Matrix},
        {"a skew quadrupole", {"DRIFT", 0.4}, [] { UnitType[1] = "SKEWQ", SkewQuadK[1] = 0.5; }, true,
         TStepKind::OrbitBend},
        {"a skew quadrupole on momentum", {"DRIFT", 0.4}, [] { UnitType[1] = "SKEWQ", SkewQuadK[1] = 0.5; },
         false, TStepKind::Matrix},
        {"a quadrupole with an electrostatic multipole", {"QUADR", 0.4, -1.5},
         [] { MultipoleOrder[1] = 3, EMultipoleKnL[1] = 10; }, true, TStepKind::ThickKick},
        {"a bend on momentum", {"SBEND", 1.0, 0.1, 0.1}, [] {}, false, TStepKind::Matrix},
        {"a rolled bend", {"SBEND", 1.0, 0.1, 0.1}, [] { RollAngle[1] = 0.2; }, true, TStepKind::OrbitBend},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(OneMagnet(k.magnet, 2e-3));
        k.change();
        TUnitStep step;
        TTrackSwitches s;
        s.OffMomentum = k.offMomentum;
        step.Load(1, s);
        EXPECT_EQ(step.Kind, k.kind);
    }
}

}  // namespace
}  // namespace latticor::testing
