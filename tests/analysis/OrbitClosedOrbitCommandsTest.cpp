// The closed orbit of the ring window through the kick window and back, the kinds of kick it takes and leaves,
// the betatron modulation, and the import of a measured orbit.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/MatchEntry.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/NotebookBlocks.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The first-order closed orbit of thin dipole kicks at the entrances, from the Twiss table.
double ClosedOrbitFormula(int i) {
    const double q = TuneX, s = 2 * std::sin(std::numbers::pi * q);
    double x = 0;
    for (int j = 1; j <= UnitCount; ++j) {
        const double theta = KickMemory[2 * j - 1];
        if (theta == 0) continue;
        x += theta * std::sqrt(BetaX[i] * BetaX[j]) * std::cos(std::fabs(MuX[i] - MuX[j]) - std::numbers::pi * q);
    }
    return x / s;
}

TEST_F(OrbitCommandsTest, DipoleEditorClearsAnotherKindAndComesBack) {
    OpenRing();
    HoldKicksAs(TKickKind::Quad);
    KickMemory[5] = 0.7;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "kick");
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_EQ(KickMemory[5], 0.0) << "the memory held quadrupole kicks";
    KickMemory[5] = 1e-4;
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    EXPECT_EQ(TableId, 3);
    // Entered again while dipole kicks are set: they are kept.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    EXPECT_EQ(KickMemory[5], 1e-4);
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
}

// The example ring turned so that its first unit, QF, is the last: the exit half of QF's error kicks then lies
// at the lattice exit N + 1.
void TurnFirstUnitToTheEnd() {
    const int n = UnitCount;
    TSavedRow first;
    first.Take(1);
    MoveRowBlock(2, n, -1, true);
    first.Put(n);
}

// A 1 % systematic excitation error of every quadrupole entered in the quadrupole kick editor of the ring window.
void EnterQuadrupoleExcitationError(Session& s) {
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("QuadKck")));
    ProcessEvents();
    ASSERT_NE(Kick_Window, nullptr);
    ASSERT_EQ(Kick_Window->KindTable(), 9);
    s.AnswerModal<TKickErrorDlg>([](TKickErrorDlg& d) {
        TypeText(*d.Field("For ALL units with a quadrupole component. Express error as fraction of excitation ="),
                 "0.01");
        Click(*d.AddBtn);
    });
    ASSERT_TRUE(ClickMenu(*Kick_Window->Systematic));
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "ring");
}

bool KickMemoryEmpty() {
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k)
        if (KickMemory[k] != 0) return false;
    return true;
}

// The closed orbit with the kicks in memory, which hold no dipole kick: zero round the ring.
void ExpectZeroClosedOrbitOfExistingKicks(Session& s) {
    s.AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    ASSERT_TRUE(StatusFlags[ClosedOrbitValid]);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EXPECT_EQ(OrbitX[2 * i - 1], 0.0) << i;
        EXPECT_EQ(OrbitZ[2 * i - 1], 0.0) << i;
    }
}

TEST_F(OrbitCommandsTest, AnotherKindsEditorClearsTheExitKickOfTheLastUnit) {
    OpenRing(TurnFirstUnitToTheEnd);
    const int n = UnitCount;
    ASSERT_EQ(UnitName[n].view(), "QF");
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_NE(KickMemory[2 * (n + 1) - 1], 0.0) << "the exit half of QF's error";
    // The dipole kick editor, nothing entered, back.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "ring");
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
}

TEST_F(OrbitCommandsTest, ClosedOrbitGoesToTheKickWindowAndResumesOnReturn) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("CO")->Enabled());
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton1->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "kick");
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_EQ(DisplayCode.view(), "CO");

    KickMemory[2 * 3 - 1] = 2e-4;
    KickMemory[2 * 11 - 1] = -1e-4;
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_FALSE(Ring_Window->ResumePending);
    EXPECT_EQ(TableId, 7) << "the closed orbit was computed without the dialog";
    EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
    for (int i = 1; i <= UnitCount; ++i) EXPECT_NEAR(OrbitX[2 * i - 1], ClosedOrbitFormula(i), 1e-12) << i;
    EXPECT_GT(std::fabs(OrbitX[1]), 1e-6);
    EXPECT_EQ(DisplayCode.view(), "CO") << "the code stays for the next return from the editor";

    // The correction item points to the plot window once an orbit is held, else to the ways of making one.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_correct")));
    StatusFlags[ClosedOrbitValid] = false;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_correct")));
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[0].Caption, "INFORMATION");
    EXPECT_EQ(session_->Messages()[0].Text.rfind("To correct the closed orbit held in memory:", 0), 0u);
    EXPECT_EQ(session_->Messages()[1].Text.rfind("There is no closed orbit in memory to correct.", 0), 0u);
}

TEST_F(OrbitCommandsTest, ClosedOrbitNeverTakesQuadrupoleKicksForDipoleKicks) {
    OpenRing();
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_FALSE(KickMemoryEmpty());
    // The closed orbit with the existing kicks: they are of another kind and purged.
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(IDYES);  // they may go
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
    ASSERT_TRUE(StatusFlags[ClosedOrbitValid]);
    EXPECT_TRUE(KickMemoryEmpty());
    ASSERT_EQ(DisplayCode.view(), "CO");

    // The quadrupole editor again: coming back does not resume the closed orbit on the quadrupole kicks.
    EnterQuadrupoleExcitationError(*session_);
    EXPECT_FALSE(StatusFlags[ClosedOrbitValid]) << "no closed orbit from quadrupole kicks";
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Quad));
    EXPECT_FALSE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_FALSE(KickMemoryEmpty()) << "the quadrupole errors stay";
    EXPECT_EQ(session_->Messages().size(), 1u);

    // The dipole editor shows no dipole kicks.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_TRUE(KickMemoryEmpty());
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
    EXPECT_EQ(session_->Messages().size(), 1u) << "nothing more to purge";
}

TEST_F(OrbitCommandsTest, QuadrupoleErrorsKeepTheirKindBackInTheMainWindowAndAreNeverDipoleKicks) {
    // Quadrupole errors, back to the main window, the ring analysis again, the closed orbit with the existing
    // kicks: they are still quadrupole errors, so the closed orbit purges them and finds no orbit.
    OpenRing();
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_FALSE(KickMemoryEmpty());
    const PosPairTable errors = KickMemory;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(KickMemoryKind(), TKickKind::Quad) << "the main window keeps the kind with its values";
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) EXPECT_EQ(KickMemory[k], errors[k]) << k;
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_EQ(KickMemoryKind(), TKickKind::Quad);
    session_->AnswerMessageBox(IDYES);
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_TRUE(KickMemoryEmpty());
}

TEST_F(OrbitCommandsTest, ClosedOrbitOfAMatchedSectionIsRefused) {
    OpenRing();
    ClosedRing = false;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    EXPECT_EQ(session_->Messages()[0].Text, "Lattice must be a closed ring.");
    EXPECT_FALSE(StatusFlags[ClosedOrbitValid]);
}

TEST_F(OrbitCommandsTest, BetatronModulationShowsItsTable) {
    OpenRing();
    for (int i = 1; i <= 2 * UnitCount; ++i) KickMemory[i] = 0;
    HoldKicksAs(TKickKind::Quad);
    KickMemory[2 * 2 - 1] = 1e-3;
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("BetaMod")));
    EXPECT_EQ(TableId, 8);
    EXPECT_EQ(DisplayCode.view(), "CB");
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    EXPECT_NE(OrbitX[1], 0.0) << "a quadrupole kick changes beta";
}

TEST_F(OrbitCommandsTest, MeasuredOrbitImportClearsTheKicksAndSetsTheMonitorOrbit) {
    OpenRing();
    // One horizontal monitor in place of the second drift.
    UnitType[2] = "HPU";
    ASSERT_TRUE(Ring_Window->Item("MeasCO")->Enabled());
    const fs::path file = dir_ / "one.mco";
    { std::ofstream(file) << "0.003\n"; }
    HoldKicksAs(TKickKind::Quad);
    KickMemory[7] = 1e-3;
    OrbitX[2 * 9 - 1] = 0.5;
    session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
        session_->AnswerFileDialog(file.string());
        Click(*d.LoadBtn);
        Click(*d.ContinueBtn);
    });
    // Kept on Enter, the kick goes once the user agrees.
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
    EXPECT_EQ(KickMemory[7], 1e-3);
    EXPECT_EQ(OrbitX[2 * 9 - 1], 0.5) << "the orbit tables as they were";
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "A measured closed orbit, whose correctors start from an empty memory, "
                                            "deletes what memory holds: 1 quadrupole kick.\r\nDelete them? No keeps "
                                            "them.");
    session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
        session_->AnswerFileDialog(file.string());
        Click(*d.LoadBtn);
        Click(*d.ContinueBtn);
    });
    session_->AnswerMessageBox(IDYES);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
    EXPECT_EQ(OrbitX[2 * 2 - 1], 0.003);
    EXPECT_EQ(OrbitX[2 * 9 - 1], 0.0) << "the orbit tables were cleared first";
    EXPECT_EQ(KickMemory[7], 0.0);
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole)) << "the memory waits for the correctors' dipole kicks";
    EXPECT_TRUE(StatusFlags[MonitorOrbitValid]);
    EXPECT_TRUE(LinearTrajectory);
    EXPECT_EQ(DisplayCode.view(), "IC");
    EXPECT_TRUE(Ring_Window->Item("COTable")->Enabled());

    // Left without an orbit, after a load too, by Cancel or the close box: the orbit tables hold what they held
    // before the command, the closed orbit that its flag still names valid, and the flags are as they were.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        StatusFlags[MonitorOrbitValid] = false;
        StatusFlags[ClosedOrbitValid] = true;
        std::vector<double> orbit;
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) {
            OrbitX[k] = 1e-3 * k;
            OrbitZ[k] = -2e-3 * k;
            orbit.insert(orbit.end(), {OrbitX[k], OrbitZ[k]});
        }
        session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
            session_->AnswerFileDialog(file.string());
            Click(*d.LoadBtn);
            EXPECT_EQ(OrbitX[2 * 2 - 1], 0.003) << "the readings are in the tables";
            if (closeBox) CloseBox(d);
            else Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        std::vector<double> back;
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) back.insert(back.end(), {OrbitX[k], OrbitZ[k]});
        EXPECT_EQ(back, orbit);
        EXPECT_FALSE(StatusFlags[MonitorOrbitValid]);
        EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
    }
}

}  // namespace
}  // namespace latticor::testing
