// Off-axis orbits of the ring and the line made, stored, set again and reset: the central lattice restored, the
// orbit's path through the units, the lattice kept by the main window or saved and reopened with its optics.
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

// The closing dialog answers the keyboard: it opens with the keyboard on its continue button, which Enter
// presses: a good closure is recorded and the orbit set, as by a click.
TEST_F(OrbitStatesTest, EnterInTheClosingDialogContinues) {
    OpenRing();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
        TypeText(*d.Edit1, "1e-4");
        PressKey(*d.Edit1, VK_RETURN);
    });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
        EXPECT_EQ(d.Label5->Caption(), "Closure good");
        EXPECT_EQ(d.ActiveControl(), d.Button3);
        PressKey(d, VK_RETURN);
        EXPECT_EQ(d.ModalResult(), mrOk);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_TRUE(OffAxisOrbitOn);
    EXPECT_EQ(OffAxisCount, 2);
    EXPECT_EQ(OffAxisOrbits[2].DpP, 1e-4);
}

TEST_F(OrbitStatesTest, RingOffAxisOrbitsFollowTheDispersionAndTheResetRestoresTheCentralLattice) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("OffAxisOrbit")->Enabled());
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const TCentralOptics optics = TCentralOptics::Take();
    const int n = UnitCount;
    std::vector<double> plus, minus;
    for (double dp : {1e-4, -1e-4}) {
        MakeOffAxis(*Ring_Window, dp);
        EXPECT_EQ(TableId, 13);
        EXPECT_EQ(PrevDisplayCode.view(), "AO");
        EXPECT_EQ(DisplayCode.view(), "OX") << "the code of the orbit table";
        EXPECT_TRUE(StatusFlags[OffAxisOrbitValid]);
        ASSERT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE OFF-AXIS ORBIT");
        const std::vector<int> pos = OriginalPositions();
        ASSERT_EQ(static_cast<int>(pos.size()), n + 2);
        std::vector<double>& x = dp > 0 ? plus : minus;
        x.assign(n + 2, 0);
        for (int i = 1; i <= n + 1; ++i) x[i] = OrbitX[2 * pos[i] - 1];
        // The walls are measured from the orbit; the survey starts on it.
        EXPECT_DOUBLE_EQ(WallsX[2 * pos[5]], central.Walls[4 * 4 + 1] - x[5]);
        const TOrbitRecord& r = OffAxisOrbits[OffAxisCount];
        EXPECT_EQ(SurveyX[1], r.GlobalX);
        EXPECT_EQ(SurveyX[2], r.GlobalAngleH);
        EXPECT_EQ(SurveyY[1], r.GlobalY);
        EXPECT_NEAR(std::hypot(r.GlobalX - central.Survey[0], r.GlobalY - central.Survey[2]), std::fabs(x[1]), 1e-12);
        EXPECT_NEAR(Momentum[1], central.Momentum * (1 + dp), 1e-15 * central.Momentum);
        if (dp > 0) {
            Screenshot(*Ring_Window, "ring_offaxis_table13.png");
            EXPECT_EQ(OffAxisCount, 2);
        }
    }
    EXPECT_EQ(OffAxisCount, 3) << "the second orbit was made from the central lattice as record 3";
    EXPECT_EQ(OffAxisCurrent, 3);
    EXPECT_EQ(LatticeCopyCount, 3);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[2].DpP, 1e-4);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[3].DpP, -1e-4);
    double worst = 0, worstMean = 0, dMax = 0;
    for (int i = 1; i <= n + 1; ++i) {
        const double d = optics.DispX[i];
        dMax = std::max(dMax, std::fabs(d));
        worst = std::max({worst, std::fabs(plus[i] / 1e-4 - d), std::fabs(minus[i] / -1e-4 - d)});
        worstMean = std::max(worstMean, std::fabs((plus[i] - minus[i]) / 2e-4 - d));
    }
    ASSERT_GT(dMax, 0.1);
    // First order: each orbit differs from D dp/p by the chromatic term of order D dp/p^2 (a few 1e-4 D here),
    // which cancels in the mean of the two.
    EXPECT_LT(worst, 1e-3 * dMax);
    EXPECT_LT(worstMean, 1e-6 * dMax);

    Reset(*Ring_Window);
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(OffAxisCurrent, 1);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The rebuilt lattice of an off-axis orbit, handed back to the main window, gives its positions their own
// angles, lengths and gradients under the central names: the ring command and the ring window's recalculation
// give it one optics, and so does the lattice with every unit renamed.
class OffAxisRoadsTest : public OrbitStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OffAxisRoadsTest, OffAxisLatticeKeptByTheMainWindowHasOneOpticsByEveryRoad) {
    const bool renamed = GetParam();
    OpenRing();
    MakeOffAxis(*Ring_Window, 2e-3);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ASSERT_EQ(WorkingWindow.view(), "main");
    if (renamed)
        for (int i = 1; i <= UnitCount; ++i) UnitName[i] = "U" + std::to_string(i);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_TRUE(StatusFlags[TwissValid]);
    const double qx = TuneX, qz = TuneZ, r33 = R33[1];
    Ring_Window->RecalculateRing();
    ASSERT_TRUE(StatusFlags[TwissValid]);
    EXPECT_EQ(R33[1], r33) << "position 1's vertical block, built alike by both roads";
    // The same matrices give the same tunes; 1e-12 for the rounding of the periodic solution.
    EXPECT_NEAR(TuneX, qx, 1e-12);
    EXPECT_NEAR(TuneZ, qz, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Names, OffAxisRoadsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Renamed" : "CentralNames"; });

// On an off-axis orbit the chromatic variables are formed from the central orbit's Twiss functions kept in the
// graph store: the table shows them as table 18, and formed once they are kept until a change clears them.
TEST_F(OrbitStatesTest, ChromaticVariablesOfAnOffAxisOrbitAreFormedForTheirTable) {
    OpenRing();
    EXPECT_FALSE(Ring_Window->Item("ChromVarTable")->Enabled()) << "no off-axis orbit yet";
    const double dp = 1e-3;
    MakeOffAxis(*Ring_Window, dp);
    ASSERT_TRUE(Ring_Window->Item("ChromVarTable")->Enabled());
    StatusFlags[ChromaticVarsValid] = false;
    ResultPairsX.Fill(0);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ChromVarTable")));
    EXPECT_EQ(TableId, 18);
    EXPECT_TRUE(StatusFlags[ChromaticVarsValid]);
    double largest = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        ASSERT_TRUE(std::isfinite(ResultPairsX[2 * i - 1]) && std::isfinite(ResultPairsX[2 * i])) << i;
        largest = std::max(largest, std::fabs(ResultPairsX[2 * i - 1]));
    }
    // The beta beat of a FODO ring per unit dp/p is of the order of its natural chromaticity.
    EXPECT_GT(largest, 0.01);
    EXPECT_LT(largest, 100.0);
    // Valid results are not formed again.
    ResultPairsX[1] = 12345;
    Ring_Window->ChromVarTable_Click(nullptr);
    EXPECT_EQ(ResultPairsX[1], 12345);
}

TEST_F(OrbitStatesTest, NineOrbitsAreStoredTheLastIsOverwrittenAndStoredOrbitsAreSetAgain) {
    OpenRing();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    for (int k = 2; k <= MaxOffAxisOrbits; ++k) MakeOffAxis(*Ring_Window, 1e-4 * k);
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(LatticeCopyCount, 9);

    // The memory is full: Cancel in the overwrite question changes nothing, OK makes the new orbit record 9.
    session_->ClearMessages();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
        d.Edit1->SetText("0.002");
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "OVERWRITE");
    EXPECT_EQ(session_->Messages()[0].Text, "Off-axis memory full. Overwrite last orbit entered.");
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[9].DpP, 9e-4);
    session_->AnswerMessageBox(IDOK);
    MakeOffAxis(*Ring_Window, 0.002);
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(LatticeCopyCount, 9);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[9].DpP, 0.002);
    const TLatticeSnapshot ninth = TLatticeSnapshot::Take();

    // The stored-orbit table: the orbit in use cannot be chosen again, no choice is a cancel, 1 is the reset,
    // another record brings its lattice back.
    struct TChoice {
        int Button;  // 0: none checked
        const char* Caption;
        const char* Text;
    };
    const TChoice refused[] = {
        {9, "NO ACTION", "Selected orbit is already set and is currently active."},
        {0, "NO ACTION", "User cancelled or no new orbit set."},
    };
    for (const TChoice& c : refused) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        session_->AnswerModal<TSelectOffAxisDlg>([&](TSelectOffAxisDlg& d) {
            if (c.Button) d.RadioButton[c.Button]->SetChecked(true);
            Click(*d.OKBtn);
        });
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        EXPECT_EQ(session_->Messages()[0].Text, c.Text);
        EXPECT_EQ(OffAxisCurrent, 9);
    }
    session_->AnswerModal<TSelectOffAxisDlg>([](TSelectOffAxisDlg& d) {
        EXPECT_EQ(d.StaticText100->Caption(), " 9");
        EXPECT_EQ(d.Cell[3][1]->Caption(), StrFixed(3e-4, 10, 6));
        EXPECT_EQ(d.Cell[3][10]->Caption(), StrFixed(OffAxisOrbits[3].PhaseX / (2 * Pi), 10, 5)) << "tunes";
        EXPECT_EQ(d.Label[13]->Caption(), " Data at entry to element nummber   1");
        EXPECT_TRUE(d.RadioButton[9]->Enabled());
        d.DialogStrings();
        ASSERT_EQ(d.TextBlock->Count(), 3 + 9 + 1);
        EXPECT_EQ(d.TextBlock->Strings(1), "SUMMARY OF OFF-AXIS EQUILIBRIUM ORBITS");
        EXPECT_EQ(d.TextBlock->Strings(2).rfind("Cols: dp/p; Entry x; ", 0), 0u);
        Screenshot(d, "select_offaxis_dialog.png");
        d.RadioButton[1]->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_FALSE(OffAxisOrbitOn);
    TLatticeSnapshot::Take().ExpectEqual(central);

    session_->AnswerModal<TSelectOffAxisDlg>([](TSelectOffAxisDlg& d) {
        d.RadioButton[9]->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_TRUE(OffAxisOrbitOn);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_EQ(TableId, 13);
    TLatticeSnapshot::Take().ExpectNear(ninth);
    Reset(*Ring_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The example ring with a gradient k = 0.05 m-2 in every sector bend and pole faces of `edge` rad: an off-axis
// orbit through such bends has a path whose focusing change the bend matrix takes.
std::function<void()> CombinedFunctionBends(double edge) {
    return [edge] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i].view() == "SBEND") {
                QuadK[i] = 0.05;
                EdgeAngle1[i] = EdgeAngle2[i] = edge;
            }
    };
}

class OrbitPathTest : public OrbitStatesTest, public ::testing::WithParamInterface<double> {};

TEST_P(OrbitPathTest, ResetGivesBackTheCentralOpticsBitForBit) {
    OpenRing(CombinedFunctionBends(GetParam()));
    const TRingOptics central = TRingOptics::Take();
    MakeOffAxis(*Ring_Window, 2e-3);
    ASSERT_NE(TuneX, central.Qx);
    Reset(*Ring_Window);
    TRingOptics::Take().ExpectEqual(central);
}

TEST_P(OrbitPathTest, AStoredOrbitIsSetAgainWithItsOwnPath) {
    OpenRing(CombinedFunctionBends(GetParam()));
    MakeOffAxis(*Ring_Window, 2e-3);
    const TRingOptics second = TRingOptics::Take();
    MakeOffAxis(*Ring_Window, -2e-3);
    const TRingOptics third = TRingOptics::Take();
    SetStored(2);
    TRingOptics::Take().ExpectNear(second);
    SetStored(3);
    TRingOptics::Take().ExpectNear(third);
}

// The orbit's path through the units 1..N: offset and slope at the entry and the exit of each.
std::vector<double> AxisPath() {
    std::vector<double> p;
    for (int k = 1; k <= 2 * UnitCount; ++k) {
        p.push_back(AxisOffset[k]);
        p.push_back(AxisSlope[k]);
    }
    return p;
}

// Back in the main window the lattice of the off-axis orbit stays with its path and becomes the central lattice
// of the next ring analysis, to which a reset returns.
TEST_P(OrbitPathTest, TheLatticeKeptFromAnOffAxisOrbitKeepsItsPath) {
    OpenRing(CombinedFunctionBends(GetParam()));
    MakeOffAxis(*Ring_Window, 2e-3);
    const std::vector<double> kept = AxisPath();
    ASSERT_NE(kept, std::vector<double>(kept.size(), 0.0));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(AxisPath(), kept);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_EQ(AxisPath(), kept);
    MakeOffAxis(*Ring_Window, -1e-3);
    Reset(*Ring_Window);
    const std::vector<double> back = AxisPath();
    ASSERT_EQ(back.size(), kept.size());
    // The lattice copy keeps 15 significant digits.
    for (std::size_t k = 0; k < kept.size(); ++k) ExpectClose(back[k], kept[k], 1e-14, 1e-300, "path");
}

INSTANTIATE_TEST_SUITE_P(SectorBendsAndPoleFaces, OrbitPathTest, ::testing::Values(0.0, 0.05));

// The lattice opened from its file and analysed asks nothing at Quit, Open or Back: the ring's periodic entry
// values, its treatment and the beam ion confirmed are the program's own, a dialog cancelled changes nothing, an
// off-axis orbit set and reset leaves the lattice as it was. While the orbit is set, its rebuild, which gives the
// bends their paths, asks.
TEST_F(OrbitStatesTest, AnalysesAskNothingAndAnOrbitRebuildAsksWhileItIsSet) {
    OpenRing();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    ASSERT_FALSE(OffAxisOrbitOn);
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 1e-3));
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("QuitQN")));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow.view(), "ring");
    ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    session_->ClearMessages();
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    session_->CancelFileDialog();
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    EXPECT_TRUE(session_->MessageCaptions().empty());
    ASSERT_TRUE(ClickMenu(*Main_Window->Quit_QUARN));
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

// A lattice saved from the ring window on an off-axis orbit of the light source (dp/p -3e-3), opened again and
// analysed, has the optics of that orbit: each rebuilt magnet takes its orbit path through the file (without it
// Qz came back 4.2e-4 away).
TEST_F(OrbitStatesTest, ALatticeSavedOnAnOffAxisOrbitReopensWithItsOptics) {
    const TGradientBendRing r = LightSourceRing();
    OpenRing([&r] {
        UnitCount = 0;
        AddRingUnits(r.ring);
    });
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, -3e-3));
    const double qx = TuneX, qz = TuneZ;
    session_->ClearMessages();
    const std::string file = (dir_ / "offaxis.lat").string();
    session_->AnswerFileDialog(file, 1);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SaveAsFile")));
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    // Back in the main window the central lattice, which the file saved on the orbit does not hold: opening
    // another file asks first.
    session_->AnswerMessageBox(IDNO);
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    session_->ClearMessages();
    ASSERT_FALSE(OffAxisOrbitOn);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    // The file's reals carry 15 digits (1e-13 is left).
    ExpectClose(TuneX, qx, 0, 1e-10, "Qx");
    ExpectClose(TuneZ, qz, 0, 1e-10, "Qz");
    for (const auto& m : session_->Messages()) ADD_FAILURE() << m.Caption << ": " << m.Text;
}

TEST_F(OrbitStatesTest, LineOffAxisOrbitStartsOnTheDispersion) {
    OpenLine();
    // A dispersion at the entrance, which the command's recalculation carries along the line.
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    const TCentralOptics optics = TCentralOptics::Take();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const double dp = 2e-3;
    MakeOffAxis(*Line_Window, dp, false);
    const TOrbitRecord& r = OffAxisOrbits[2];
    EXPECT_EQ(r.StartX, optics.DispX[1] * dp);
    EXPECT_EQ(r.StartXP, optics.DispPrimeX[1] * dp);
    EXPECT_EQ(r.ErrorX, OrbitX[2 * (UnitCount + 1) - 1]) << "the line keeps the exit values";
    EXPECT_NE(r.StartX, 0.0);
    EXPECT_EQ(TableId, 13);
    EXPECT_TRUE(StatusFlags[TrajectoryValid]);
    EXPECT_NEAR(Momentum[1], central.Momentum * (1 + dp), 1e-15 * central.Momentum);
    EXPECT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE OFF-AXIS ORBIT");
    // The line's table names its last columns by the end point and the phases in radians.
    session_->AnswerModal<TSelectOffAxisDlg>([&](TSelectOffAxisDlg& d) {
        EXPECT_EQ(d.Label[6]->Caption(), "End pt. x");
        EXPECT_EQ(d.Label[11]->Caption(), "Phase-z");
        EXPECT_EQ(d.Cell[2][10]->Caption(), StrFixed(r.PhaseX, 10, 5));
        EXPECT_FALSE(d.RadioButton[3]->Enabled());
        Click(*d.CancelBtn);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("SetOffAxis")));
    Reset(*Line_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The line's off-axis trajectory is the one a particle tracked off momentum takes from the same start: its
// sextupole is passed integrated (the line had kicked it at the trajectory's mean offset there, 7e-7 m off at the
// line's exit).
TEST_F(OrbitStatesTest, LineOffAxisTrajectoryIsTheTrackedOne) {
    OpenLine([this] {
        int d = 1;
        while (!(UnitType[d] == "DRIFT")) ++d;
        UnitType[d] = "SEXTU", SextK[d] = -40.0;
        AfterLatticeChange();
    });
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    const double dp = 3e-3;
    MakeOffAxis(*Line_Window, dp, false);
    const TOrbitRecord r = OffAxisOrbits[2];
    Reset(*Line_Window);
    int status = 0;
    SaveNominalStrengths(status);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    OrbitX[1] = r.StartX, OrbitX[2] = r.StartXP, OrbitZ[1] = r.StartZ, OrbitZ[2] = r.StartZP;
    OrbitLong[1] = 0, OrbitLong[2] = dp;
    TrackElements(1, UnitCount + 1, true, true, true, true, false, false, false, false, true);
    RestoreNominalMatrices(status, 1);
    const int n = UnitCount + 1;
    // The same passes of the same particle.
    EXPECT_EQ(r.ErrorX, OrbitX[2 * n - 1]);
    EXPECT_EQ(r.ErrorXP, OrbitX[2 * n]);
}

}  // namespace
}  // namespace latticor::testing
