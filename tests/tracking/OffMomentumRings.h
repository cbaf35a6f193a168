// The off-momentum tracking tests' rings with PTC's numbers: rings of sector and gradient bends, of solenoids and
// of vertical bends, built in the tables, the fixture that tracks them, and the coupled fixed point of a turn.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr char Integration[] = "the integrations of PTC and of the passage";
inline constexpr char RectangularBends[] = "the integrations of PTC and of the passage through rectangular gradient bends";

// The rings of tests/data/madx/track_*.madx, 3 GeV total energy protons, each with PTC's numbers as that file
// prints them (ptc_twiss, icase=5, no=2, deltap, closed_orbit on the exact model with time=false, so that deltap
// is dp/p). The second ring of each kind is held as a check.
inline std::vector<OffMomentumRing> Rings() {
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
inline bool BuildRing(const OffMomentumRing& ring) {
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
inline std::vector<SolenoidRing> SolenoidRings() {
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

inline bool BuildSolenoidRing(const SolenoidRing& ring) {
    return BuildRing({ring.name, ring.line, 1, {}, 0, ""});
}

// The fixed point of a road's turn at dp/p by Newton steps on the turn of the coupled planes, its Jacobian by
// central differences, and the Jacobian's eigentunes.
struct CoupledFixedPoint {
    Point x{};
    std::array<double, 2> q{};
    bool converged = false;
};

inline CoupledFixedPoint FindCoupledFixedPoint(Road road, double dp) {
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
inline std::array<double, 2> AsEigentuneDerivatives(double q1, double q2, double c1, double c2) {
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
inline void ExpectPtcCoupledFixedPoint(Road road, const PtcCoupledPoint& ptc, double orbit, double tune) {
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
inline std::vector<VerticalBendRing> VerticalBendRings() {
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

}  // namespace latticor::testing
