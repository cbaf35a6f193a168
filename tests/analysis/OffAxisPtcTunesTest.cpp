// Off-axis orbits of the ring window against PTC: the example ring's tunes and their second order, rings of
// gradient bends, ALS and rings of skew multipoles, solenoids and vertical bends as users bring them, their
// chromaticity, and a stored orbit through solenoids set again.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OffAxisFixture.h"
#include "OrbitFixture.h"
#include "OrbitSnapshots.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "analysis/Dlg_Coup.h"
#include "beam/EnergyProfile.h"
#include "beam/GradientBendRings.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/Tracker.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "errorsui/Dlg_Kick.h"
#include "exchange/LoadMadX.h"
#include "optics/Coupling.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

// An off-axis orbit of the example ring and the ring analysed again from the lattice kept from it: PTC's tunes
// on the closed orbit, for combined-function bends (k = 0.05) and plain ones (tests/data/madx/offmom_fodo.madx:
// ptc_twiss, icase=5, closed_orbit, exact model with time=false; the integers added).
// Every bend of the lattice in the tables given the gradient k.
void SetBendGradients(double k) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i].view() == "SBEND") QuadK[i] = k;
}

struct TPtcOrbitTunes {
    double k, dp, qx, qz;
};

class OffAxisTunesTest : public OrbitStatesTest, public ::testing::WithParamInterface<TPtcOrbitTunes> {};

TEST_P(OffAxisTunesTest, TheOrbitAndTheLatticeKeptFromItHavePtcsTunes) {
    const TPtcOrbitTunes c = GetParam();
    OpenRing([k = c.k] { SetBendGradients(k); });
    MakeOffAxis(*Ring_Window, c.dp);
    const TRingOptics onOrbit = TRingOptics::Take();
    // The orbit's bends are integrated for its momentum: 1e-6 is left.
    ExpectClose(onOrbit.Qx, c.qx, 0, 2e-5, "Qx on the orbit");
    ExpectClose(onOrbit.Qz, c.qz, 0, 2e-5, "Qz on the orbit");
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_FALSE(OffAxisOrbitOn);
    TRingOptics::Take().ExpectNear(onOrbit);
}

INSTANTIATE_TEST_SUITE_P(ExampleRing, OffAxisTunesTest,
                         ::testing::Values(TPtcOrbitTunes{0.05, -2e-3, 1.0847164174, 1.4214522572},
                                           TPtcOrbitTunes{0.05, 2e-3, 1.0789006193, 1.4244710494},
                                           TPtcOrbitTunes{0.0, -2e-3, 1.5919140962, 0.8193072383},
                                           TPtcOrbitTunes{0.0, 2e-3, 1.5902557403, 0.8175738168}));

// The second-order term c of Q(dp) = Q0 + Q' dp + c dp^2 from the off-axis orbits of dp/p = -+2e-3 against
// PTC's from the same three cases (its tunes at dp/p = 0: 1.0818149448, 1.4229476973 with k = 0.05,
// 1.5910826803, 0.8184376314 with k = 0): the orbit is exact to second order in dp/p through the bends.
struct TPtcSecondOrder {
    double k, qx0, qz0, cx, cz;  // the bends' gradient, the tunes at dp/p = 0 and c of both planes
};

class OffAxisSecondOrderTest : public OrbitStatesTest, public ::testing::WithParamInterface<TPtcSecondOrder> {};

TEST_P(OffAxisSecondOrderTest, TheOrbitsTunesHavePtcsSecondOrder) {
    const TPtcSecondOrder c = GetParam();
    OpenRing([k = c.k] { SetBendGradients(k); });
    ExpectClose(TuneX, c.qx0, 0, 1e-8, "Qx at dp/p = 0");
    ExpectClose(TuneZ, c.qz0, 0, 1e-8, "Qz at dp/p = 0");
    const double q0x = TuneX, q0z = TuneZ, dp = 2e-3;
    double sumX = 0, sumZ = 0;
    for (double d : {-dp, dp}) {
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, d));
        sumX += TuneX;
        sumZ += TuneZ;
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
    // 4 % and 7 % off on the gradient bends, 3 % and below 1e-3 on the plain ones (the first-order orbit gave
    // 1.03 and 1.38 against -1.61 and 3.49, 0.75 and 1.25 against 0.56 and 0.72).
    ExpectClose((sumX - 2 * q0x) / (2 * dp * dp), c.cx, 0.2, 0, "second order of Qx");
    ExpectClose((sumZ - 2 * q0z) / (2 * dp * dp), c.cz, 0.2, 0, "second order of Qz");
}

// c from PTC's tunes of OffAxisTunesTest and the tunes at dp/p = 0 above.
INSTANTIATE_TEST_SUITE_P(ExampleRing, OffAxisSecondOrderTest,
                         ::testing::Values(TPtcSecondOrder{0.05, 1.0818149448, 1.4229476973,
                                                           (1.0847164174 + 1.0789006193 - 2 * 1.0818149448) / 8e-6,
                                                           (1.4214522572 + 1.4244710494 - 2 * 1.4229476973) / 8e-6},
                                           TPtcSecondOrder{0.0, 1.5910826803, 0.8184376314,
                                                           (1.5919140962 + 1.5902557403 - 2 * 1.5910826803) / 8e-6,
                                                           (0.8193072383 + 0.8175738168 - 2 * 0.8184376314) / 8e-6}));

// The ring window's off-axis orbits of rings of bends that carry a gradient (a light source of rectangular bends
// and a check ring, tests/beam/GradientBendRings.h) against PTC at dp/p = -+1e-3 and -+3e-3.
class GradientBendOffAxisTest : public OrbitStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GradientBendOffAxisTest, OffAxisOrbitsHavePtcsTunes) {
    const TGradientBendRing r = GetParam() ? LightSourceRing() : CheckRing();
    OpenRing([&r] {
        UnitCount = 0;
        AddRingUnits(r.ring);
    });
    // PTC's own integration leaves 3e-7 in Qz on the light source.
    ExpectClose(TuneX, r.qx, 0, 1e-6, "Qx at dp/p = 0");
    ExpectClose(TuneZ, r.qz, 0, 1e-6, "Qz at dp/p = 0");
    for (const TPtcOffAxisTunes& p : r.ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(p.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, p.dp));
        // PTC takes the gradient's wedge at a face over the face angle e, MAD-X and the program over tan(e):
        // 8.5e-3 |dp/p| in Qx on the light source.
        ExpectClose(TuneX, p.qx, 0, 1.2e-2 * std::fabs(p.dp), "Qx");
        ExpectClose(TuneZ, p.qz, 0, 1.2e-2 * std::fabs(p.dp), "Qz");
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, GradientBendOffAxisTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "LightSource" : "Check"; });

// The first position that holds a unit of the name.
int FirstUnitNamed(const std::string& name) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitName[i].str() == name) return i;
    return 0;
}

// PTC's closed orbit x [m] at the ring's start and at the exits of the first units named bend, qfa1 and sd, and
// its tunes, at dp/p.
struct TPtcAlsOrbit {
    double dp, qx, qz, x[4];
};

// ALS as users bring it: MAD-X's tests/share/ALS/als.seqx flattened by SAVE (tests/data/madx/als_saved.seq,
// round-off drifts of 1e-7 m and markers beside its rectangular gradient bends; it holds no BEAM, and its
// normalised optics need none), read by the MAD-X reader, its off-axis orbits made in the ring window, against
// PTC on the same file (offaxis_als.madx, which made it). The orbit came 2.7e-8 m from PTC's (the sextupoles
// kicked at the orbit's mean offset) and the tunes up to 1.5e-4 (the markers and drifts beside a face were given
// the distance to the orbit's crossing of the face as their length, and a drift shorter than it the wrong sign).
TEST_F(OrbitStatesTest, OffAxisOrbitsOfAlsReadFromItsSavedFileHavePtcsOrbitAndTunes) {
    OpenRing([] { ReadMadxFileIntoTables("als_saved.seq"); });
    // PTC's at dp/p = 0, from which the faces' first-order matrices part by 5e-8 in Qz.
    ExpectClose(TuneX, 14.2845675115, 0, 1e-7, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 8.2893886537, 0, 1e-7, "Qz at dp/p = 0");
    const int at[] = {0, FirstUnitNamed("bend"), FirstUnitNamed("qfa1"), FirstUnitNamed("sd")};
    for (int p : at) ASSERT_TRUE(p == 0 || p > 1);
    const TPtcAlsOrbit ptc[] = {
        {-3e-3, 14.3215594974, 8.3343856002, {-6.2474273279e-06, -2.3736540994e-04, -7.1492393326e-04, -5.9553572678e-04}},
        {-1e-3, 14.2968305640, 8.3043158723, {-1.0850589299e-06, -7.9142741279e-05, -2.3865360070e-04, -1.9899126747e-04}},
        {1e-3, 14.2723707716, 8.2745320486, {7.0350788717e-08, 7.9160566277e-05, 2.3900060123e-04, 1.9947233616e-04}},
        {3e-3, 14.2481724246, 8.2450273309, {-2.8872515971e-06, 2.3752585309e-04, 7.1804773576e-04, 5.9986609878e-04}},
    };
    for (const TPtcAlsOrbit& c : ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
        // The closure moves the quadrupoles by their first-order matrices: 1e-9 m and 9e-8 are seen.
        for (std::size_t k = 0; k < 4; ++k) ExpectClose(OrbitX[2 * (at[k] + 1) - 1], c.x[k], 0, 5e-9, "x");
        ExpectClose(TuneX, c.qx, 0, 1e-6, "Qx");
        ExpectClose(TuneZ, c.qz, 0, 1e-6, "Qz");
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
}

// FODO rings of thin sextupoles, octupoles and decapoles, thin skew sextupoles and a family of thick skew
// sextupoles (K2S) as users bring them: flattened by MAD-X SAVE (tests/data/madx/skew_multipoles_weak.seq and
// skew_multipoles_strong.seq, made and measured by offaxis_multipoles.madx), read by the MAD-X reader and their
// off-axis orbits made in the ring window. Off the axis a skew sextupole's feed-down couples the planes and
// kicks the orbit vertically: the thin ones' and the vertical offset's feed-down had been left out, and the thick
// ones' taken as a normal gradient rolled with the magnet, 1.8e-3 of Qx at dp/p 1e-3 on the weak ring. The
// weak ring's tunes as the ring window shows them (its uncoupled road, of coupling as a perturbation) and the
// eigentunes of the rebuilt lattice are PTC's.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsOfSkewMultipolesHavePtcsOrbitAndTunes) {
    OpenRing([] { ReadMadxFileIntoTables("skew_multipoles_weak.seq"); });
    ExpectClose(TuneX, 2.2560635102, 0, 1e-9, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 1.6146582864, 0, 1e-9, "Qz at dp/p = 0");
    // The closure's quadrupoles by their first-order matrices: 1.5e-8 m is seen. The coupling of the planes,
    // second order in the skew feed-down, which the uncoupled road leaves out: 2.4e-6 and 2.2e-5 are seen.
    ExpectPtcOffAxisOrbits({{-3e-3, 0.2551449372, 0.6074138078, -1.0706961470e-02, 1.8297070629e-05},
                            {-1e-3, 0.2554402151, 0.6130821748, -3.5680543153e-03, 2.0125911430e-06},
                            {1e-3, 0.2570715081, 0.6153505507, 3.5655313841e-03, 1.9994888829e-06},
                            {3e-3, 0.2604392591, 0.6139496110, 1.0683421261e-02, 1.7944374995e-05}},
                           2, 1, {3e-8, 3e-8, 5e-6, 4e-5}, [](const TPtcCoupledOrbit& c) {
                               const std::array<double, 2> e = EigenTunes(), f = Folded(c.q1, c.q2);
                               // 4e-8 is seen.
                               ExpectClose(e[0], f[0], 0, 2e-7, "first eigentune");
                               ExpectClose(e[1], f[1], 0, 2e-7, "second eigentune");
                           });
}

// The strong ring: ten times the skew sextupoles, its octupoles rolled, and a thick skew quadrupole family (K1S),
// whose vertical orbit is 9e-4 m at dp/p 3e-3. The eigentunes of the rebuilt lattice are PTC's, and its orbit and
// eigentunes those of the tracked turn: the closure's pass is the one a particle tracked off momentum takes, and
// the tracked turn's map about the orbit, by differences, has the rebuilt lattice's eigentunes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfAStronglyCoupledRingAreThoseOfPtcAndOfTracking) {
    OpenRing([] { ReadMadxFileIntoTables("skew_multipoles_strong.seq"); });
    ExpectClose(EigenTunes()[0], 0.2601977440, 0, 1e-9, "first eigentune at dp/p = 0");
    ExpectClose(EigenTunes()[1], 1 - 0.6094985279, 0, 1e-9, "second eigentune at dp/p = 0");
    const TPtcCoupledOrbit ptc[] = {
        {-3e-3, 0.2571381359, 0.6046068343, -1.0701508596e-02, -1.6942688120e-04},
        {-1e-3, 0.2581332048, 0.6094754069, -3.5720281975e-03, -1.3757696975e-04},
        {1e-3, 0.2633652082, 0.6078709451, 3.5835786174e-03, 2.1726286937e-04},
        {3e-3, 0.2732081547, 0.5994643721, 1.0804021459e-02, 8.9056149918e-04},
    };
    for (const TPtcCoupledOrbit& c : ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        // The closure's first-order matrices of the quadrupoles and kicks of the thick sextupoles: 1.4e-8 m is seen.
        // In the eigentunes 1.7e-9 at dp/p 1e-3 and 4.3e-8 at 3e-3 are seen (before the fringe kick of the bends'
        // faces moved the particle too, its map was not symplectic off the mid-plane, and 2.9e-5 was left at 3e-3;
        // while the rebuilt magnets took each plane's frame alone, 1.1e-8 and 1.2e-7).
        const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 5e-8, 1e-7, 5e-7);
        if (HasFatalFailure()) return;
        // The tracked turn of the central lattice from the orbit's start ends within some 2e-9 m of it. The
        // integrations of the tracked passages and of the rebuilt lattice's maps: 7.1e-10 of an eigentune at dp/p
        // 1e-3 and 2.4e-8 at 3e-3 are seen (1.2e-8 and 1.3e-7 with each plane's frame alone).
        ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 3e-9, 1e-8, 1e-7));
    }
}

// Rings coupled by solenoids, as MAD-X SAVE writes them (tests/data/madx/track_solenoid1_saved.seq and
// track_solenoid2_saved.seq, made and measured by track_solenoid1.madx and track_solenoid2.madx), read by the MAD-X
// reader and their off-axis orbits made in the ring window: the orbit and the eigentunes are PTC's, and the orbit
// and eigentunes those of the tracked turn, whose solenoids the particle crosses by their exact passage. (The
// rebuilt lattice had kept the solenoids' fields of the central momentum, whose reference the orbit's replaces:
// 9.5e-5 of an eigentune at dp/p 1e-3 and 3.2e-4 at -3e-3 on the second ring; then it took them by their
// first-order matrices on the orbit's chord, without the kinetic terms of the orbit's slopes through them: 4.5e-7
// of an eigentune at dp/p 1e-3 and 4.8e-6 at 3e-3 on the first ring's strong solenoids, against PTC and the tracked
// turn alike.) Once the orbit is reset, no solenoid keeps a path.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsCoupledBySolenoidsAreThoseOfPtc) {
    struct Ring {
        const char* file;
        std::vector<TPtcCoupledOrbit> ptc;
    };
    const Ring rings[] = {{"track_solenoid1_saved.seq",
                           {{-3e-3, 0.9070098478, 0.3567859759, -6.1130167899e-03, -2.6318121918e-03},
                            {-1e-3, 0.8925264374, 0.3526452210, -2.0389663279e-03, -8.8008604127e-04},
                            {1e-3, 0.8796790327, 0.3485315110, 2.0403708469e-03, 8.8296389796e-04},
                            {3e-3, 0.8679919991, 0.3444445214, 6.1256637040e-03, 2.6577163322e-03}}},
                          {"track_solenoid2_saved.seq",
                           {{-3e-3, 0.1998995515, 0.0857120298, -6.3972027969e-03, 2.3903196840e-03},
                            {-1e-3, 0.1886676532, 0.0767581804, -2.0914760256e-03, 7.8821681026e-04},
                            {1e-3, 0.1783918789, 0.0668328376, 2.0383259206e-03, -7.7643573785e-04},
                            {3e-3, 0.1690630699, 0.0558502996, 5.9033750334e-03, -2.2818334909e-03}}}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([&] { ReadMadxFileIntoTables(ring.file); }));
        for (const TPtcCoupledOrbit& c : ring.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(c.dp));
            // 5.5e-11 m is seen in the orbit; in the eigentunes 6.1e-11 at dp/p 1e-3 and 1.2e-9 at 3e-3 on the first
            // ring, 1.7e-10 and 1.0e-9 on the second (1.7e-8, 1.5e-7 and 9.8e-9, 8.8e-8 while the solenoids' maps
            // took each plane's frame alone).
            const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 1e-9, 1e-8, 1e-8);
            if (HasFatalFailure()) return;
            int paths = 0;
            for (int i = 1; i <= UnitCount; ++i) paths += UnitType[i] == "SOLEN" && AxisPathUsable(i) ? 1 : 0;
            EXPECT_GT(paths, 0) << "solenoids crossed off their axes";
            // The tracked turn from the orbit's start ends within 6e-12 m of it; in its eigentunes 4.2e-11 at dp/p
            // 1e-3 and 1.9e-10 at 3e-3 are seen (as PTC's, 1.7e-8 and 1.5e-7 with each plane's frame alone).
            ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 1e-9, 1e-9, 1e-9));
            for (int i = 1; i <= UnitCount; ++i) ASSERT_FALSE(CarriesAxisPath(i)) << "a path at " << i;
        }
    }
}

// Rings of vertical bends with a sextupole strength, the lattice frame's normal sextupole, which MAD-X gives as the
// skew sextupole K2S of a bend of TILT +-pi/2 (tests/data/madx/track_vertical_bends1_saved.seq and
// track_vertical_bends2_saved.seq as MAD-X SAVE writes them, made and measured by track_vertical_bends.madx). The
// MAD-X reader leaves K2S out, and the lattice check refuses a vertical bend with a sextupole strength; such a bend
// reaches the tables by other roads (a sextupole fit, the tables set), as here, where each bend of the file read
// becomes the vertical bend with the file's strengths. Their off-axis orbits made in the ring window: the orbit,
// which the sextupoles drive off the bends' mid-plane and into x, and the eigentunes are PTC's and those of the
// tracked turn. (The rebuilt bends had left out the sextupole's feed-down of the orbit's offset in their bend
// plane, a skew gradient: 8.3e-3 of an eigentune at dp/p 3e-3 and 9.2e-4 at 1e-3 on the first ring, against PTC
// and the tracked turn alike.)
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsOfVerticalBendsWithASextupoleStrengthAreThoseOfPtc) {
    // The file's bends: their name, and as the program's vertical bends their angle, gradient and sextupole strength
    // (MAD-X's TILT = pi/2 turns down, K2 = -K2S; TILT = -pi/2 turns up, K2 = K2S).
    struct Ring {
        const char* file;
        const char* bend;
        double angleZ, quadK, sextK;
        std::vector<TPtcCoupledOrbit> ptc;
    };
    const Ring rings[] = {{"track_vertical_bends1_saved.seq", "b", -0.2617993878, -0.03, 0.15,
                           {{-3e-3, 0.3633058157, 0.4536506884, -5.7496183942e-04, -1.4586452838e-02},
                            {-1e-3, 0.3567162484, 0.4605258075, -6.3956127626e-05, -4.8620143305e-03},
                            {1e-3, 0.3561270866, 0.4578747718, -6.4383243820e-05, 4.8768658614e-03},
                            {3e-3, 0.3616745693, 0.4454816632, -5.8667174838e-04, 1.4722003572e-02}}},
                          {"track_vertical_bends2_saved.seq", "b2", 0.1963495408, 0.05, 0.3,
                           {{-3e-3, 0.6943343280, 0.5433615307, -7.7037526829e-04, 4.7412923027e-03},
                            {-1e-3, 0.6844938442, 0.5427280630, -8.6938626116e-05, 1.5786234296e-03},
                            {1e-3, 0.6823869353, 0.5399999857, -8.7467966048e-05, -1.5799320999e-03},
                            {3e-3, 0.6882767594, 0.5351189442, -7.8418592181e-04, -4.7531883534e-03}}}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.file);
        int vertical = 0;
        ASSERT_NO_FATAL_FAILURE(OpenRing([&] {
            ReadMadxFileIntoTables(ring.file);
            for (int i = 1; i <= UnitCount; ++i) {
                if (!(UnitName[i] == ring.bend)) continue;
                BendAngleX[i] = RollAngle[i] = 0;
                BendAngleZ[i] = ring.angleZ, QuadK[i] = ring.quadK, SextK[i] = ring.sextK;
                ++vertical;
            }
        }));
        ASSERT_GT(vertical, 0) << "vertical bends with a sextupole strength";
        for (const TPtcCoupledOrbit& c : ring.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(c.dp));
            // 1.0e-10 m is seen in the orbit; in the eigentunes 8.5e-10 at dp/p 1e-3 and 1.0e-7 at 3e-3 (the second
            // ring's faces of half their angle, off the bends' mid-plane).
            const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 1e-9, 1e-8, 5e-7);
            if (HasFatalFailure()) return;
            // The tracked turn from the orbit's start ends within 5e-11 m of it; in its eigentunes 3.3e-10 at dp/p
            // 1e-3 and 3.3e-9 at 3e-3 are seen.
            ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 1e-9, 1e-8, 5e-8));
        }
    }
}

// The chromaticity that the ring window shows with an off-axis orbit, on files as users bring them, against the
// derivative of the tunes that the window shows with the neighbouring orbits (dp/p +-1e-6 about it, per dp/p of
// the orbit's momentum). The rebuilt magnets had been taken as magnets crossed on their axes: the vertical bends
// with a sextupole strength gave Qx' -0.913 and +0.328 at dp/p -3e-3 and 3e-3 where the tunes' derivative is -0.321
// and -0.274, ALS's Qz' was 8.6e-3 off. Now 1.2e-3 and 8e-4 are seen.
TEST_F(PtcOffAxisTest, TheChromaticityOfAnOffAxisOrbitIsTheDerivativeOfItsNeighboursTunes) {
    struct Case {
        const char* file;
        bool scan;        // the lattice scanned as the editor's check scans it
        double tolerance;  // absolute
    };
    for (const Case& c : {Case{"als_saved.seq", false, 2e-3}, Case{"track_vertical_bends1_saved.seq", true, 3e-3}}) {
        for (const double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE(std::string(c.file) + " dp/p " + std::to_string(dp));
            const auto open = [&] {
                ReadMadxFileIntoTables(c.file);
                if (c.scan) ScanLatticeContents();
            };
            const double e = 1e-6;
            std::array<double, 2> up{}, down{};
            for (const double side : {1.0, -1.0}) {
                ASSERT_NO_FATAL_FAILURE(OpenRing(open));
                ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp + side * e));
                (side > 0 ? up : down) = {TuneX, TuneZ};
            }
            ASSERT_NO_FATAL_FAILURE(OpenRing(open));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            ExpectClose(ChromX, (up[0] - down[0]) / (2 * e) * (1 + dp), 0, c.tolerance, "Qx'");
            ExpectClose(ChromZ, (up[1] - down[1]) / (2 * e) * (1 + dp), 0, c.tolerance, "Qz'");
        }
    }
}

// A stored off-axis orbit of a ring coupled by solenoids is set again with the paths through its solenoids: its
// eigentunes come back within the 15 digits of the lattice copy.
TEST_F(PtcOffAxisTest, AStoredOrbitThroughSolenoidsIsSetAgainWithItsPaths) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] { ReadMadxFileIntoTables("track_solenoid1_saved.seq"); }));
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 3e-3));
    const std::array<double, 2> second = EigenTunes();
    ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, -3e-3));
    const std::array<double, 2> third = EigenTunes();
    ASSERT_NO_FATAL_FAILURE(SetStored(2));
    for (int k = 0; k < 2; ++k) ExpectClose(EigenTunes()[k], second[k], 0, 1e-12, "eigentune of the orbit at 3e-3");
    ASSERT_NO_FATAL_FAILURE(SetStored(3));
    for (int k = 0; k < 2; ++k) ExpectClose(EigenTunes()[k], third[k], 0, 1e-12, "eigentune of the orbit at -3e-3");
}

}  // namespace
}  // namespace latticor::testing
