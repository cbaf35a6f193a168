// The prepared working windows of the walks through the whole program.
#include "ProgramWalk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "aidsui/AidWindows.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgOffAx.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/BeamDataDialogs.h"
#include "beamui/ConfirmI.h"
#include "core/LatticeFile.h"
#include "core/WindowRegistry.h"
#include "editor/EditorWindows.h"
#include "eps/EpsWriter.h"
#include "errorsui/ErrorsWindows.h"
#include "exchangeui/ExchangeDialogs.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "frame/Wnd_Qarn.h"
#include "graphs/GraphWindows.h"
#include "graphs/Wnd_Grph.h"
#include "matching/MatchingDialogs.h"
#include "matchingui/MatchingWindows.h"
#include "optics/Survey.h"
#include "platform/MessageBox.h"
#include "platform/TestingForms.h"
#include "trackingui/TrackingWindows.h"

namespace latticor::testing {

void ProgramWalkTest::SetUp() {
    AnalysisTest::SetUp();
    RegisterExchangeDialogs();
    RegisterEditorWindows();
    RegisterBeamDataDialogs();
    RegisterGraphWindows();
    RegisterMatchingDialogs();
    RegisterMatchingWindows();
    SetGraphEpsWriter(&WriteGraphEps);
    RegisterErrorsWindows();
    RegisterAidWindows();
    RegisterTrackingWindows();
    // A copy in the test's directory, which the save commands may write.
    std::filesystem::copy_file(latticeSource_, dir_ / "rf-ring.lat");
    ASSERT_TRUE(Start((dir_ / "rf-ring.lat").string()));
    ASSERT_TRUE(StatusFlags[LatticePresent]);
}

// Runs click with every message box it brings answered by No (or OK).
bool ProgramWalkTest::AnsweringNo(const std::function<bool()>& click) {
    const MessageBoxHandler inner = SetMessageBoxHandler([](std::string_view, std::string_view, unsigned flags) {
        const unsigned kind = flags & 0xF;
        return kind == MB_YESNO || kind == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    const bool done = click();
    SetMessageBoxHandler(inner);
    return done;
}

// Leaves the present working window for name, as the windows' own commands do.
void ProgramWalkTest::SwitchTo(const char* name) {
    TForm* old = Current();
    SetWorkingWindow(name);
    SendMessage(Main_Form, WM_SWITCHWINDOW, 0, 0);
    if (old && old != Current()) old->Close();
    ProcessEvents();
}

// Closes the windows that a command left open besides the working window and the main form.
void ProgramWalkTest::CloseOthers(const std::set<TForm*>& keep) {
    for (TForm* f : VisibleForms())
        if (!keep.count(f) && f != Current() && f != Main_Form) f->Close();
    ProcessEvents();
}

// The main window with the matrices and the geometry of the confirmed beam.
void ProgramWalkTest::PrepareMain() {
    if (WorkingWindow.view() != "main") SwitchTo("main");
    ASSERT_NE(Main_Window, nullptr);
    if (!StatusFlags[LatticePresent] || !LatticeChecked || LatticeCompressed) {
        // An earlier click cleared the memory, began a new lattice or went to the editor: the file again.
        std::filesystem::copy_file(latticeSource_, dir_ / "rf-ring.lat",
                                   std::filesystem::copy_options::overwrite_existing);
        session_->AnswerFileDialog((dir_ / "rf-ring.lat").string());
        // Not saved first.
        ASSERT_TRUE(AnsweringNo([] { return ClickMenu(*Main_Window->OpenFile); }));
        ASSERT_TRUE(LatticeChecked);
        ASSERT_TRUE(StatusFlags[LatticePresent]);
    }
    if (!BeamIonConfirmed) session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->MatrixCalc));
    ASSERT_TRUE(StatusFlags[MatricesValid]);
    // The survey from the stored start.
    int status = 1;
    LatticeGeometry(status, SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]);
    StatusFlags[GeometryValid] = true;
    Main_Window->UpdateMenus();
}

// The datasets of the commands that have run in a ring or line window: the tables behind them hold what the
// commands left (zero where nothing ran), which is all their menu items need. The condensed lattice is not
// among them: its tables need the condensed lattice's own index.
void ProgramWalkTest::MarkResultsPresent() {
    for (int k : {int(TrajectoryValid), int(ClosedOrbitValid), int(BetaModulationValid), int(EnvelopesValid),
                  int(ParticleLossesValid),
                  int(CouplingValid), int(SeparatricesValid), int(DistortedOrbitValid), int(CouplingModesValid),
                  int(DrivingTermsValid), int(MomentumKicksSet), int(MisalignmentsSet)})
        StatusFlags[k] = true;
    HoldKicksAs(TKickKind::Dipole);
}

// An off-axis orbit of dp/p 1e-4 made through the window's command (the ring closes it, the line takes its
// entry values), so that the chromatic variables can be formed.
void ProgramWalkTest::MakeOffAxisOrbit(TAnalysisWindow& w, bool ring) {
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
        d.Edit1->SetText("1E-0004");
        Click(*d.OKBtn);
    });
    if (ring) session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) { Click(*d.Button3); });
    else session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(AnsweringNo([&w] { return ClickMenu(*w.Item("OffAxisOrbit")); }));
    ASSERT_TRUE(StatusFlags[OffAxisOrbitValid]);
}

void ProgramWalkTest::PrepareRing() {
    PrepareMain();
    // With the RF, or without it for the off-axis orbit that a ring makes only with the RF off.
    session_->AnswerModal<TInput_RingDlg1>([this](TInput_RingDlg1& d) {
        if (!ringRf_) d.RadioGroup1->SetItemIndex(1);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(AnsweringNo([] { return ClickMenu(*Main_Window->RingCalc); }));  // a change of treatment confirmed
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_TRUE(StatusFlags[TwissValid]);
    if (ringRf_) ASSERT_TRUE(StatusFlags[LongTwissValid]);
    else MakeOffAxisOrbit(*Ring_Window, true);
    if (HasFatalFailure()) return;
    MarkResultsPresent();
    Ring_Window->UpdateRingMenus();
}

void ProgramWalkTest::PrepareLine(bool offAxis) {
    PrepareMain();
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(AnsweringNo([] { return ClickMenu(*Main_Window->LineCalc); }));  // the change of treatment confirmed
    ASSERT_NE(Line_Window, nullptr);
    ASSERT_TRUE(StatusFlags[TwissValid]);
    if (offAxis) MakeOffAxisOrbit(*Line_Window, false);
    if (HasFatalFailure()) return;
    MarkResultsPresent();
    Line_Window->UpdateLineMenus();
}

// The program started again after a Quit command ended it.
void ProgramWalkTest::Restart() {
    EndProgram();
    ResetAllTables();
    std::filesystem::copy_file(latticeSource_, dir_ / "rf-ring.lat",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Start((dir_ / "rf-ring.lat").string()));
    ASSERT_TRUE(StatusFlags[LatticePresent]);
}

void ProgramWalkTest::Prepare(const std::string& name) {
    if (WorkingWindow.view() == "quit" || !Main_Form) Restart();
    if (HasFatalFailure()) return;
    if (std::getenv("LATTICOR_WALK_LOG")) std::fprintf(stderr, "prepare %s\n", name.c_str());
    if (name == "main") PrepareMain();
    else if (name == "ring") PrepareRing();
    else if (name == "line") PrepareLine();
    else if (name == "mtch") {
        PrepareLine(false);  // matching is refused while an orbit is set
        ASSERT_TRUE(ClickMenu(*Line_Window->Item("NMatch")));
        ProcessEvents();
    } else if (name == "kick") {
        PrepareMain();
        ASSERT_TRUE(ClickMenu(*Main_Window->DipKick));
        ProcessEvents();
    } else if (name == "algn") {
        PrepareMain();
        ASSERT_TRUE(ClickMenu(*Main_Window->MisAlign));
        ProcessEvents();
    } else if (name == "edit") {
        PrepareMain();
        ASSERT_TRUE(AnsweringNo([] { return ClickMenu(*Main_Window->EditFile); }));  // not saved first
        ProcessEvents();
    } else if (name == "anal") {
        PrepareMain();
        SwitchTo("anal");
    }
    ASSERT_EQ(WorkingWindow.view(), name);
    ASSERT_NE(Current(), nullptr);
    // The copy commands copy a selection: the whole sheet is selected, as a user would before copying.
    if (auto* sheet = dynamic_cast<TQuarn_Window*>(Current())) sheet->SelectAllAction();
    ProcessEvents();
    session_->ClearMessages();
}

}  // namespace latticor::testing
