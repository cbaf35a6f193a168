// The frame of the ring and line windows: the menu update from the flags, direct editing and the re-analysis
// after a cell edit, quitting by the title bar, Ctrl+A in the line window, and the index double click that
// shows a matrix.
#include <filesystem>

#include "AnalysisFixture.h"
#include "analysis/DlgTrMat.h"
#include "beamui/ConfirmI.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphWindows.h"
#include "graphs/PltTwis1.h"
#include "graphs/PltTwis2.h"
#include "graphs/Plt_Coup.h"
#include "graphs/Plt_Disp.h"
#include "graphs/Plt_Geom.h"
#include "graphs/Plt_Tune.h"
#include "graphs/Plt_WVec.h"
#include "platform/MessageBox.h"
#include "shell/MainForm.h"
#include "support/MenuShortcuts.h"

namespace latticor::testing {
namespace {

class WindowFrameTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    void OpenRing() {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
};

TEST_F(WindowFrameTest, MenuUpdateFollowsTheFlags) {
    OpenRing();
    TRing_Window& w = *Ring_Window;
    EXPECT_TRUE(w.Item("TwissTranTable")->Enabled());
    EXPECT_TRUE(w.Item("SigmaTable")->Enabled());
    EXPECT_FALSE(w.Item("TwisslongTable")->Enabled()) << "no RF";
    EXPECT_FALSE(w.Item("TengTable")->Enabled());
    EXPECT_FALSE(w.Item("SROn")->Enabled()) << "gamma far below 500";
    EXPECT_FALSE(w.Item("TwissBunchTable")->Enabled()) << "unbunched";
    EXPECT_TRUE(w.Item("LattTable")->Enabled());
    EXPECT_TRUE(w.Item("PPmatrix")->Enabled());
    // Commands of later builds stay disabled whatever the flags say.
    for (const char* item : {"CO", "FitTune", "MeasCO"})
        EXPECT_FALSE(w.Item(item)->Enabled()) << item;
    EXPECT_TRUE(w.Item("RingRecovery")->Enabled());
    // With valid Twiss functions of a coasting beam both space-charge options and the coupling commands are on.
    for (const char* item : {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "LinCoup", "ResonDriving"})
        EXPECT_TRUE(w.Item(item)->Enabled()) << item;
    // Without Twiss functions the Twiss items go; with Teng-Edwards functions their table comes.
    StatusFlags[TwissValid] = false;
    StatusFlags[TengEdwardsValid] = true;
    w.UpdateRingMenus();
    EXPECT_FALSE(w.Item("TwissTranTable")->Enabled());
    EXPECT_FALSE(w.Item("NormDispTable")->Enabled());
    EXPECT_TRUE(w.Item("TengTable")->Enabled());
    EXPECT_FALSE(w.Item("EddyON")->Enabled()) << "eddy currents need the Twiss functions";
    // A matched section offers no central-orbit, coupling or decoupling command (they stay off here anyway).
    TreatedAs = "matched section";
    w.UpdateRingMenus();
    EXPECT_FALSE(w.Item("LinCoup")->Enabled());
}

TEST_F(WindowFrameTest, DirectEditingAndTheReanalysisAfterACellEdit) {
    OpenRing();
    TRing_Window& w = *Ring_Window;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.Item("DEdit")));
    EXPECT_EQ(session_->MessageCaptions().back(), "WARNING: THIS FEATURE ALLOWS DIRECT EDITING WITHOUT SAFEGUARDS");
    EXPECT_TRUE(DirectEditing);
    EXPECT_TRUE(w.Item("DEdit")->Checked());
    EXPECT_EQ(TableId, 1);

    // A cell of a quadrupole's k: the cell input (answered with a stronger k) and the re-analysis of the ring.
    const double tune = TuneX;
    int quad = 1;
    while (UnitType[quad] != "QUADR") ++quad;
    RegisterLauncher("ExecInputDialog", [quad](TComponent*) {
        QuadK[quad] *= 1.02;  // what an accepted entry stores
        return 2;             // then reported as cancelled: the ring is re-analysed all the same
    });
    TopRow = 1;
    CursorRow = quad;
    CursorColumn = 4 + ColumnOrder[9] - FirstDataColumn;
    w.OnDblClick_Data2(w.PaintData2);
    EXPECT_NE(TuneX, tune) << "re-analysed with the edited strength";
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(DisplayCode.view(), "SD");
    EXPECT_EQ(PrevDisplayCode.view(), "R");

    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.Item("DEdit")));
    EXPECT_EQ(session_->MessageTexts().back(), "Direct editing has been disabled.");
    EXPECT_FALSE(DirectEditing);
}

TEST_F(WindowFrameTest, IndexDoubleClickShowsTheMatrixOfTheRow) {
    OpenRing();
    TopRow = 1;
    CursorRow = 4;
    session_->AnswerModal<TTrMat>([](TTrMat& d) {
        EXPECT_EQ(d.StaticText37->Caption(), "    4");
        EXPECT_EQ(d.StaticText[2]->Caption(), MatrixValueText(R12[4], 8));
        Click(*d.OKBtn);
    });
    Ring_Window->OnDblClick_Data1(Ring_Window->PaintData1);
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
}

TEST_F(WindowFrameTest, TitleBarCloseAsksToSaveAndQuits) {
    OpenRing();
    session_->AnswerMessageBox(IDCANCEL);
    TMessage close{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
    Ring_Window->WndProc(close);
    EXPECT_EQ(session_->MessageCaptions().back(), "SAVE FIRST?");
    EXPECT_EQ(WorkingWindow.view(), "ring") << "refused: the program goes on";
    session_->AnswerMessageBox(IDNO);
    Ring_Window->WndProc(close);
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(WindowFrameTest, CtrlAInTheLineWindowRunsSaveAs) {
    BetaX[1] = 10;
    BetaZ[1] = 5;
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    EXPECT_TRUE(Line_Window->Item("NMatch")->Enabled()) << "matching is offered once the Twiss functions are valid";
    bool asked = false;
    session_->AnswerFileDialog([&asked](TFileDialog&) {
        asked = true;
        return false;
    });
    PressKey(*Line_Window, 'A', ssCtrl);
    EXPECT_TRUE(asked) << "the save dialog, not matching";
}

// Every caption of a menu item names the program Latticor.
void ExpectNoOldName(TMenuItem& item) {
    for (int k = 0; k < item.Count(); ++k) {
        EXPECT_EQ(item.Items(k)->Caption().find("QUARN"), std::string::npos) << item.Items(k)->Caption();
        ExpectNoOldName(*item.Items(k));
    }
}

TEST_F(WindowFrameTest, EveryMenuShortcutWorksWhereverTheFocusSitsAndCaptionsSayLatticor) {
    OpenRing();
    EXPECT_EQ(Ring_Window->Item("QuitQN")->Caption(), "&Quit Latticor");
    ExpectNoOldName(Ring_Window->Menu()->Items());
    EXPECT_GT(CheckEveryMenuShortcut(*Ring_Window), 3);
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(IDOK);  // the lattice was last treated as a ring
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    EXPECT_EQ(Line_Window->Item("QuitQN")->Caption(), "Quit Latticor");
    ExpectNoOldName(Line_Window->Menu()->Items());
    // Ctrl+A is Save As, and only Save As shows it: matching is reached by its underlined letter.
    EXPECT_EQ(ShortCutToText(Line_Window->Item("SaveAsFile")->GetShortCut()), "Ctrl+A");
    EXPECT_EQ(Line_Window->Item("NMatch")->GetShortCut(), scNone);
    EXPECT_GT(CheckEveryMenuShortcut(*Line_Window), 3);
}

TEST_F(WindowFrameTest, CellEditInTheLineWindowAsksForTheEntryConditionsAgain) {
    BetaX[1] = 10;
    BetaZ[1] = 5;
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    const double exitBeta = BetaX[UnitCount + 1];
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("DEdit")));
    int quad = 1;
    while (UnitType[quad] != "QUADR") ++quad;
    RegisterLauncher("ExecInputDialog", [quad](TComponent*) {
        QuadK[quad] *= 1.05;
        return 1;
    });
    StatusFlags[TrajectoryValid] = true;
    TopRow = 1;
    CursorRow = quad;
    CursorColumn = 4 + ColumnOrder[9] - FirstDataColumn;
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) {
        EXPECT_EQ(d.Edit1->Text(), "    10.0000000000") << "the entry values as they stand";
        Click(*d.OKBtn);
    });
    Line_Window->OnDblClick_Data2(Line_Window->PaintData2);
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_FALSE(StatusFlags[TrajectoryValid]) << "the line's other results are dropped";
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_NE(BetaX[UnitCount + 1], exitBeta) << "propagated through the edited lattice";
    EXPECT_EQ(TableId, 3);
}

TEST_F(WindowFrameTest, GraphButtonOpensTheTwissPlotOnceItIsRegistered) {
    OpenRing();
    EXPECT_FALSE(Ring_Window->CurrentGraph->Enabled()) << "no plot window registered";
    EXPECT_FALSE(Ring_Window->Item("TwissTranGrph")->Enabled());
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    RegisterGraphWindows();
    OpenRing();
    EXPECT_TRUE(Ring_Window->CurrentGraph->Enabled());
    EXPECT_TRUE(Ring_Window->Item("TwissTranGrph")->Enabled());
    Click(*Ring_Window->CurrentGraph);
    ASSERT_NE(TwissTranWnd, nullptr);
    EXPECT_TRUE(TwissTranWnd->Visible());
    EXPECT_EQ(DisplayCode.view(), "GT");
}

// The windows alive under owner: each form it owns, with the forms those own.
int WindowsAlive(const TComponent& owner) {
    int n = 0;
    for (int k = 0; k < owner.ComponentCount(); ++k)
        if (const auto* form = dynamic_cast<const TForm*>(owner.Components(k))) n += 1 + WindowsAlive(*form);
    return n;
}

// Ring analysis and back to the main window, by the keys a user presses.
void RingRound(Session& session) {
    session.AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    PressKey(*Main_Window, 'R', ssCtrl);
    ProcessEvents();
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_TRUE(Ring_Window->Visible());
    PressKey(*Ring_Window, VK_F9);
    ProcessEvents();
    ASSERT_NE(Main_Window, nullptr);
    ASSERT_TRUE(Main_Window->Visible());
}

TEST_F(WindowFrameTest, RoundsOfAnalysisLeaveAsManyWindowsAliveAsTheFirst) {
    RingRound(*session_);
    const int alive = WindowsAlive(*Main_Form);
    for (int round = 2; round <= 40; ++round) {
        RingRound(*session_);
        ASSERT_LE(WindowsAlive(*Main_Form), alive) << "round " << round;
    }
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(WorkingWindow.view(), "main");
}

// Rounds in which every window and dialog is drawn, as on a screen, hold the heap of the first rounds: what a
// window or dialog that went kept for its drawing goes with it.
TEST_F(WindowFrameTest, DrawnRoundsOfAnalysisHoldNoMoreMemoryThanTheFirst) {
    auto round = [this] {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) {
            ProcessEvents();
            Click(*d.OKBtn);
        });
        PressKey(*Main_Window, 'R', ssCtrl);
        ProcessEvents();
        ASSERT_NE(Ring_Window, nullptr);
        PressKey(*Ring_Window, VK_F9);
        ProcessEvents();
        ASSERT_TRUE(Main_Window->Visible());
    };
    for (int k = 1; k <= 10; ++k) round();
    EmptyToolkitCaches();
    const std::size_t first = HeapInUse();
    constexpr int Rounds = 40;
    for (int k = 1; k <= Rounds; ++k) round();
    EmptyToolkitCaches();
    const double perRound = (static_cast<double>(HeapInUse()) - static_cast<double>(first)) / Rounds;
    // A round that kept the pictures its windows drew would hold about 100 kB. The toolkit's own tables settle
    // over the rounds in steps of tens of kB, and the test records the dialogs it answered.
    EXPECT_LT(perRound, 10000.0) << "heap after 10 rounds " << first << " bytes, then " << perRound << " bytes a round";
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
}

TEST_F(WindowFrameTest, APlotLeftOpenKeepsItsRingWindowUntilItIsClosed) {
    RegisterGraphWindows();
    OpenRing();
    Click(*Ring_Window->CurrentGraph);
    ASSERT_NE(TwissTranWnd, nullptr);
    TForm& plot = *TwissTranWnd;
    const std::weak_ptr<bool> plotAlive = plot.AliveToken(), ringAlive = Ring_Window->AliveToken();
    PressKey(*Ring_Window, VK_F9);
    ProcessEvents();
    ASSERT_TRUE(Main_Window->Visible());
    // The plot stays on the screen over the next rounds, with the window it was opened from.
    for (int round = 1; round <= 3; ++round) {
        RingRound(*session_);
        ASSERT_FALSE(plotAlive.expired()) << "round " << round;
        EXPECT_TRUE(plot.Visible()) << "round " << round;
    }
    EXPECT_FALSE(ringAlive.expired());
    plot.Close();
    RingRound(*session_);
    EXPECT_TRUE(plotAlive.expired()) << "released once the plot was closed";
    EXPECT_TRUE(ringAlive.expired());
}

TEST_F(WindowFrameTest, PlottingAgainAndAgainKeepsOneClosedPlotAndEveryOpenOne) {
    RegisterGraphWindows();
    OpenRing();
    auto plot = [] {
        Click(*Ring_Window->CurrentGraph);
        ProcessEvents();
        return TwissTranWnd;
    };
    auto closedPlot = [&] {
        TForm* p = plot();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Visible());
        p->Close();
        ProcessEvents();
    };
    closedPlot();
    const int alive = WindowsAlive(*Main_Form);
    for (int k = 2; k <= 20; ++k) {
        closedPlot();
        ASSERT_LE(WindowsAlive(*Main_Form), alive) << "plot " << k;
    }
    // A plot still on the screen stays when the next one opens.
    TForm* first = plot();
    const std::weak_ptr<bool> firstAlive = first->AliveToken();
    TForm* second = plot();
    EXPECT_NE(first, second);
    ASSERT_FALSE(firstAlive.expired());
    EXPECT_TRUE(first->Visible());
    EXPECT_TRUE(second->Visible());
}

// A plot closed and released when the next one opens leaves no pointer to itself behind.
TEST_F(WindowFrameTest, APlotReleasedByTheNextOneLeavesItsPointerNull) {
    struct Case {
        const char* name;
        void (TQuarn_Window::*open)();
        TForm* (*kept)();
    };
    const Case cases[] = {
        {"Twiss", &TQuarn_Window::ShowTwissGraph, []() -> TForm* { return TwissTranWnd; }},
        {"longitudinal Twiss", &TQuarn_Window::ShowLongTwissGraph, []() -> TForm* { return TwissLongWnd; }},
        {"dispersion", &TQuarn_Window::ShowDispersionGraph, []() -> TForm* { return DispWnd; }},
        {"geometry", &TQuarn_Window::ShowGeometry2DGraph, []() -> TForm* { return GeomWnd; }},
        {"tune diagram", &TQuarn_Window::ShowTuneDiagram, []() -> TForm* { return TuneWindow; }},
        {"coupling", &TQuarn_Window::ShowCouplingGraph, []() -> TForm* { return CouplingWnd; }},
        {"W vector", &TQuarn_Window::ShowWVectorGraph, []() -> TForm* { return WVectorWnd; }},
    };
    RegisterGraphWindows();
    OpenRing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (Ring_Window->*c.open)();
        ProcessEvents();
        TForm* plot = c.kept();
        ASSERT_NE(plot, nullptr);
        ASSERT_TRUE(plot->Visible());
        const std::weak_ptr<bool> plotAlive = plot->AliveToken();
        plot->Close();
        ProcessEvents();
        // The next plot is of another kind, so that nothing points the global at a new window.
        const Case& next = &c == &cases[0] ? cases[1] : cases[0];
        (Ring_Window->*next.open)();
        ProcessEvents();
        ASSERT_TRUE(plotAlive.expired()) << "the closed plot is released";
        EXPECT_EQ(c.kept(), nullptr);
        EXPECT_NE(next.kept(), nullptr);
        next.kept()->Close();
        ProcessEvents();
    }
}

// The example ring's Twiss plot: each title box names its curve with a stretch of the curve's own line.
class TwissLegendTest : public AnalysisTest {};

TEST_F(TwissLegendTest, EachCurveIsNamedByItsColourAndLineAndTheScreenshotIsSaved) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    RegisterGraphWindows();
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    Click(*Ring_Window->CurrentGraph);
    ASSERT_NE(TwissTranWnd, nullptr);
    TTwissTranWnd& w = *TwissTranWnd;
    ProcessEvents();
    TCanvas& c = w.Graph->Canvas();
    EXPECT_TRUE(c.HasText("Horizontal"));
    EXPECT_TRUE(c.HasText("Vertical"));
    // The boxes stand left of the frame, the horizontal one above the vertical one; each has its curve's colour.
    auto keyHasColour = [&](int top, TColor colour) {
        for (int y = top; y < top + 4 * GraphUnit20; ++y)
            for (int x = PlotLeft - GraphUnit100; x < PlotLeft - GraphUnit10; ++x)
                if (c.Pixel(x, y) == colour) return true;
        return false;
    };
    const int hTop = UpperAxisY - HalfFrameHeight + GraphUnit60, vTop = UpperAxisY - GraphUnit10 + GraphUnit60;
    EXPECT_TRUE(keyHasColour(hTop, TColor(ScreenPenLine1.Color))) << "the horizontal curve's colour";
    EXPECT_FALSE(keyHasColour(hTop, TColor(ScreenPenLine2.Color)));
    EXPECT_TRUE(keyHasColour(vTop, TColor(ScreenPenLine2.Color))) << "the vertical curve's colour";
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(w, std::string(LATTICOR_SCREENSHOT_DIR) + "/desktop-ring-twiss.png");
    TwissTranWnd = nullptr;
}

}  // namespace
}  // namespace latticor::testing
