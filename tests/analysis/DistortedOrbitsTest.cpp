// Distorted orbits of a ring and of a line cut at its start element: a shifted quadrupole's two kicks, the kicks
// taken and left, off-momentum deflections, and the kicks at the line's exit.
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

TEST_F(OrbitStatesTest, DistortedClosedOrbitOfAShiftedQuadrupoleIsItsTwoKicks) {
    OpenRing();
    const TCentralOptics optics = TCentralOptics::Take();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const int n = UnitCount;
    // The first quadrupole shifted by e: kicks -K e L / 2 at its entrance and at its exit.
    int q = 1;
    while (q <= n && !(UnitType[q] == "QUADR")) ++q;
    ASSERT_LT(q, n);
    const double e = 1e-3, K = QuadK[q], L = UnitLength[q];
    const double theta = -0.5 * K * e * L;
    for (int i = 1; i <= 2 * n; ++i) KickMemory[i] = 0;
    KickMemory[2 * q - 1] = KickMemory[2 * (q + 1) - 1] = theta;
    session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) {
        Screenshot(d, "distorted_closed_orbit_dialog.png");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
        EXPECT_FALSE(d.Button2->Enabled()) << "no manual seeds for a distorted orbit";
        Screenshot(d, "offaxis_closing_dialog.png");
        Click(*d.Button3);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
    ASSERT_TRUE(DistortedOrbitOn);
    EXPECT_EQ(TableId, 22);
    EXPECT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE DISTORTED ORBIT");
    EXPECT_EQ(UnitCount, n + 4) << "a kick unit pair before each kicked unit";
    const std::vector<int> pos = OriginalPositions();
    ASSERT_EQ(static_cast<int>(pos.size()), n + 2);
    // The closure leaves (dx^2 + 10 dx'^2) below ClosureTolerance; carried round the ring that is some
    // sqrt(ClosureTolerance) times the beta ratio (below 3 here).
    const double closure = 3 * std::sqrt(ClosureTolerance);
    const double centreBeta = std::sqrt(optics.BetaX[q] * optics.BetaX[q + 1]);
    const double centreMu = (optics.MuX[q] + optics.MuX[q + 1]) / 2;
    double xMax = 0, worstOneKick = 0;
    for (int i = 1; i <= n + 1; ++i) {
        const double x = OrbitX[2 * pos[i] - 1];
        EXPECT_NEAR(x, optics.KickOrbit(i, {{q, theta}, {q + 1, theta}}), closure) << i;
        const double oneKick = -K * e * L * std::sqrt(optics.BetaX[i] * centreBeta) *
                               std::cos(std::fabs(optics.MuX[i] - centreMu) - Pi * optics.Q) /
                               (2 * std::sin(Pi * optics.Q));
        xMax = std::max(xMax, std::fabs(x));
        if (i <= q || i > q + 1) worstOneKick = std::max(worstOneKick, std::fabs(x - oneKick));
    }
    ASSERT_GT(xMax, 10 * closure);
    EXPECT_LT(worstOneKick, std::fabs(K) * L * L * xMax + closure) << "one kick at the centre, to O(K L^2)";
    EXPECT_DOUBLE_EQ(CurrentOrbit.PhaseX, MuX[UnitCount + 1]);

    // Only the reset leaves it; the off-axis commands refuse meanwhile.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    EXPECT_EQ(session_->Messages().back().Text,
              "A distorted orbit is active. Please reset the undistorted central orbit.");
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
    EXPECT_FALSE(DistortedOrbitOn);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

TEST_F(OrbitStatesTest, CouplingOnADistortedOrbitTakesNoDipoleKicksForSkewOnes) {
    // A shifted quadrupole's two dipole kicks; the distorted orbit keeps them in the memory, no kind's flag set.
    ASSERT_NO_FATAL_FAILURE(DistortWithShiftedQuadrupoleKicks(false));
    session_->ClearMessages();
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        Pick(*d.RadioButton2);
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TDlg_LinCoup>([](TDlg_LinCoup& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoup")));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"No skew quadrupole or solenoid excitation has been found in this lattice."}))
        << "the ring has no skew source";
    EXPECT_FALSE(StatusFlags[CouplingValid]);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
}

TEST_F(OrbitStatesTest, DistortedOrbitLeavesNoKicksToActAgainOnIt) {
    // A shifted quadrupole's two kicks (the one at its exit sits on the unit after it, which stays straight)
    // and the exit half of the last unit's error at N + 1.
    ASSERT_NO_FATAL_FAILURE(DistortWithShiftedQuadrupoleKicks(true));
    // The kick units carry every kick now; the memory holds none for any kind to take as its own.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EXPECT_EQ(KickMemory[2 * i - 1], 0.0) << i;
        EXPECT_EQ(KickMemory[2 * i], 0.0) << i;
    }
    EXPECT_EQ(KickMemoryKind(), TKickKind::None);
    // The closed orbit of the existing kicks on the distorted orbit is that orbit itself: no second deflection.
    int status = 0;
    ClosedOrbitFromKicks(status);
    double worst = 0;
    for (int i = 1; i <= UnitCount + 1; ++i)
        worst = std::max({worst, std::fabs(OrbitX[2 * i - 1]), std::fabs(OrbitZ[2 * i - 1])});
    EXPECT_EQ(worst, 0.0) << "no kick left to deflect it";
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
}

// Off momentum a kick deflects the orbit's particle by kick / (1 + dp/p), on the kick units of a drift and of a
// magnet alike, so that the rebuilt reference turns with the orbit at both. (A magnet's kick units had taken the
// kick undivided: 1e-4 against the orbit's 9.98e-5 at dp/p 2e-3, the rebuilt survey 2e-7 rad off the orbit.)
TEST_F(OrbitStatesTest, OffMomentumTheKickUnitsOfDriftsAndMagnetsTakeTheOrbitsDeflection) {
    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "ring" : "line");
        if (ring) OpenRing();
        else OpenLine();
        const int n = UnitCount;
        int d = 1;
        while (d <= n && !(UnitType[d] == "DRIFT")) ++d;
        ASSERT_LE(d, n);
        const double dp = 2e-3, kick = 1e-4;
        TAnalysisWindow& w = ring ? static_cast<TAnalysisWindow&>(*Ring_Window)
                                  : static_cast<TAnalysisWindow&>(*Line_Window);
        ASSERT_NO_FATAL_FAILURE(MakeDistorted(w, dp, ring, d));
        std::vector<double> kicks;
        for (int i = 1; i <= UnitCount; ++i)
            if (OrbitUnitTag(i) == "HK" && MultipoleKnL[i] != 0) kicks.push_back(MultipoleKnL[i]);
        ASSERT_EQ(kicks.size(), 2u) << "the drift's and the quadrupole's";
        for (const double k : kicks) ExpectClose(k, kick / (1 + dp), 1e-12, 0, "a kick unit's deflection");
        Reset(w);
        ASSERT_TRUE(ClickMenu(*w.Item("Prior")));
        ProcessEvents();
    }
}

// The distorted trajectory of the line from element start, tracked with the kicks in memory or without kicks
// (the dialog's preset), the entered Twiss values taken as they are offered.
void StartDistortedLineAt(Session& s, int start, bool withKicks) {
    s.AnswerModal<TDistortedTr_Dlg>([start, withKicks](TDistortedTr_Dlg& d) {
        EXPECT_TRUE(d.RadioButton3->Checked());
        if (withKicks) d.RadioButton1->SetChecked(true);
        d.Edit2->SetText(std::to_string(start));
        Click(*d.OKBtn);
    });
    s.AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    s.AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("Distorted")));
}

TEST_F(OrbitStatesTest, DistortedLineFromElementTenBeginsThere) {
    OpenLine();
    const int n = UnitCount;
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const std::string name10 = UnitName[10].str();
    const double beta10 = BetaX[10], alphaZ10 = AlphaZ[10], disp10 = DispX[10], dispP10 = DispPrimeX[10];
    const double surveyX10 = SurveyX[19], angle10 = SurveyX[20], surveyY10 = SurveyY[19];
    const double momentum10 = Momentum[10];
    StartDistortedLineAt(*session_, 10, false);
    ASSERT_TRUE(DistortedOrbitOn);
    EXPECT_EQ(UnitCount, n - 9);
    EXPECT_EQ(UnitName[1].str(), name10);
    ExpectClose(BetaX[1], beta10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(AlphaZ[1], alphaZ10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(DispX[1], disp10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(DispPrimeX[1], dispP10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    EXPECT_NEAR(SurveyX[1], surveyX10, 1e-12);
    EXPECT_NEAR(SurveyX[2], angle10, 1e-12);
    EXPECT_NEAR(SurveyY[1], surveyY10, 1e-12);
    EXPECT_EQ(Momentum[1], momentum10);
    EXPECT_EQ(StartPosition, 1);
    EXPECT_TRUE(UnitType[n - 8] == BlankType) << "the rows beyond the cut line are cleared";
    EXPECT_EQ(TableId, 22);
    Reset(*Line_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

TEST_F(OrbitStatesTest, LineCutAtItsStartKeepsTheKicksAtItsExit) {
    OpenLine();
    const int n = UnitCount;
    HoldKicksAs(TKickKind::Dipole);
    KickMemory[2 * 12 - 1] = 2e-4;  // at the entrance of unit 12, which becomes unit 3
    KickMemory[2 * (n + 1) - 1] = 1e-4;  // the exit half of the last unit's error
    KickMemory[2 * (n + 1)] = -3e-4;
    StartDistortedLineAt(*session_, 10, true);
    ASSERT_TRUE(DistortedOrbitOn);
    const int cut = n - 9;
    ASSERT_GE(UnitCount, cut);
    // The exit kicks moved to the cut line's exit, where its last kick unit pair holds them.
    EXPECT_EQ(OrbitUnitTag(UnitCount - 1), "HK");
    EXPECT_EQ(MultipoleKnL[UnitCount - 1], 1e-4) << "at the exit of the cut line";
    EXPECT_EQ(OrbitUnitTag(UnitCount), "VK");
    EXPECT_EQ(MultipoleKnL[UnitCount], -3e-4);
    EXPECT_EQ(KickMemory[2 * (n + 1) - 1], 0.0) << "nothing left beyond it";
    Reset(*Line_Window);
}

TEST_F(OrbitStatesTest, DistortedLineTakesTheKickAtItsExit) {
    OpenLine();
    const int n = UnitCount;
    // Only the exit half of the last unit's error: a horizontal and a vertical kick at N + 1.
    const double theta = 2e-4, phi = -1e-4;
    for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
    KickMemory[2 * (n + 1) - 1] = theta;
    KickMemory[2 * (n + 1)] = phi;
    HoldKicksAs(TKickKind::Dipole);
    const double angle = SurveyX[2 * (n + 1)], elevation = SurveyZ[2 * (n + 1)];
    const double dispPX = DispPrimeX[n + 1], dispPZ = DispPrimeZ[n + 1];
    StartDistortedLineAt(*session_, 1, true);
    ASSERT_TRUE(DistortedOrbitOn);
    ASSERT_EQ(UnitCount, n + 2) << "a kick unit pair after the last unit";
    for (auto [i, order, tag, kick] : {std::tuple{n + 1, 1, "HK", theta}, std::tuple{n + 2, -1, "VK", phi}}) {
        EXPECT_EQ(UnitType[i].str(), "MPOLE") << tag;
        EXPECT_EQ(MultipoleOrder[i], order) << tag;
        EXPECT_EQ(OrbitUnitTag(i), tag);
        EXPECT_EQ(MultipoleKnL[i], kick) << tag << ": the kick, on the orbit's momentum";
    }
    const int exit = UnitCount + 1;
    EXPECT_EQ(OrbitX[2 * exit], theta);
    EXPECT_EQ(OrbitZ[2 * exit], phi);
    // The new central orbit leaves along the kicked track: turned by -x' (x points to the right of the beam)
    // and raised by z'; an off-momentum particle is kicked by theta / (1 + dp/p), so D' changes by -theta.
    struct TExitCase {
        const char* What;
        double Before, After, Change;
    };
    for (const TExitCase& c : {TExitCase{"survey angle", angle, SurveyX[2 * exit], -theta},
                               TExitCase{"elevation", elevation, SurveyZ[2 * exit], phi},
                               TExitCase{"D'x", dispPX, DispPrimeX[exit], -theta},
                               TExitCase{"D'z", dispPZ, DispPrimeZ[exit], -phi}})
        EXPECT_NEAR(c.After - c.Before, c.Change, 1e-12) << c.What << ": one thin kick to rounding";
    Reset(*Line_Window);
    EXPECT_EQ(UnitCount, n);
}

}  // namespace
}  // namespace latticor::testing
