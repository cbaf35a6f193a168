// The steps of units for particles tracked off momentum: straight magnets with a sextupole strength and bends
// integrated for the particle's own momentum against the independent hard-edge tracker, and the units that keep
// their usual step.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "HardEdgeTracker.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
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

// x, x', z, z' [m, rad] of the particles the magnets are crossed by.
const std::array<double, 4> Starts[] = {{2e-3, 3e-4, -1e-3, 2e-4}, {-4e-3, -1e-3, 2e-3, 5e-4}, {5e-3, 2e-3, 0, 0}};

TEST_F(OffMomentumStepsTest, IntegratedMagnetsMoveParticlesAsTheHardEdgeTracker) {
    const double a = 2 * Pi / 24;
    const TrackedElement magnets[] = {
        {"SEXTU", 0.3, 0, 0, 0, 0, -18.0},
        {"QUADR", 0.4, -1.5, 0, 0, 0, 6.0},
        {"QUADR", 0.3, 4.0, 0, 0, 0, -25.0},                 // a strong defocusing one
        {"SBEND", 1.4, 0.4, a, a / 2, a / 2, 0},             // rectangular, with a gradient
        {"SBEND", 1.0, -0.3, -0.1, 0.05, -0.08, 2.0},        // turning right, sextupole field
        {"SBEND", 1.2, 0.2, 0.08, 0.04, 0.0, 0.0, true},     // vertical
    };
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
            const TrackedRing one{{m}, 1};
            const double P = 1 + dp;
            for (const std::array<double, 4>& x : Starts) {
                double v[6] = {x[0], x[1], x[2], x[3], 0, dp};
                double* const c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
                double four[6] = {x[0], x[1], x[2], x[3], 0, dp};
                double* const c4[6] = {four, four + 1, four + 2, four + 3, four + 4, four + 5};
                step.Move(c, 6, 1);
                step.Move(c4, 4, 1);
                for (int k = 0; k < 4; ++k) EXPECT_EQ(four[k], v[k]) << "four rows move x, x', z, z' alike";
                // The hard-edge tracker's canonical momenta from the slopes and back.
                const double n0 = std::sqrt(1 + x[1] * x[1] + x[3] * x[3]);
                const TrackedState t = TrackCell({x[0], P * x[1] / n0, x[2], P * x[3] / n0}, one, dp);
                const double ps = std::sqrt(P * P - t[1] * t[1] - t[3] * t[3]);
                const double want[4] = {t[0], t[1] / ps, t[2], t[3] / ps};
                // Its steps of 4 mm against ours: 2e-11 on the straight magnets, 1.4e-10 on the rectangular bend.
                for (int k = 0; k < 4; ++k) ExpectClose(v[k], want[k], 0, 5e-10, "coordinate " + std::to_string(k));
            }
        }
    }
}

// Units that the integration does not take keep the step they have on momentum.
TEST_F(OffMomentumStepsTest, OtherUnitsKeepTheirStep) {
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
         TStepKind::ThickKick},
        {"a sextupole of no length", {"SEXTU", 0, 0, 0, 0, 0, -18.0}, [] {}, true, TStepKind::ThickKick},
        {"a sextupole where the reference momentum is offset", {"SEXTU", 0.3, 0, 0, 0, 0, -18.0},
         [] { MomentumOffset[1] = 1e-4; }, true, TStepKind::ThickKick},
        {"a quadrupole", {"QUADR", 0.4, -1.5}, [] {}, true, TStepKind::Matrix},
        {"a bend on momentum", {"SBEND", 1.0, 0.1, 0.1}, [] {}, false, TStepKind::Matrix},
        {"a rolled bend", {"SBEND", 1.0, 0.1, 0.1}, [] { RollAngle[1] = 0.2; }, true, TStepKind::Matrix},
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
