// Helical quadrupoles tracked off momentum, magnetic and electrostatic: alike on every road, at the map unit as
// their passage in one piece, and their rings' chromaticities as the tracked and the matrices' tunes' derivatives.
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

}  // namespace
}  // namespace latticor::testing
