// Synchrotron-radiation data of the example FODO ring as an electron ring of 3 GeV: energy loss, partition
// numbers, damping times, energy spread and emittance against the textbook relations, with I5 integrated here
// through the bends; the cases without a value; and the beam state saved and restored around the aid.
#include <cmath>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "AidsFixtures.h"
#include "aids/RadiationData.h"
#include "core/LatticeFile.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/RadiationIntegrals.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"
#include "support/TestSupport.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {
namespace {

constexpr double kC = 299792458.0;
constexpr double kCq = 3.832e-13;  // m, 55 hbar c/(32 sqrt 3 m_e c^2)
constexpr double kTotalEnergy = 3.0;  // GeV

// An electron beam of the given total energy [GeV] at every position of the lattice in the tables, its length
// in slot N+1, the element matrices and their products.
void SetElectronBeam(double totalEnergy) {
    ParticleIndex = 2;
    IonName = "electron";
    ChargeState = -1;
    ChargeSign = -1;
    MassNumber = 1;
    RestMass = ElectronMassGeV;
    const double T = totalEnergy - ElectronMassGeV;
    const double gamma = totalEnergy / ElectronMassGeV;
    double C = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = T;
        Momentum[i] = ElectronMassGeV * std::sqrt(gamma * gamma - 1);
        if (i <= UnitCount) C += UnitLength[i];
    }
    UnitLength[UnitCount + 1] = C;
    ElemMatrices(false);
    StoreLatticeProducts(UnitCount);
}

// The periodic Twiss functions and dispersion of the ring in the tables, as the ring's uncoupled analysis has
// them.
void AnalyseUncoupledRing() { ASSERT_TRUE(PeriodicRingOptics()); }

class RadiationDataTest : public LatticorTest {
protected:
    // The example ring, an electron beam of 3 GeV total energy, the periodic Twiss functions and dispersion.
    void LoadElectronRing() {
        int status = -1;
        ReadLatticeFile(std::string(LATTICOR_TEST_DATA "/../../examples/fodo-ring.lat"), status, false);
        ASSERT_EQ(status, 0);
        SetElectronBeam(kTotalEnergy);
        ASSERT_NO_FATAL_FAILURE(AnalyseUncoupledRing());
    }

    // I2, I3, I4x and I5 of the sector bends (no gradient, no pole-face angles), the Twiss functions and
    // dispersion carried through each bend by its transport matrix and H = gamma D^2 + 2 alpha D D' + beta D'^2
    // integrated by Simpson's rule.
    TRadiationIntegrals BendIntegrals(double& rho) {
        TRadiationIntegrals I;
        const int n = 400;
        for (int i = 1; i <= UnitCount; ++i) {
            if (UnitType[i] != "SBEND") continue;
            const double L = UnitLength[i];
            rho = L / BendAngleX[i];
            const double b0 = BetaX[i], a0 = AlphaX[i], g0 = (1 + a0 * a0) / b0, D0 = DispX[i], Dp0 = DispPrimeX[i];
            auto state = [&](double s, double& H, double& D, double& Dp) {
                const double c = std::cos(s / rho), sn = std::sin(s / rho);
                const double m11 = c, m12 = rho * sn, m21 = -sn / rho, m22 = c;
                const double b = m11 * m11 * b0 - 2 * m11 * m12 * a0 + m12 * m12 * g0;
                const double a = -m11 * m21 * b0 + (m11 * m22 + m12 * m21) * a0 - m12 * m22 * g0;
                D = m11 * D0 + m12 * Dp0 + rho * (1 - c);
                Dp = m21 * D0 + m22 * Dp0 + sn;
                H = ((1 + a * a) / b) * D * D + 2 * a * D * Dp + b * Dp * Dp;
            };
            double i4 = 0, i5 = 0, H, D, Dp;
            for (int k = 0; k <= n; ++k) {
                const double w = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
                state(k * L / n, H, D, Dp);
                i4 += w * D;
                i5 += w * H;
            }
            state(L, H, D, Dp);
            ExpectClose(D, DispX[i + 1], 1e-9, 1e-12, "the bend carries the dispersion as the optics kernel does");
            ExpectClose(Dp, DispPrimeX[i + 1], 1e-9, 1e-12, "and its slope");
            const double h3 = 1 / std::pow(std::abs(rho), 3);
            I.I2 += L / (rho * rho);
            I.I3 += L * h3;
            I.I4x += i4 * L / (3 * n) / (rho * rho * rho);
            I.I5 += i5 * L / (3 * n) * h3;
            I.I5x = I.I5;
        }
        return I;
    }
};

TEST_F(RadiationDataTest, ElectronRingFollowsTheTextbookRelations) {
    LoadElectronRing();
    double rho = 0;
    const TRadiationIntegrals I = BendIntegrals(rho);
    ExpectClose(I.I2, 2 * std::numbers::pi / rho, 1e-12, 0, "identical bends closing the ring");
    const TRadiationInput in = RadiationInputFromBeam(I);
    const double gamma = kTotalEnergy / ElectronMassGeV;
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    ExpectClose(in.RevolutionTime, UnitLength[UnitCount + 1] / (beta * kC), 1e-14, 0, "T0 = C/(beta c)");
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    ASSERT_EQ(d.Status, RadiationDone);

    ExpectClose(d.U0, 88.46 * std::pow(kTotalEnergy, 4) / rho, 1e-4, 0, "U0 = 88.46 E^4/rho keV");
    EXPECT_EQ(d.Jz, 1.0) << "no vertical bending";
    ExpectClose(d.Jx, 1 - I.I4x / I.I2, 1e-15, 0, "Jx");
    ExpectClose(d.Jx + d.Jz + d.Js, 4.0, 1e-14, 0, "Robinson's sum");
    EXPECT_GT(d.Jx, 0.0) << "the ring damps horizontally";
    ExpectClose(d.Tx, 2 * kTotalEnergy * 1e6 * in.RevolutionTime / (d.Jx * d.U0), 1e-12, 0,
                "tau = 2 E T0/(J U0), E the total energy");
    ExpectClose(d.Ts * d.Js, d.Tz * d.Jz, 1e-12, 0, "one damping constant shared");
    ExpectClose(d.EnergySpread * 1e-3, std::sqrt(kCq * gamma * gamma * I.I3 / (d.Js * I.I2)), 1e-4, 0,
                "sigma_E/E in per mille; Cq given to four digits");
    ExpectClose(d.Ex * 1e-6, kCq * gamma * gamma * I.I5 / (d.Jx * I.I2), 1e-4, 0,
                "natural emittance in pi mm mrad; Cq given to four digits");
    ExpectClose(d.DampingX, I.I4x / I.I2, 1e-15, 0, "D~x");

    // Protons of the same total energy radiate (m_e/m_p)^4 as much.
    TRadiationInput protons = in;
    protons.RestMass = ProtonMassGeV;
    protons.ChargeState = 1;
    protons.KinEnergy = kTotalEnergy - ProtonMassGeV;
    TRadiationData p;
    SynchrotronRadiationData(protons, p);
    ExpectClose(p.U0 / d.U0, std::pow(ElectronMassGeV / ProtonMassGeV, 4), 1e-12, 0, "gamma^4 at equal energy");
}

// Without vertical bending the vertical emittance comes from the mean vertical beta.
TEST_F(RadiationDataTest, VerticalEmittanceWithoutVerticalBending) {
    LoadElectronRing();
    double rho = 0;
    const TRadiationInput in = RadiationInputFromBeam(BendIntegrals(rho));
    double bz = 0;
    const double C = UnitLength[UnitCount + 1];
    for (int i = 1; i <= UnitCount; ++i) bz += UnitLength[i] * (BetaZ[i] + BetaZ[i + 1]) / 2;
    ExpectClose(in.MeanBetaZ, bz / C, 2e-2, 0, "trapezoid over the units against the analytic integrals");
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    const double q = kCq * 1e6;  // Cq of the electron in mm mrad per m
    ExpectClose(d.Ez, std::numbers::pi * q * in.MeanBetaZ / C, 1e-3, 0, "pi Cq <beta_z>/C");
}

// 2 GeV electrons in a ring of 300 m and 1 us a turn with the given integrals.
TRadiationInput ElectronInput(const TRadiationIntegrals& integrals) {
    TRadiationInput in;
    in.Integrals = integrals;
    in.MassNumber = 1;
    in.ChargeState = -1;
    in.RestMass = ElectronMassGeV;
    in.KinEnergy = 2.0;
    in.RevolutionTime = 1e-6;
    in.RingLength = 300;
    return in;
}

// With bends in both planes each emittance is excited by the share of I5 in its own plane's invariant: a weak
// vertical dog-leg in a horizontal ring gives a vertical emittance in proportion to its own small share.
TEST_F(RadiationDataTest, EachPlanesEmittanceTakesItsOwnShareOfI5) {
    const TRadiationInput in = ElectronInput({0.1, 0.5, 0.08, 0.01, 0.002, 0.0021, 0.002, 0.0001});
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    ASSERT_EQ(d.Status, RadiationDone);
    const TRadiationIntegrals& I = in.Integrals;
    ExpectClose(d.Ez / d.Ex, (I.I5z / d.Jz) / (I.I5x / d.Jx), 1e-14, 0, "eps = Cq gamma^2 I5(plane) / (J I2)");
    EXPECT_LT(d.Ez, d.Ex / 10) << "the dog-leg's share is a twentieth of the main bends'";
}

TEST_F(RadiationDataTest, CasesWithoutAValueLeaveTheOutputs) {
    TRadiationInput good = ElectronInput({0.1, 0.5, 0.08, 0.01, 0, 0.002});
    good.MeanBetaX = 10;
    good.MeanBetaZ = 12;
    struct Case {
        TRadiationInput in;
        int status;
    };
    auto with = [&](auto change) {
        TRadiationInput in = good;
        change(in);
        return in;
    };
    const Case cases[] = {
        {with([](TRadiationInput& i) { i.Integrals.I2 = 0; }), RadiationNoBending},
        {with([](TRadiationInput& i) { i.Integrals.I4x = 0.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.Integrals.I4z = 0.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.Integrals.I4x = -1.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.RingLength = 0; }), RadiationZeroLength},
        {with([](TRadiationInput& i) { i.ChargeState = 0; }), RadiationIonUnusable},
        {with([](TRadiationInput& i) { i.RestMass = 0; }), RadiationIonUnusable},
    };
    for (const Case& c : cases) {
        TRadiationData d;
        d.U0 = -5;
        d.Ex = -5;
        SynchrotronRadiationData(c.in, d);
        EXPECT_EQ(d.Status, c.status);
        EXPECT_EQ(d.U0, -5.0) << "outputs stay empty";
        EXPECT_EQ(d.Ex, -5.0);
        EXPECT_FALSE(RadiationStatusMessage(c.status).empty());
    }
    TRadiationData d;
    SynchrotronRadiationData(good, d);
    EXPECT_EQ(d.Status, RadiationDone);
    EXPECT_TRUE(std::isfinite(d.Ez) && d.Ez > 0);
}

// MAD-X's fodo_sbend with 1 GeV electrons (total energy) and the rolls of tests/data/madx/ring_radiation_rolls.madx:
// in cell n its QF rolled by qo + aq sin(1.3 n + 0.2), its QD by qo + aq sin(2.1 n + 1.1), its two bends by
// bo + ab sin(0.7 n + 0.5) and bo + ab sin(1.7 n + 2.3). MAD-X's TILT is the roll, its K1 > 0 focuses.
void BuildRolledFodoRing(double qo, double aq, double bo, double ab) {
    ResetAllTables();
    // Per half cell: the quadrupole's k, its and the bend's frequency and phase of the roll.
    const struct {
        double k, wq, pq, wb, pb;
    } halves[2] = {{-0.8, 1.3, 0.2, 0.7, 0.5}, {0.8, 2.1, 1.1, 1.7, 2.3}};
    for (int c = 1; c <= 16; ++c)
        for (const auto& h : halves) {
            const int q = AppendUnit("Q", "QUADR", 0.5);
            QuadK[q] = h.k;
            RollAngle[q] = qo + aq * std::sin(h.wq * c + h.pq);
            AppendUnit("D1", "DRIFT", 0.5);
            const int b = AppendUnit("B", "SBEND", 2.0);
            BendAngleX[b] = 2 * std::numbers::pi / 32;
            RollAngle[b] = bo + ab * std::sin(h.wb * c + h.pb);
            AppendUnit("D1", "DRIFT", 0.5);
        }
    SetElectronBeam(1.0);
}

// A rolled ring against PTC: its rolls, then PTC's mode tunes, EMIT1 and EMIT2 [m] and DAMPING1..3 per turn.
struct RolledRingCase {
    std::string name;
    double qo, aq, bo, ab;
    double q[2], emit[2], damping[3];
};

// The reference numbers of ring_radiation_rolls.madx from MAD-X 5.09.03 (ptc_create_layout, model=2, method=6,
// nst=10, exact=true; ptc_setswitch, radiation=true, envelope=true, fringe=false, time=true, totalpath=false;
// ptc_twiss, icase=6, no=1, closed_orbit=true, normal=true): the normal form's EMIT1, EMIT2, DAMPING1..3 and the
// summary's Q1, Q2, with a cavity of 20 kV at h = 4 whose synchro-betatron coupling moves them by less than 4e-4
// (80 kV gives the same to that). PTC's modes go by its tunes.
std::vector<RolledRingCase> RolledRingCases() {
    return {
        {"flat", 0, 0, 0, 0, {0.9835035809, 0.7098776676}, {5.375893509e-08, 0},
         {3.799171319e-06, 4.342405604e-06, 9.228043819e-06}},
        {"quadrupoles by 3e-3", 0, 3e-3, 0, 0, {0.9834534851, 0.7098333756}, {5.377589764e-08, 5.854812795e-11},
         {3.799225894e-06, 4.342429212e-06, 9.227965619e-06}},
        {"bends and quadrupoles by 3e-3", 0, 3e-3, 0, 3e-3, {0.9834516712, 0.7098350696},
         {5.377529566e-08, 6.742587432e-11}, {3.799226068e-06, 4.342428092e-06, 9.22796658e-06}},
        {"bends by 3e-3", 0, 0, 0, 3e-3, {0.9835023083, 0.7098790031}, {5.375879493e-08, 2.499353024e-12},
         {3.79917439e-06, 4.342407084e-06, 9.228039278e-06}},
        {"bends by 0.4", 0, 0, 0, 0.4, {0.9619342164, 0.7326115145}, {6.964541821e-08, 5.075273086e-08},
         {3.843088751e-06, 4.372222493e-06, 9.154304079e-06}},
        {"bends by 0.05 to 2.6", 0, 3e-3, 1.325, 1.275, {0.8695243953, 0.8298707529},
         {1.34486207e-06, 1.272631581e-07}, {4.859521053e-06, 4.176057022e-06, 8.334055128e-06}},
        {"and quadrupoles by 0.05", 0, 0.05, 1.325, 1.275, {0.8102358364, 0.8712173934},
         {5.201613558e-07, 6.725360125e-07}, {4.473016478e-06, 4.482155094e-06, 8.414492259e-06}},
    };
}

// Rings whose rolls couple the planes give the equilibrium of their two normal modes, from the one-turn matrix
// whichever analysis filled the tables; a flat ring keeps its planes.
TEST_F(RadiationDataTest, RolledRingsGiveTheEquilibriumOfTheirNormalModes) {
    double flatFloorBeta = 0;
    for (const RolledRingCase& c : RolledRingCases()) {
        SCOPED_TRACE(c.name);
        const bool coupled = c.aq != 0 || c.ab != 0;
        BuildRolledFodoRing(c.qo, c.aq, c.bo, c.ab);
        ASSERT_NO_FATAL_FAILURE(AnalyseUncoupledRing());
        TRadiationIntegrals I;
        ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
        EXPECT_EQ(I.Modes, coupled);
        const TRadiationInput in = RadiationInputFromBeam(I);
        TRadiationData d;
        SynchrotronRadiationData(in, d);
        ASSERT_EQ(d.Status, RadiationDone);
        ExpectClose(d.Jx + d.Jz + d.Js, 4.0, 1e-14, 0, "Robinson's sum");

        // Program mode k is PTC's mode of the same tune; PTC's tunes are those of its 6D normal form, with the
        // cavity's coupling: 1.3e-5 from the transverse ones on the strongly rolled rings.
        int ptc[2] = {0, 1};
        if (coupled) {
            TModeRadiationIntegrals m;
            ASSERT_EQ(RadiationIntegralsModes(m), ModeIntegralsDone);
            if (std::fabs(m.Tune[0] - c.q[0]) > std::fabs(m.Tune[0] - c.q[1])) std::swap(ptc[0], ptc[1]);
            for (int k = 0; k < 2; ++k) ExpectClose(m.Tune[k], c.q[ptc[k]], 0, 2e-5, "mode tune against PTC");
        }
        // PTC leaves out the photons' opening angle, the floor pi Cq <beta across the bends>/C that the program
        // adds. The linear integrals against PTC's exact 6D normal form: up to 0.3 % on the strongly rolled rings.
        const double q = kCq * 1e6, C = in.RingLength;  // Cq of the electron in mm mrad per m
        const double floorX = std::numbers::pi * q * in.MeanBetaX / C;
        const double floorZ = std::numbers::pi * q * in.MeanBetaZ / C;
        ExpectClose(d.Ex, 1e6 * c.emit[ptc[0]] + floorX, 5e-3, 0, "mode 1 emittance against PTC [pi mm mrad]");
        ExpectClose(d.Ez, 1e6 * c.emit[ptc[1]] + floorZ, 5e-3, 0, "mode 2 emittance against PTC [pi mm mrad]");
        // J_k = 4 D_k / sum D. The integrals against PTC: 5e-5 with rolls of 3e-3; up to 1.8e-3 (Js) where the
        // bends roll by radians, which is the cavity's share: in the rolled rings it sits in a dispersion with a
        // slope in both planes, and PTC's Js moves by 2e-3 when it moves to the middle of the ring (by 3e-5 from 10
        // to 40 steps a magnet or with model 1). The lab planes' integrals were 8e-3 off there.
        const double sum = c.damping[0] + c.damping[1] + c.damping[2];
        const double tolJ = c.ab > 0.1 ? 2e-3 : 1e-4;
        ExpectClose(d.Jx, 4 * c.damping[ptc[0]] / sum, 0, tolJ, "Jx against PTC");
        ExpectClose(d.Jz, 4 * c.damping[ptc[1]] / sum, 0, tolJ, "Jz against PTC");
        ExpectClose(d.Js, 4 * c.damping[2] / sum, 0, tolJ, "Js against PTC");
        if (!coupled) {
            flatFloorBeta = in.MeanBetaZ;
            EXPECT_EQ(in.MeanBetaX, 0.0) << "a flat ring's horizontal plane lies along its bends";
            continue;
        }
        // Mode 2 of a weakly coupled ring has the vertical plane's floor: its beta across the bends integrated
        // from the ends of each unit (cubic in s) against the analytic integrals, 1e-3.
        if (c.ab == 0) {
            ExpectClose(in.MeanBetaZ, flatFloorBeta, 1e-3, 0, "the floor of mode 2");
        }

        // The coupled analysis fills the tables with Teng-Edwards values: the modes come from the matrices.
        int status = 0, failedAt = 0;
        TengEdwardsRing(status, failedAt);
        ASSERT_EQ(status, 1);
        ASSERT_TRUE(PeriodicCoupledDispersion());
        TRadiationIntegrals J;
        ASSERT_EQ(RingRadiationIntegrals(J), RadiationDone);
        TRadiationData e;
        SynchrotronRadiationData(RadiationInputFromBeam(J), e);
        ExpectClose(e.Ex, d.Ex, 1e-12, 0, "mode 1 after the coupled analysis");
        ExpectClose(e.Ez, d.Ez, 1e-12, 0, "mode 2 after the coupled analysis");
        ExpectClose(e.Jx, d.Jx, 1e-12, 0, "Jx after the coupled analysis");
    }
}

// The rolled FODO ring rolled as a whole keeps the equilibrium of the flat ring in its turned planes: mode 1 is the
// plane nearer to x, the floor goes to the plane across the bends.
TEST_F(RadiationDataTest, RingRolledAsAWholeKeepsItsEquilibriumInTheTurnedPlanes) {
    // The modes come from the matrices; the planes of the flat ring from its Twiss functions.
    auto data = [](double roll) {
        BuildRolledFodoRing(roll, 0, roll, 0);
        if (roll == 0) AnalyseUncoupledRing();
        TRadiationIntegrals I;
        EXPECT_EQ(RingRadiationIntegrals(I), RadiationDone);
        TRadiationData d;
        SynchrotronRadiationData(RadiationInputFromBeam(I), d);
        EXPECT_EQ(d.Status, RadiationDone);
        return d;
    };
    const TRadiationData flat = data(0);
    const struct {
        double roll;
        bool swapped;
    } cases[] = {{0.7, false}, {0.9, true}, {std::numbers::pi / 2, true}, {std::numbers::pi, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        const TRadiationData d = data(c.roll);
        // Rounding through the one-turn matrix, its modes and some hundred products: 1e-9.
        ExpectClose(c.swapped ? d.Ez : d.Ex, flat.Ex, 1e-9, 0, "the flat ring's horizontal emittance");
        // The modes' beta across the bends integrated by the cubic of each unit's ends, the plane's analytically.
        ExpectClose(c.swapped ? d.Ex : d.Ez, flat.Ez, 1e-4, 0, "its vertical one, the floor");
        ExpectClose(c.swapped ? d.Jz : d.Jx, flat.Jx, 1e-9, 0, "its Jx");
        ExpectClose(d.Js, flat.Js, 1e-9, 0, "Js");
    }
}

// A matched section analysed after a ring has the compaction integral of its own dispersion, not C / gamma_t^2
// with the ring's transition energy: four FODO cells with quadrupoles 10 % stronger than the ring's, whose I1
// integrates D / rho over the sector bends (rho^2 times the I4x of Simpson's rule).
TEST_F(RadiationDataTest, MatchedSectionAfterARingHasItsOwnCompaction) {
    BuildRolledFodoRing(0, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(AnalyseUncoupledRing());
    StoreTransitionGamma();
    ASSERT_GT(GammaTransition, 1.0);
    const double ringGamma = GammaTransition;
    ResetAllTables();
    for (int c = 1; c <= 4; ++c) {
        for (int q = 0; q < 2; ++q) {
            QuadK[AppendUnit("Q", "QUADR", 0.5)] = q == 0 ? -0.88 : 0.88;
            AppendUnit("D1", "DRIFT", 0.5);
            BendAngleX[AppendUnit("B", "SBEND", 2.0)] = 2 * std::numbers::pi / 32;
            AppendUnit("D1", "DRIFT", 0.5);
        }
    }
    SetElectronBeam(1.0);
    GammaTransition = ringGamma;  // what the ring's analysis left
    ASSERT_NO_FATAL_FAILURE(AnalyseUncoupledRing());
    ClosedRing = false;  // a matched section: periodic optics, no transition energy of its own
    StoreTransitionGamma();
    double rho = 0;
    const TRadiationIntegrals own = BendIntegrals(rho);
    TRadiationIntegrals I;
    ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
    ExpectClose(I.I1, rho * rho * own.I4x, 1e-9, 0, "I1 of the section; Simpson's rule in 400 steps");
}

TEST_F(RadiationDataTest, BeamStateComesBackAfterTheAid) {
    ParticleIndex = 2;
    IonName = "electron";
    ChargeState = -1;
    ChargeSign = -1;
    NeutronCount = 0;
    MassNumber = 1;
    RestMass = ElectronMassGeV;
    KinEnergy[1] = 2.5;
    Momentum[1] = 2.5005;
    RelGamma = 4893;
    RelBeta = 0.99999;
    RevolutionTime = 1e-6;
    MagRigidity = 8.3;
    ElecRigidity = 2.5e6;
    const TBeamSnapshot saved = SaveBeamState();
    ParticleIndex = 16;
    IonName = "Carbon";
    ChargeState = 6;
    ChargeSign = 1;
    NeutronCount = 6;
    MassNumber = 12;
    RestMass = Carbon12MassGeV;
    KinEnergy[1] = 0.4;
    Momentum[1] = 0.9;
    RelGamma = RelBeta = RevolutionTime = MagRigidity = ElecRigidity = 1.0;
    RestoreBeamState(saved);
    EXPECT_EQ(ParticleIndex, 2);
    EXPECT_EQ(IonName, "electron");
    EXPECT_EQ(ChargeState, -1);
    EXPECT_EQ(ChargeSign, -1);
    EXPECT_EQ(NeutronCount, 0);
    EXPECT_EQ(MassNumber, 1);
    EXPECT_EQ(RestMass, ElectronMassGeV);
    EXPECT_EQ(KinEnergy[1], 2.5);
    EXPECT_EQ(Momentum[1], 2.5005);
    EXPECT_EQ(RelGamma, 4893.0);
    EXPECT_EQ(RelBeta, 0.99999);
    EXPECT_EQ(RevolutionTime, 1e-6);
    EXPECT_EQ(MagRigidity, 8.3);
    EXPECT_EQ(ElecRigidity, 2.5e6);
}

}  // namespace
}  // namespace latticor::testing
