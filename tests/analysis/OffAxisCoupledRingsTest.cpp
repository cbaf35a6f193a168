// Rings coupled by solenoids, skew quadrupoles or rolled bends on an off-axis or distorted orbit: the periodic
// Twiss functions of the perturbation treatment, coupling sources kept, PTC's tunes, and the rebuilt survey
// closing on the orbit.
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

// Rings coupled by solenoids on the user's road: read, scanned as the editor's check scans them and opened in the
// ring window with the ring dialog's default treatment, the coupling as a perturbation. Off the axis the rebuilt
// lattice's quadrupoles and bends are rolled to the orbit, which the solenoids lift out of the mid-plane (2.7e-3 m
// at dp/p 3e-3), and couple by up to 3e-4 in their matrices: the periodic product took them for drifts as it takes
// the solenoids, its one-turn blocks were a drift's and the ring window reported the ring unstable. The uncoupled
// lattice of the rebuilt ring is that ring with its solenoids as drifts: its Twiss functions close on themselves
// around the ring, and on the first ring, which has no sextupoles, its tunes are those of the ring whose solenoids
// are switched off, within what the coupled orbit's other offsets through the bends give, as the ring window
// shows them for the rebuilt ring, which closes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsCoupledBySolenoidsHaveTheirPerturbationTwiss) {
    struct Case {
        const char* file;
        double dp, tunes;  // tunes: the tolerance against the ring without solenoid fields, 0 where not compared
    };
    // 5.0e-5 and 6.9e-5 are seen in Qx and Qz at dp/p 1e-3, 1.5e-4 and 2.1e-4 at 3e-3: linear in dp/p, as the
    // orbit's offsets are.
    const Case cases[] = {{"track_solenoid1_saved.seq", 1e-3, 1e-4},
                          {"track_solenoid1_saved.seq", -3e-3, 3e-4},
                          {"track_solenoid1_saved.seq", 3e-3, 3e-4},
                          {"track_solenoid2_saved.seq", -3e-3, 0},
                          {"track_solenoid2_saved.seq", 3e-3, 0}};
    const auto tunes = [] {
        EXPECT_TRUE(ClosedRing) << "the window's tunes are those of a closed ring";
        return std::array<double, 2>{TuneX, TuneZ};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " dp/p " + std::to_string(c.dp));
        std::array<double, 2> uncoupled{};
        for (const bool fields : {false, true}) {
            if (!fields && c.tunes == 0) continue;
            ASSERT_NO_FATAL_FAILURE(OpenRing([&] {
                ReadMadxFileIntoTables(c.file);
                for (int i = 1; i <= UnitCount; ++i)
                    if (!fields && UnitType[i] == "SOLEN") SolenoidK[i] = 0;
                ScanLatticeContents();
            }));
            ASSERT_EQ(CouplingElementsPresent, fields);
            ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
            session_->ClearMessages();
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"TRAJECTORY OF THE OFF-AXIS ORBIT"});
            ASSERT_TRUE(StatusFlags[TwissValid]);
            ASSERT_TRUE(PeriodicSolution);
            if (!fields) {
                uncoupled = tunes();
                continue;
            }
            int rolled = 0;
            for (int i = 1; i <= UnitCount; ++i) rolled += UnitType[i] == "SBEND" && AxisPathAcross(i) ? 1 : 0;
            EXPECT_GT(rolled, 0) << "magnets rolled to the orbit";
            // The functions carried around the ring come back to the periodic ones: 1.7e-13 is seen (before the
            // plane blocks of the units rolled to the orbit were scaled to unit determinant, 5e-6 of betax).
            const int e = UnitCount + 1;
            ExpectClose(BetaX[e], BetaX[1], 1e-11, 0, "betax around the ring");
            ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
            ExpectClose(AlphaX[e], AlphaX[1], 0, 1e-11, "alphax around the ring");
            ExpectClose(AlphaZ[e], AlphaZ[1], 0, 1e-11, "alphaz around the ring");
            ExpectClose(DispX[e], DispX[1], 0, 1e-11, "Dx around the ring");
            if (c.tunes != 0) {
                const std::array<double, 2> q = tunes();
                ExpectClose(q[0], uncoupled[0], 0, c.tunes, "Qx of the ring with its solenoids as drifts");
                ExpectClose(q[1], uncoupled[1], 0, c.tunes, "Qz of the ring with its solenoids as drifts");
            }
        }
    }
}

// The vertical-dogleg ring with a solenoid (ks 0.3 m^-1 in place of its longest drift), scanned and
// opened with the coupling as a perturbation, on its central orbit: its bends rolled by pi/2 (a tilt of 1.570796327)
// keep the planes apart up to the rounding of their roll, 1e-10 in their matrices, which the periodic product had
// taken for coupling and those bends for drifts, while the Twiss propagation carried them: the vertical dispersion
// of the periodic solution was that of a ring without vertical bends and did not close around the ring.
TEST_F(PtcOffAxisTest, BendsRolledByAQuarterTurnKeepTheirBlocksInAPerturbedRing) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("vertical_doglegs.seq");
        int d = 0;
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "DRIFT" && (d == 0 || UnitLength[i] > UnitLength[d])) d = i;
        ASSERT_GT(d, 0);
        UnitType[d] = "SOLEN";
        SolenoidK[d] = 0.3;
        ScanLatticeContents();
    }));
    ASSERT_TRUE(CouplingElementsPresent);
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int e = UnitCount + 1;
    double peak = 0;
    for (int i = 1; i <= e; ++i) peak = std::max(peak, std::fabs(DispZ[i]));
    EXPECT_GT(peak, 1e-2) << "the doglegs' vertical dispersion";
    // The functions carried around the ring come back to the periodic ones: 9e-17 m in Dz and 2.7e-15 of betaz are
    // seen (the drifts in their place had left 0.016 m of Dz).
    ExpectClose(DispZ[e], DispZ[1], 0, 1e-11, "Dz around the ring");
    ExpectClose(DispPrimeZ[e], DispPrimeZ[1], 0, 1e-11, "Dz' around the ring");
    ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
}

// A distorted orbit of the first solenoid ring on the same road, made by a horizontal kick of 1e-4 rad before its
// first quadrupole, which the solenoids turn into a vertical distortion too: its rebuilt lattice has the periodic
// Twiss functions of the perturbation treatment, as the off-axis orbit's has.
TEST_F(PtcOffAxisTest, ADistortedOrbitOfARingCoupledBySolenoidsHasItsPerturbationTwiss) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("track_solenoid1_saved.seq");
        ScanLatticeContents();
    }));
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int n = UnitCount;
    int q = 1;
    while (q <= n && !(UnitType[q] == "QUADR")) ++q;
    ASSERT_LE(q, n);
    for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
    KickMemory[2 * q - 1] = 1e-4;
    HoldKicksAs(TKickKind::Dipole);
    session_->ClearMessages();
    session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) { Click(*d.Button3); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
    ASSERT_TRUE(DistortedOrbitOn);
    double lift = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) lift = std::max(lift, std::fabs(OrbitZ[2 * i - 1]));
    EXPECT_GT(lift, 1e-5) << "the orbit leaves the mid-plane";
    for (const std::string& caption : session_->MessageCaptions()) EXPECT_NE(caption, "UNFORESEEN ERROR");
    ASSERT_TRUE(StatusFlags[TwissValid]);
    ASSERT_TRUE(PeriodicSolution);
    const int e = UnitCount + 1;
    // 1e-13 is seen.
    ExpectClose(BetaX[e], BetaX[1], 1e-11, 0, "betax around the ring");
    ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
}

// A ring coupled by thick skew quadrupoles of the program's own kind (the first solenoid ring's solenoids made
// skew quadrupoles of 0.05 m^-2) on the same road: the rebuild makes each a quadrupole rolled by pi/4 that follows
// the orbit, which the uncoupled optics still take as a drift and the coupling sums still take as its skew
// quadrupole (they had lost it: no source was left). A small dp/p keeps the coupling coefficient the central
// ring's.
TEST_F(PtcOffAxisTest, SkewQuadrupolesRebuiltAboutAnOffAxisOrbitStayCouplingSources) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("track_solenoid1_saved.seq");
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SOLEN") {
                UnitType[i] = "SKEWQ";
                SkewQuadK[i] = 0.05;
                SolenoidK[i] = 0;
            }
        ScanLatticeContents();
    }));
    ASSERT_TRUE(CouplingElementsPresent);
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int n = UnitCount;
    std::vector<int> skew;
    for (int i = 1; i <= n; ++i)
        if (UnitType[i] == "SKEWQ") skew.push_back(i);
    ASSERT_FALSE(skew.empty());
    const auto differenceCoupling = [n] {
        int status = 0;
        LinearCouplingModes(status, 1, n + 1, true, false);
        EXPECT_EQ(status, 1) << "a coupling source";
        return std::hypot(OrbitX[1], OrbitX[2]);
    };
    const double central = differenceCoupling();
    ASSERT_GT(central, 1e-3);
    const std::array<double, 2> tunes{TuneX, TuneZ}, chromaticities{ChromX, ChromZ};
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 1e-4));
    ASSERT_EQ(UnitCount, n);
    for (int i : skew) ASSERT_EQ(UnitType[i], "SBEND") << "the skew quadrupole at " << i << " follows the orbit";
    ASSERT_TRUE(StatusFlags[TwissValid]);
    ASSERT_TRUE(ClosedRing);
    // The tunes move by the chromaticity over 1e-4: 1.7e-4 and 2.0e-4 are seen.
    ExpectClose(TuneX, tunes[0], 0, 5e-4, "Qx");
    ExpectClose(TuneZ, tunes[1], 0, 5e-4, "Qz");
    // The chromaticities of the rebuilt ring: its skew quadrupoles drifts and its quadrupoles in their own frames,
    // not in those of their units rolled to the orbit (-0.73 for -2.03 in Qz'). 4.2e-4 and 5.3e-3 are seen, as on
    // the ring without skew quadrupoles (4.2e-4 and 4.9e-3).
    ExpectClose(ChromX, chromaticities[0], 0, 2e-3, "Qx'");
    ExpectClose(ChromZ, chromaticities[1], 0, 2e-2, "Qz'");
    // 1e-4 of dp/p moves it by 1.7e-5 of itself.
    ExpectClose(differenceCoupling(), central, 2e-4, 0, "|C-| of the rebuilt ring");
}

// A ring whose orbit leaves the horizontal plane through bends rolled by pi/2 (a vertical dogleg in each cell,
// tests/data/madx/vertical_doglegs.seq as MAD-X SAVE writes it, made and measured by offaxis_vertical_doglegs.madx):
// its rolled bends and the magnets the orbit crosses off their plane are rebuilt as bends rolled to the orbit, and
// the ring has PTC's tunes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfARingOfVerticalDoglegsHavePtcsTunes) {
    OpenRing([] { ReadMadxFileIntoTables("vertical_doglegs.seq"); });
    ExpectClose(TuneX, 2.1107365339, 0, 1e-9, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 1.5283864071, 0, 1e-9, "Qz at dp/p = 0");
    // The closure passes rolled bends by their first-order matrices: 4.8e-7 m is seen; in the tunes 5e-8 and
    // 4.8e-7.
    ExpectPtcOffAxisOrbits({{-3e-3, 0.1075525269, 0.5237012369, -1.1015818692e-02, 2.4855862169e-05},
                            {-1e-3, 0.1096724108, 0.5268264672, -3.6683165642e-03, 8.2824771518e-06},
                            {1e-3, 0.1118033864, 0.5299445364, 3.6646909065e-03, -8.2796137998e-06},
                            {3e-3, 0.1139451071, 0.5330552838, 1.0983188652e-02, -2.4830092684e-05}},
                           2, 1, {1e-6, 1e-7, 2e-7, 2e-6});
}

// The rings coupled by solenoids of the test above, rebuilt about their off-axis orbits: the survey of the rebuilt
// ring follows the orbit through the solenoids, which turn it, and through the magnets the orbit crosses off their
// plane, so that the rebuilt ring closes as the central one does (2e-11 rad and 3e-10 m are seen on the first ring,
// 1.6e-9 rad and 3.2e-8 m on the second, as at dp/p = 0), another off-axis orbit is accepted without a reset, and
// each point of the rebuilt survey is the orbit's: the central ring's survey point moved by the orbit's offsets.
// (The rebuilt solenoids had been straight units of the orbit's chord: the first ring's survey missed its start by
// 1.36e-3 rad and 2.1e-2 m and the ring was taken as open, "Lattice must be a closed ring."; the second's by 1.65e-4
// and 1.40e-4 rad and 1.9e-3 m. The rebuilt bends had laid the orbit in their plane where it rises across it,
// 2e-5 m of height at each bend and 5e-3 m round the first ring.)
TEST_F(PtcOffAxisTest, RingsRebuiltAboutOrbitsThroughSolenoidsCloseOnTheOrbit) {
    for (const char* file : {"track_solenoid1_saved.seq", "track_solenoid2_saved.seq"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([file] { ReadMadxFileIntoTables(file); }));
        std::vector<double> centralX;
        for (int k = 1; k <= UnitCount + 1; ++k) centralX.push_back(SurveyX[2 * k - 1]);
        // The second orbit is asked for while the first is set.
        for (double dp : {3e-3, -2e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            int paths = 0;
            for (int i = 1; i <= UnitCount; ++i) paths += UnitType[i] == "SOLEN" && AxisPathUsable(i) ? 1 : 0;
            ASSERT_GT(paths, 0) << "solenoids crossed off their axes";
            EXPECT_TRUE(ClosedRing);
            for (auto [what, error, limit] :
                 {std::tuple{"horizontal angle", ClosingErrorAngleH, 1e-7},
                  std::tuple{"vertical angle", ClosingErrorAngleV, 1e-7}, std::tuple{"X", ClosingErrorX, 1e-6},
                  std::tuple{"Y", ClosingErrorY, 1e-6}, std::tuple{"Z", ClosingErrorZ, 1e-6}})
                EXPECT_LT(std::fabs(error), limit) << what << " closing error";
        }
        // The rebuilt survey and the orbit by the central ring's positions, the orbit's inserted units of no length
        // left out.
        std::vector<std::array<double, 5>> rebuilt;
        for (int k = 1; k <= UnitCount + 1; ++k)
            if (k > UnitCount || OrbitUnitTag(k).empty())
                rebuilt.push_back({SurveyX[2 * k - 1], SurveyY[2 * k - 1], SurveyZ[2 * k - 1], OrbitX[2 * k - 1],
                                   OrbitZ[2 * k - 1]});
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
        ASSERT_EQ(rebuilt.size(), static_cast<std::size_t>(UnitCount + 1));
        double off = 0, largest = 0;
        for (int k = 1; k <= UnitCount + 1; ++k) {
            const std::array<double, 5>& r = rebuilt[k - 1];
            ASSERT_NEAR(SurveyX[2 * k - 1], centralX[k - 1], 1e-12) << "the central survey again at " << k;
            OrbitX[2 * k - 1] = r[3], OrbitZ[2 * k - 1] = r[4];
            double X, Y, Z, a, e, d1, d2, d3;
            OrbitPoint(X, Y, Z, a, e, d1, d2, d3, k, 0);
            off = std::max(off, std::sqrt((X - r[0]) * (X - r[0]) + (Y - r[1]) * (Y - r[1]) + (Z - r[2]) * (Z - r[2])));
            largest = std::max(largest, std::hypot(r[3], r[4]));
        }
        EXPECT_GT(largest, 5e-3) << "the orbit's offsets";
        // The rebuilt survey's start keeps its x axis horizontal, the orbit's frame turned from the central one does
        // not: the rebuilt ring is turned by some 1e-8 rad about its start, 2e-8 m and 4.4e-7 m at the far side of
        // the rings are seen.
        EXPECT_LT(off, 1e-6) << "the rebuilt survey's points on the orbit";
    }
}


// Rings whose off-axis orbit leaves the bends' plane (the rings of the tests above: vertical doglegs, and skew
// multipoles with a thick skew quadrupole family), rebuilt about it: the survey follows the orbit through the magnets
// it crosses off their plane and the rebuilt ring closes. (The rebuilt bends had laid the orbit in their plane: the
// doglegs' ring missed its start by 4.3e-6 rad and 5.6e-5 m, the strongly coupled ring by 1.5e-3 m, which took it as
// open.)
TEST_F(PtcOffAxisTest, RingsRebuiltAboutOrbitsOffTheirBendsPlaneClose) {
    struct Ring {
        const char* file;
        double angle, position;  // the closing errors [rad], [m]: 8.5e-11 rad, 1.3e-9 m and 1.3e-10 rad, 3.3e-6 m seen
    };
    for (const Ring& ring :
         {Ring{"vertical_doglegs.seq", 1e-8, 1e-7}, Ring{"skew_multipoles_strong.seq", 1e-8, 1e-5}}) {
        SCOPED_TRACE(ring.file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([&ring] { ReadMadxFileIntoTables(ring.file); }));
        for (double dp : {3e-3, -3e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            EXPECT_TRUE(ClosedRing);
            EXPECT_LT(std::hypot(ClosingErrorAngleH, ClosingErrorAngleV), ring.angle) << "closing angle";
            EXPECT_LT(std::hypot(ClosingErrorX, ClosingErrorY, ClosingErrorZ), ring.position) << "closing distance";
        }
    }
}

}  // namespace
}  // namespace latticor::testing
