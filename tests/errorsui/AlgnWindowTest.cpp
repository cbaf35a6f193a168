// The misalignment window from the main window's "Edit and enter misalignments...": misalignments added to all
// units, a series and a name that finds none, cell input, the save and purge questions, ".mis" files, the
// close box, and the trajectory statistics that going back to the line window runs, with its stop.
#include "errorsui/Wnd_Algn.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "beam/BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickFiles.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/InptData.h"
#include "errors/Misalignments.h"
#include "errors/StatsRuns.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/Testing.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/MenuShortcuts.h"
#include "support/TestSupport.h"

#include "ErrorWindowsFixture.h"
#include "MemoryCellInput.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

class AlgnWindowTest : public ErrorWindowsFixture {
protected:
    void SetUp() override {
        ErrorWindowsFixture::SetUp();
        if (HasFatalFailure()) return;
        SetNamedBeam(1, 1.0);
        // Four cells of D, QF, D, B, QD, D.
        for (int c = 0; c < 4; ++c) {
            AddUnit("D", "DRIFT", 1.0);
            QuadK[AddUnit("QF", "QUADR", 0.5)] = -1.2;
            AddUnit("D", "DRIFT", 0.5);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = 0.05;
            QuadK[AddUnit("QD", "QUADR", 0.5)] = 1.2;
            AddUnit("D", "DRIFT", 1.0);
        }
        int status = 0;
        EnergyProfile(status, true);
        ElemMatrices(false);
        LatticeChecked = true;
        StatusFlags[LatticePresent] = true;
        SetDisplayCode("O");
        Main_Window->UpdateMenus();
    }
    TAlgn_Window& Open() {
        TMenuItem* item = Main_Window->MisAlign;
        EXPECT_TRUE(item->Enabled());
        EXPECT_TRUE(ClickMenu(*item));
        ProcessEvents();
        if (!Algn_Window) throw std::runtime_error("no misalignment window");
        return *Algn_Window;
    }
    // The misalignment window as the line window's statistics command leaves for it.
    TAlgn_Window& OpenFromLine(const char* code) {
        RegisterWorkingWindow("line", [](TComponent* owner) -> TForm* { return NewForm<TForm>(owner); });
        WorkingWindow = "line";
        SetWorkingWindow("algn");
        DisplayCode = code;
        TableId = 16;
        SendMessage(Main_Form, WM_SWITCHWINDOW, 0, 0);
        ProcessEvents();
        if (!Algn_Window) throw std::runtime_error("no misalignment window");
        return *Algn_Window;
    }
    void AddRandom(TAlgn_Window& w, const char* series, const char* shift) {
        session_->AnswerModal<TKickErrorDlg>([series, shift](TKickErrorDlg& d) {
            d.Field("Name of series of units =")->SetText(series);
            d.Field("Positional shifts [m]=", "Horiz. ")->SetText(shift);
            d.Field("Tilt about central orbit [rad] =", "Tilt ")->SetText("0.001");
            Click(*d.AddBtn);
        });
        ASSERT_TRUE(ClickMenu(*w.Random));
    }
};

// The change-over title the main window shows on its way out, for each of its kick and misalignment commands.
TEST_F(AlgnWindowTest, LeavingTheMainWindowShowsTheTitleOfTheWindowToCome) {
    struct Case {
        TMenuItem* TMain_Window::*Item;
        const char* Title;
    };
    for (const Case c : {Case{&TMain_Window::MisAlign, "CHANGING TO MISALIGMENT WINDOW"},
                         Case{&TMain_Window::DipKick, "CHANGING TO KICK WINDOW"}}) {
        SetWorkingWindow("main");
        SendMessage(Main_Form, WM_SWITCHWINDOW, 0, 0);
        ProcessEvents();
        TMain_Window& m = *Main_Window;
        m.UpdateMenus();
        for (TPaintBox* p : {m.PaintHeader2, m.PaintTitle1, m.PaintTitle2}) p->Canvas().ClearTextLog();
        ASSERT_TRUE((m.*c.Item)->Enabled());
        ASSERT_TRUE(ClickMenu(*(m.*c.Item)));
        std::vector<std::string> titles;
        for (TPaintBox* p : {m.PaintHeader2, m.PaintTitle1, m.PaintTitle2})
            for (const TTextLogEntry& e : p->Canvas().TextLog())
                if (e.Text.find("CHANGING TO") != std::string::npos) titles.push_back(e.Text);
        ASSERT_FALSE(titles.empty()) << c.Title;
        for (const std::string& t : titles) EXPECT_NE(t.find(c.Title), std::string::npos) << t;
        ProcessEvents();
    }
}

TEST_F(AlgnWindowTest, MisalignmentsGoToAllUnitsOrASeriesAndAnUnknownNameWarns) {
    TAlgn_Window& w = Open();
    EXPECT_EQ(WorkingWindow, "algn");
    EXPECT_EQ(TableId, 16);
    EXPECT_TRUE(StatusFlags[MisalignmentsSet]);
    EXPECT_EQ(w.Caption(), "EDITING MISALIGNMENT FILES");
    EXPECT_EQ(w.QuitQN->Caption(), "&Quit Latticor");
    EXPECT_FALSE(w.NormToggle->Enabled());
    SetFixedClockSeed(99);
    AddRandom(w, "ALL", "0.001");
    EXPECT_EQ(DisplayCode, "K");
    for (int i = 1; i <= UnitCount; ++i) {
        const bool drift = UnitType[i] == "DRIFT";
        EXPECT_EQ(MisalignX[i] != 0, !drift) << i;
        EXPECT_EQ(MisalignTilt[i] != 0, !drift) << i;
        EXPECT_LE(std::fabs(MisalignX[i]), 2.236 * 0.001);
    }
    EXPECT_TRUE(session_->Messages().empty());
    SaveWindowPng(w, ScreenshotPath("misalignment-window.png"));

    // A systematic shift of one series, twice.
    const double qd = MisalignZ[5];
    for (int k = 0; k < 2; ++k) {
        session_->AnswerModal<TKickErrorDlg>([](TKickErrorDlg& d) {
            d.Field("Name of series of units =")->SetText("QD");
            d.Field("Positional shifts [m]=", "Vert. ")->SetText("0.0005");
            Click(*d.AddBtn);
        });
        ASSERT_TRUE(ClickMenu(*w.Systematic));
    }
    EXPECT_DOUBLE_EQ(MisalignZ[5], qd + 0.001);
    // "All" is an ordinary name: no unit, the warning.
    const double before = MisalignX[2];
    session_->AnswerMessageBox(IDOK);
    AddRandom(w, "All", "0.001");
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No members of series were found in the lattice"});
    EXPECT_EQ(MisalignX[2], before);
}

TEST_F(AlgnWindowTest, EveryMenuShortcutWorksWhereverTheFocusSits) {
    EXPECT_EQ(CheckEveryMenuShortcut(Open()), 10);
}

TEST_F(AlgnWindowTest, ADoubleClickedCellStoresItsValue) {
    TAlgn_Window& w = Open();
    ASSERT_TRUE(TypeIntoCell(w, *session_, 4, "0.00125"));
    EXPECT_EQ(MisalignX[TopRow + 2], 0.00125);
    EXPECT_EQ(MisalignZ[TopRow + 2], 0.0);
}

// The questions of New, Open and X-purge, as in the kick window: the numbers of the misalignment dialogs first,
// kept on Enter, then the save question where the memory holds what no file holds.
TEST_F(AlgnWindowTest, NewOpenAndPurgeAskAndActByTheAnswers) {
    enum Memory { Empty, Unfiled, Filed };
    struct Case {
        const char* name;
        char mode;
        const char* startCode;
        Memory memory;
        bool numbers;
        std::vector<int> answers;
        std::vector<std::string> fileAnswers;
        std::vector<std::string> captions;
        bool purged;
        const char* endCode;
    };
    const std::string saved = Path("saved.mis");
    const std::vector<Case> cases = {
        {"numbers kept", 'N', "K", Unfiled, true, {IDNO}, {}, {"DELETE?"}, false, "K"},
        {"cancel", 'X', "K", Unfiled, true, {IDYES, IDCANCEL}, {}, {"DELETE?", "SAVE FIRST?"}, false, "K"},
        {"no", 'X', "K", Unfiled, true, {IDYES, IDNO}, {}, {"DELETE?", "SAVE FIRST?"}, true, "X"},
        {"yes, saved", 'N', "O", Unfiled, true, {IDYES, IDYES}, {saved}, {"DELETE?", "SAVE FIRST?"}, true, "X"},
        {"yes, save cancelled, no", 'O', "K", Unfiled, true, {IDYES, IDYES, IDNO}, {""},
         {"DELETE?", "SAVE FIRST?", "MISALIGNMENTS NOT SAVED"}, false, "K"},
        {"yes, save cancelled, yes", 'X', "K", Unfiled, true, {IDYES, IDYES, IDYES}, {""},
         {"DELETE?", "SAVE FIRST?", "MISALIGNMENTS NOT SAVED"}, true, "X"},
        {"saved, numbers asked", 'X', "S", Filed, true, {IDYES}, {}, {"DELETE?"}, true, "X"},
        {"saved, no numbers", 'X', "S", Filed, false, {}, {}, {}, true, "X"},
        {"purged, typed since", 'N', "X", Unfiled, false, {IDNO}, {}, {"SAVE FIRST?"}, true, "X"},
        {"empty, the opener's code", 'X', "L", Empty, false, {}, {}, {}, true, "X"},
    };
    TAlgn_Window& w = Open();
    const char* commands[] = {"A new misalignment file", "Opening a misalignment file", "Purging the memory"};
    const char* texts[] = {"Before creating a new misalignemnt file, would you like to save the present file?",
                           "Before opening a new misalignemnt file, would you like to save the present file?",
                           "Before purging the memory, would you like to save the present misalignemnt file?"};
    const char* anyway[] = {"Create new misalignemnt file anyway?", "Input new kick misalignemnt anyway?",
                            "Purge memory anyway?"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_->ClearMessages();
        ClearMisalignments();
        ForgetErrorMemoriesFiled();
        if (c.memory != Empty) MisalignX[2] = 0.001;
        if (c.memory == Filed) {
            int status = -1;
            WriteMisalignFile(Path("filed.mis"), status);
            ASSERT_EQ(status, 0);
        }
        Settings.RandomMisalignErrors = TRandomMisalignErrors{};
        Settings.RandomMisalignErrors.Tilt = c.numbers ? 0.003 : 0.0;
        Settings.RandomMisalignErrors.Cut = 2.0;
        Settings.SystemMisalignErrors.SeriesName = "QF";
        DisplayCode = c.startCode;
        for (int answer : c.answers) session_->AnswerMessageBox(answer);
        for (const std::string& f : c.fileAnswers) {
            if (f.empty())
                session_->CancelFileDialog();
            else
                session_->AnswerFileDialog(f);
        }
        TMenuItem* item = c.mode == 'N' ? w.NewFile : c.mode == 'O' ? w.OpenFile : w.Xpurge;
        ASSERT_TRUE(ClickMenu(*item));
        EXPECT_EQ(session_->MessageCaptions(), c.captions);
        const int k = c.mode == 'N' ? 0 : c.mode == 'O' ? 1 : 2;
        for (const MessageRecord& box : session_->Messages()) {
            if (box.Caption == "DELETE?") {
                EXPECT_EQ(box.Text, std::string(commands[k]) +
                                        " deletes what memory holds: the numbers of the random misalignments.\r\nNo "
                                        "file holds them: they are the values of the Random and Systematic dialogs, "
                                        "which the statistics runs use.\r\nDelete them? No keeps them.");
                EXPECT_EQ(box.Flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2)) << "Enter keeps them";
            }
            if (box.Caption == "SAVE FIRST?") {
                EXPECT_EQ(box.Text, texts[k]);
            }
            if (box.Caption == "MISALIGNMENTS NOT SAVED") {
                EXPECT_EQ(box.Text, anyway[k]);
            }
        }
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        if (c.purged) {
            EXPECT_EQ(MisalignX[2], 0.0);
            EXPECT_EQ(Settings.RandomMisalignErrors.Tilt, 0.0);
            EXPECT_EQ(Settings.RandomMisalignErrors.Cut, 0.0);
            EXPECT_EQ(Settings.SystemMisalignErrors.SeriesName.str(), std::string(12, ' '));
        } else {
            EXPECT_EQ(MisalignX[2], c.memory == Empty ? 0.0 : 0.001);
            EXPECT_EQ(Settings.RandomMisalignErrors.Tilt, c.numbers ? 0.003 : 0.0);
        }
        EXPECT_EQ(DisplayCode, c.endCode);
    }
    ASSERT_TRUE(fs::exists(saved));
}

TEST_F(AlgnWindowTest, MisalignmentFilesRoundTripAndSaveStartsAsSaveAs) {
    TAlgn_Window& w = Open();
    for (int i = 1; i <= UnitCount; ++i) {
        MisalignX[i] = 1.0e-4 * i + 1.23456789012345e-9;
        MisalignZ[i] = -2.5e-5 * i;
        MisalignXAngle[i] = 3e-6 * (i % 3);
        MisalignZAngle[i] = -1e-6 * i;
        MisalignTilt[i] = 7.77e-4 / i;
    }
    std::vector<double> want;
    for (int i = 1; i <= UnitCount; ++i)
        for (const PosTable* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt})
            want.push_back((*t)[i]);
    // The name is still the pattern "*.mis": Save asks for a name; cancelling it is reported.
    EXPECT_EQ(Settings.MisalignPath.substr(Settings.MisalignPath.size() - 5), "*.mis");
    session_->CancelFileDialog();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.SaveFile));
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Unexpected error. Reason not found."});
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ABORTING"});
    const std::string file = Path("m.mis");
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*w.SaveFile));
    EXPECT_EQ(DisplayCode, "S");
    EXPECT_EQ(Settings.MisalignPath, file);
    // Open purges without a question (just saved), then reads the file back.
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*w.OpenFile));
    EXPECT_EQ(DisplayCode, "O");
    EXPECT_EQ(TableId, 16);
    std::size_t k = 0;
    for (int i = 1; i <= UnitCount; ++i)
        for (const PosTable* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt})
            ExpectClose((*t)[i], want[k++], 1e-14, 0, "the file's reals keep 15 significant digits");
    EXPECT_EQ(session_->MessageTexts().size(), 1u);
}

// A misalignment file of a newer format is read with the warning, as a kick file is.
TEST_F(AlgnWindowTest, AFileOfANewerFormatIsReadWithTheWarning) {
    TAlgn_Window& w = Open();
    MisalignTilt[2] = 1e-3;
    const std::string file = Path("newer.mis");
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*w.SaveAsFile));
    ReplaceFileLine(file, 5, "5");  // the format
    ASSERT_TRUE(ClickMenu(*w.Xpurge));
    ASSERT_EQ(MisalignTilt[2], 0.0);
    session_->ClearMessages();
    session_->AnswerFileDialog(file);
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.OpenFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
    EXPECT_EQ(MisalignTilt[2], 1e-3);
    EXPECT_EQ(TableId, 16);
    EXPECT_EQ(DisplayCode, "K");
}

// A misalignment typed after the lattice was saved is asked for at the quit: the lattice's "S" tells nothing of
// the memory.
TEST_F(AlgnWindowTest, ATypedMisalignmentIsAskedForAfterTheLatticeWasSaved) {
    SetDisplayCode("S");
    TAlgn_Window& w = Open();
    ASSERT_TRUE(TypeIntoCell(w, *session_, 4, "0.00125"));
    ASSERT_EQ(MisalignX[TopRow + 2], 0.00125);
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*w.QuitQN));
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE MISALIGNMENTS FIRST?"});
    EXPECT_EQ(WorkingWindow, "algn");
}

TEST_F(AlgnWindowTest, TheCloseBoxAsksSaveMisalignmentsFirst) {
    DisplayCode = "MS";
    PrevDisplayCode = "CH";
    TAlgn_Window& w = Open();
    DisplayCode = "K";
    MisalignX[2] = 0.001;  // a misalignment that no file holds
    session_->AnswerMessageBox(IDCANCEL);
    CloseBox(w);
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE MISALIGNMENTS FIRST?"});
    EXPECT_EQ(session_->MessageTexts()[0],
              "Before purging the memory, would you like to save the present misalignment file?");
    EXPECT_EQ(WorkingWindow, "algn");
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    CloseBox(w);
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(),
              (std::vector<std::string>{"SAVE MISALIGNMENTS FIRST?", "MISALIGNMENT FILE NOT SAVED"}));
    EXPECT_EQ(WorkingWindow, "algn");
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDNO});
    CloseBox(w);
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"SAVE MISALIGNMENTS FIRST?", "SAVE FIRST?"}));
    EXPECT_EQ(WorkingWindow, "quit");
    EXPECT_EQ(DisplayCode, "MS");
    EXPECT_EQ(PrevDisplayCode, "CH");
}

TEST_F(AlgnWindowTest, PrintDisplayActsAsInTheKickWindow) {
    TAlgn_Window& w = Open();
    TableId = 14;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.PrntDsply));
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No data found for printing"});
    EXPECT_EQ(WorkingWindow, "algn") << "the working window stays";
}

TEST_F(AlgnWindowTest, BackToTheLineWindowRunsTheMisalignedMachines) {
    // From the main window no statistics run, whatever the code.
    DisplayCode = "MS";
    TAlgn_Window& m = Open();
    ASSERT_TRUE(ClickMenu(*m.Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow, "main");
    EXPECT_EQ(TableId, 1);

    // As the line window's "Prepare misalignments" leaves it: machines asked, errors cleared.
    StatSetCount = 25;
    StatPosition = 0;
    TAlgn_Window& w = OpenFromLine("MS");
    EXPECT_EQ(w.SavedDisplayCode, "MS");
    SetFixedClockSeed(5);
    session_->AnswerModal<TKickErrorDlg>([](TKickErrorDlg& d) {
        EXPECT_EQ(d.Caption(), "RANDOM  MISALIGNMENTS");
        d.Field("Positional shifts [m]=", "Horiz. ")->SetText("0.0002");
        Click(*d.AddBtn);
    });
    ASSERT_TRUE(ClickMenu(*w.Random));
    // A message that posts itself again is delivered at every look of the run's message loop, that is once
    // before every machine.
    constexpr unsigned Watch = WM_USER + 43;
    int risen = 0, last = 0;
    bool watching = true;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!watching) return;
        if (w.ProgressBar->Position() > last) ++risen;
        last = w.ProgressBar->Position();
        PostMessage(&w, Watch);
    });
    PostMessage(&w, Watch);
    ASSERT_TRUE(ClickMenu(*w.Prior));
    watching = false;
    w.SetMessageHandler(Watch, nullptr);
    EXPECT_EQ(WorkingWindow, "line");
    EXPECT_EQ(StatSetCount, 25);
    EXPECT_EQ(TableId, 5);
    EXPECT_FALSE(w.ProgressPanel->Visible());
    EXPECT_GE(risen, 20) << "the bar rises machine by machine";
    for (int k = 1; k <= 25; ++k) EXPECT_GT(OrbitStatSets[k][1], 0.0) << k;
    ProcessEvents();

    // Without random misalignments: the ABORT box, no data sets, the lattice table.
    Settings.RandomMisalignErrors = TRandomMisalignErrors{};
    StatSetCount = 10;
    TAlgn_Window& v = OpenFromLine("MS");
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*v.Prior));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ABORT"});
    EXPECT_EQ(StatSetCount, 0);
    EXPECT_EQ(TableId, 3);
    ProcessEvents();
}

TEST_F(AlgnWindowTest, ARightPressDuringMachine38LeavesTheMachinesBefore) {
    StatSetCount = 100;
    StatPosition = 0;
    TAlgn_Window& w = OpenFromLine("MS");
    Settings.RandomMisalignErrors.SeriesName = "ALL";
    Settings.RandomMisalignErrors.ShiftX = 1e-4;
    for (int k = 1; k <= 100; ++k) OrbitStatSets[k][1] = -1;
    // The test presses the right button once the bar shows 37 machines done, from a message that posts itself
    // again and so is delivered at every look of the run before a machine.
    constexpr unsigned Watch = WM_USER + 42;
    bool pressed = false;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (pressed) return;
        if (w.ProgressBar->Position() == 37) {
            pressed = true;
            MouseDown(w, 10, 10, mbRight);
            MouseUp(w, 10, 10, mbRight);
            return;
        }
        PostMessage(&w, Watch);
    });
    PostMessage(&w, Watch);
    ASSERT_TRUE(ClickMenu(*w.Prior));
    w.SetMessageHandler(Watch, nullptr);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(StatSetCount, 37);
    for (int k = 1; k <= 37; ++k) EXPECT_GE(OrbitStatSets[k][1], 0.0) << k;
    EXPECT_EQ(OrbitStatSets[38][1], -1) << "no record beyond the stop";
    EXPECT_EQ(Screen->Cursor(), crDefault) << "the arrow cursor is back";
    EXPECT_EQ(TableId, 5);
    ProcessEvents();
}

// A right-button press on the window before a run (a click after the last run ended) does not stop the next.
TEST_F(AlgnWindowTest, ARightPressBeforeARunDoesNotStopIt) {
    StatPosition = 0;
    Settings.RandomMisalignErrors.SeriesName = "ALL";
    Settings.RandomMisalignErrors.ShiftX = 1e-4;
    TAlgn_Window& w = OpenFromLine("MS");
    MouseDown(w, 10, 10, mbRight);
    MouseUp(w, 10, 10, mbRight);
    ProcessEvents();
    StatSetCount = 20;
    int rejected = 0;
    EXPECT_TRUE(RunStatistics("MS", &w, w.ProgressBar, rejected));
    EXPECT_EQ(StatSetCount, 20) << "every machine made";
    ProcessEvents();
}

// The misaligned-machine run of the window's way back, stopped by a right-button press about halfway and run
// again to its end, ten times over in the one window: 1,000 machines a run (100 in the test command). The
// heap in use after the tenth repetition is within 1 % of that after the first. (The way back itself is not
// repeated here: each return to a working window builds a new one while the one left stays hidden.)
TEST_F(AlgnWindowTest, MachineRunsStoppedAndResumedTenTimesKeepTheirMemory) {
    const int machines = FullSoak() ? 1000 : 100;
    StatPosition = 0;
    Settings.RandomMisalignErrors.SeriesName = "ALL";
    Settings.RandomMisalignErrors.ShiftX = 1e-4;
    TAlgn_Window& w = OpenFromLine("MS");
    w.ProgressBar->SetMax(100);
    // The machines a run makes, stopped by a press once the bar passes half when stop is set. A message that
    // posts itself again is delivered at every look of the run before a machine, however fast the machines are
    // (a timer is due only when its interval has passed, and a quick machine can make the rest of the run).
    constexpr unsigned Watch = WM_USER + 41;
    auto runMachines = [&](bool stop) {
        StatSetCount = machines;
        w.ProgressBar->SetPosition(0);
        bool pressed = false, watching = stop;
        w.SetMessageHandler(Watch, [&](TMessage&) {
            if (!watching) return;
            if (w.ProgressBar->Position() >= 50) {
                watching = false;
                pressed = true;
                MouseDown(w, 10, 10, mbRight);
                MouseUp(w, 10, 10, mbRight);
                return;
            }
            PostMessage(&w, Watch);
        });
        if (stop) PostMessage(&w, Watch);
        int rejected = 0;
        EXPECT_TRUE(RunStatistics("MS", &w, w.ProgressBar, rejected));
        watching = false;
        ProcessEvents();
        w.SetMessageHandler(Watch, nullptr);
        EXPECT_EQ(pressed, stop);
        return StatSetCount;
    };
    std::size_t first = 0;
    for (int rep = 1; rep <= 10; ++rep) {
        SCOPED_TRACE(rep);
        const int made = runMachines(true);
        EXPECT_GE(made, machines / 4);
        EXPECT_LT(made, machines) << "the press ended the run early";
        EXPECT_EQ(runMachines(false), machines) << "run again, it makes every machine";
        for (int k : {1, machines}) EXPECT_GE(OrbitStatSets[k][1], 0.0) << k;
        EmptyToolkitCaches();
        if (rep == 1) first = HeapInUse();
        if (rep == 10) {
            const double change = (double(HeapInUse()) - double(first)) / double(first);
            EXPECT_LT(std::abs(change), 0.01) << "heap after the first repetition " << first << " bytes";
        }
    }
}

// The kick window's way back runs the statistics registered with the errors windows: here the line's beta
// modulation with quadrupole errors prepared in the kick window.
TEST_F(AlgnWindowTest, TheKickWindowsWayBackRunsTheBetaModulationMachines) {
    BetaX[1] = BetaZ[1] = 5;
    AlphaX[1] = AlphaZ[1] = 0;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    RegisterWorkingWindow("line", [](TComponent* owner) -> TForm* { return NewForm<TForm>(owner); });
    WorkingWindow = "line";
    SetWorkingWindow("kick");
    DisplayCode = "ES";
    TableId = 9;
    StatSetCount = 12;
    StatPosition = 0;
    SendMessage(Main_Form, WM_SWITCHWINDOW, 0, 0);
    ProcessEvents();
    ASSERT_NE(Kick_Window, nullptr);
    Settings.RandomQuadErrors.SeriesName1 = "QF";
    Settings.RandomQuadErrors.SeriesKick1 = 0.01;
    for (int m = 1; m <= 12; ++m) BetaModStatSets[m][1] = -1;
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    EXPECT_EQ(WorkingWindow, "line");
    EXPECT_EQ(StatSetCount, 12);
    EXPECT_EQ(TableId, 8);
    for (int m = 1; m <= 12; ++m) EXPECT_GT(BetaModStatSets[m][1], 0.0) << m;
    EXPECT_TRUE(session_->Messages().empty());
    ProcessEvents();
}

}  // namespace
}  // namespace latticor::testing
