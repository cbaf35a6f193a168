// Rings of electrostatic units tracked off momentum: the field's circular orbit for their fixed point, every road
// alike and to first order as the matrices, their chromaticities, and electrostatic dipoles as the bends of their
// frames.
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

}  // namespace
}  // namespace latticor::testing
