// The kick window from the main window's "Edit and enter kicks" items: the kind shown, the save questions of
// New, Open, X-purge, the quit item and the close box, kick files, cell input, errors added through the
// dialogs, and the way back to the prior window.
#include "errorsui/Wnd_Kick.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/LatticeFile.h"
#include "core/KickFiles.h"
#include "core/Layout.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/InptData.h"
#include "errors/ErrorKicks.h"
#include "errors/StatsRuns.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/KickErrorDlgs.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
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

double H(int i) { return KickMemory[2 * i - 1]; }
double V(int i) { return KickMemory[2 * i]; }

class KickWindowTest : public KickWindowFixture {
protected:
    // Leaving by the close box or the quit item asks the kick file's question, then the lattice's.
    void CheckLeaving(bool closeBox);
};

TEST_F(KickWindowTest, EachKickItemShowsTheTableOfItsKind) {
    struct Case {
        MainItem item;
        int table;
        TKickKind kind;  // None: the momentum kicks, a memory of their own
        bool errorItems;
    };
    const Case cases[] = {{&TMain_Window::DipKick, 6, TKickKind::Dipole, true},
                          {&TMain_Window::QuadKick, 9, TKickKind::Quad, true},
                          {&TMain_Window::SkewQuad, 21, TKickKind::Skew, true},
                          {&TMain_Window::MomKick, 31, TKickKind::None, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Kicks of another transverse kind are in the memory: a transverse kind clears them, momentum kicks
        // leave them.
        const TKickKind other = c.kind == TKickKind::Dipole ? TKickKind::Quad : TKickKind::Dipole;
        GiveKickMemoryTo(other);
        KickMemory[3] = 0.25;
        KickMemory[2 * (UnitCount + 1)] = 0.5;
        TKick_Window& w = Open(c.item);
        EXPECT_EQ(WorkingWindow, "kick");
        EXPECT_EQ(TableId, c.table);
        EXPECT_EQ(w.Caption(), "KICK FILE EDITING");
        EXPECT_EQ(w.Color(), clGreen);
        EXPECT_TRUE(w.Visible());
        EXPECT_FALSE(w.NormToggle->Enabled());
        EXPECT_FALSE(w.LayoutCycle->Enabled());
        EXPECT_EQ(w.Random->Enabled(), c.errorItems);
        EXPECT_EQ(w.Systematic->Enabled(), c.errorItems);
        EXPECT_EQ(w.QuitQN->Caption(), "&Quit Latticor");
        const bool transverse = c.kind != TKickKind::None;
        EXPECT_TRUE(transverse || StatusFlags[MomentumKicksSet]);
        EXPECT_EQ(KickMemory[3], transverse ? 0.0 : 0.25);
        EXPECT_EQ(KickMemory[2 * (UnitCount + 1)], transverse ? 0.0 : 0.5) << "the lattice exit too";
        EXPECT_EQ(KickMemoryKind(), transverse ? c.kind : other) << "the memory holds one transverse kind";
        if (c.table == 6) SaveWindowPng(w, ScreenshotPath("kick-window-dipole.png"));
        ASSERT_TRUE(ClickMenu(*w.Prior));
        ProcessEvents();
        EXPECT_EQ(WorkingWindow, "main");
        EXPECT_EQ(TableId, 1);
    }
}

TEST_F(KickWindowTest, EveryMenuShortcutWorksWhereverTheFocusSits) {
    // A transverse kind and the momentum kind, whose error items are off (their shortcuts are none anyway).
    for (MainItem item : {&TMain_Window::DipKick, &TMain_Window::MomKick}) {
        TKick_Window& w = Open(item);
        SCOPED_TRACE(TableId);
        EXPECT_EQ(CheckEveryMenuShortcut(w), 11);
        ASSERT_TRUE(ClickMenu(*w.Prior));
        ProcessEvents();
    }
}

// The questions of New, Open and X-purge: each row gives the memory and the stored error numbers the command
// meets, the answers to the boxes and the file dialogs in order, and whether the memory was purged. The numbers
// of the random and systematic dialogs, which no file holds, are asked for first, kept on Enter, whatever the
// display code; the save question comes only where the memory holds what no file holds, and Open's file dialog
// (cancelled here) only after both.
TEST_F(KickWindowTest, NewOpenAndPurgeAskAndActByTheAnswers) {
    enum Memory { Empty, Unfiled, Filed };
    struct Case {
        const char* name;
        char mode;  // 'N' New, 'O' Open (its file dialog then cancelled), 'X' X-purge
        const char* startCode;
        Memory memory;
        bool numbers;  // the stored error sets hold numbers
        std::vector<int> answers;
        std::vector<std::string> fileAnswers;  // "" cancels the Save-As dialog
        std::vector<std::string> captions;
        bool opens;  // Open's file dialog is shown (and cancelled)
        bool purged;
        const char* endCode;
    };
    const std::string saved = Path("saved.kck");
    const std::vector<Case> cases = {
        {"numbers kept", 'X', "K", Unfiled, true, {IDNO}, {}, {"DELETE?"}, false, false, "K"},
        {"cancel", 'X', "K", Unfiled, true, {IDYES, IDCANCEL}, {}, {"DELETE?", "SAVE FIRST?"}, false, false, "K"},
        {"no", 'X', "K", Unfiled, true, {IDYES, IDNO}, {}, {"DELETE?", "SAVE FIRST?"}, false, true, "X"},
        {"yes, saved", 'N', "O", Unfiled, true, {IDYES, IDYES}, {saved}, {"DELETE?", "SAVE FIRST?"}, false, true,
         "X"},
        {"yes, save cancelled, no", 'O', "K", Unfiled, true, {IDYES, IDYES, IDNO}, {""},
         {"DELETE?", "SAVE FIRST?", "KICK FILE NOT SAVED"}, false, false, "K"},
        {"yes, save cancelled, cancel", 'N', "K", Unfiled, true, {IDYES, IDYES, IDCANCEL}, {""},
         {"DELETE?", "SAVE FIRST?", "KICK FILE NOT SAVED"}, false, false, "K"},
        {"yes, save cancelled, yes", 'X', "K", Unfiled, true, {IDYES, IDYES, IDYES}, {""},
         {"DELETE?", "SAVE FIRST?", "KICK FILE NOT SAVED"}, false, true, "X"},
        {"open after both", 'O', "K", Unfiled, true, {IDYES, IDNO}, {}, {"DELETE?", "SAVE FIRST?"}, true, false,
         "K"},
        {"open, numbers kept", 'O', "K", Unfiled, true, {IDNO}, {}, {"DELETE?"}, false, false, "K"},
        {"saved, numbers asked", 'X', "S", Filed, true, {IDYES}, {}, {"DELETE?"}, false, true, "X"},
        {"saved, numbers kept", 'N', "S", Filed, true, {IDNO}, {}, {"DELETE?"}, false, false, "S"},
        {"saved, no numbers", 'X', "S", Filed, false, {}, {}, {}, false, true, "X"},
        {"purged, typed since", 'N', "X", Unfiled, false, {IDNO}, {}, {"SAVE FIRST?"}, false, true, "X"},
        {"purged, empty", 'N', "X", Empty, false, {}, {}, {}, false, true, "X"},
        {"empty, the opener's code", 'X', "O", Empty, false, {}, {}, {}, false, true, "X"},
        {"empty, the opener's code, open", 'O', "R", Empty, false, {}, {}, {}, true, false, "R"},
    };
    TKick_Window& w = Open(&TMain_Window::DipKick);
    const char* commands[] = {"A new kick file", "Opening a kick file", "Purging the memory"};
    const char* texts[] = {"Before creating a new kick file, would you like to save the present file?",
                           "Before opening a new kick file, would you like to save the present file?",
                           "Before purging the memory, would you like to save the present kick file?"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_->ClearMessages();
        ClearKickMemory();
        ResetKickErrorSets();
        ForgetErrorMemoriesFiled();
        if (c.memory != Empty) {
            KickMemory[3] = 0.001;
            KickMemory[2 * (UnitCount + 1)] = -0.002;
        }
        if (c.memory == Filed) {
            int status = -1;
            WriteKickFile(Path("filed.kck"), status);
            ASSERT_EQ(status, 0);
        }
        if (c.numbers) {
            Settings.RandomDipoleErrors.AxialShift = 0.003;
            Settings.SystemQuadErrors.Excitation = 0.01;
        }
        Settings.SystemQuadErrors.SeriesName1 = "QF";
        DisplayCode = c.startCode;
        for (int answer : c.answers) session_->AnswerMessageBox(answer);
        std::vector<std::string> files = c.fileAnswers;
        if (c.opens) files.push_back("");
        int fileDialogs = 0;
        for (const std::string& f : files)
            session_->AnswerFileDialog([&fileDialogs, f](TFileDialog& d) {
                ++fileDialogs;
                d.FileName = f;
                return !f.empty();
            });
        TMenuItem* item = c.mode == 'N' ? w.NewFile : c.mode == 'O' ? w.OpenFile : w.Xpurge;
        ASSERT_TRUE(ClickMenu(*item));
        EXPECT_EQ(session_->MessageCaptions(), c.captions);
        ASSERT_EQ(fileDialogs, int(files.size())) << "the file dialogs shown";
        const int k = c.mode == 'N' ? 0 : c.mode == 'O' ? 1 : 2;
        for (std::size_t m = 0; m < session_->Messages().size(); ++m) {
            const MessageRecord& box = session_->Messages()[m];
            if (box.Caption == "DELETE?") {
                EXPECT_EQ(box.Text, std::string(commands[k]) +
                                        " deletes what memory holds: the numbers of the random dipole errors and the "
                                        "numbers of the systematic quadrupole errors.\r\nNo file holds them: they "
                                        "are the values of the Random and Systematic dialogs, which the statistics "
                                        "runs use.\r\nDelete them? No keeps them.");
                EXPECT_EQ(box.Flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2)) << "Enter keeps them";
            }
            if (box.Caption == "SAVE FIRST?") {
                EXPECT_EQ(box.Text, texts[k]);
            }
        }
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        if (c.purged) {
            EXPECT_EQ(H(2), 0.0);
            EXPECT_EQ(V(UnitCount + 1), 0.0);
            EXPECT_EQ(Settings.RandomDipoleErrors.AxialShift, 0.0);
            EXPECT_EQ(Settings.SystemQuadErrors.Excitation, 0.0);
            EXPECT_EQ(Settings.RandomDipoleErrors.Cut, 2.236);
            EXPECT_EQ(Settings.SystemQuadErrors.SeriesName1.str(), std::string(12, ' '));
        } else {
            EXPECT_EQ(H(2), c.memory == Empty ? 0.0 : 0.001);
            EXPECT_EQ(Settings.RandomDipoleErrors.AxialShift, c.numbers ? 0.003 : 0.0);
            EXPECT_EQ(Settings.SystemQuadErrors.SeriesName1.str(), "QF");
        }
        EXPECT_EQ(DisplayCode, c.endCode);
    }
    ASSERT_TRUE(fs::exists(saved)) << "the Yes answer saved the kicks";
}

// The momentum-kick window's New, Open and X-purge clear the six kick error sets too, though its own Random and
// Systematic items are greyed: its question names them as the transverse windows' does, and No keeps them.
TEST_F(KickWindowTest, TheMomentumWindowsCommandsAskBeforeTheStoredKickNumbersGo) {
    TKick_Window& w = Open(&TMain_Window::MomKick);
    ASSERT_EQ(TableId, 31);
    for (int answer : {IDNO, IDYES}) {
        for (char mode : {'N', 'O', 'X'}) {
            SCOPED_TRACE(std::string(1, mode) + (answer == IDYES ? " yes" : " no"));
            session_->ClearMessages();
            Settings.SystemSkewErrors.QuadTilt = 0.002;
            DisplayCode = "S";  // the momentum kicks are filed (none held): only the numbers may be lost
            session_->AnswerMessageBox(answer);
            if (mode == 'O' && answer == IDYES) session_->CancelFileDialog();
            ASSERT_TRUE(ClickMenu(mode == 'N' ? *w.NewFile : mode == 'O' ? *w.OpenFile : *w.Xpurge));
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
            ASSERT_FALSE(session_->MessageTexts().empty());
            EXPECT_NE(session_->MessageTexts()[0].find("the numbers of the systematic skew quadrupole errors"),
                      std::string::npos);
            EXPECT_EQ(session_->PendingMessageAnswers(), 0);
            // Open clears them only with the file it reads; its dialog was cancelled here.
            const bool cleared = answer == IDYES && mode != 'O';
            EXPECT_EQ(Settings.SystemSkewErrors.QuadTilt, cleared ? 0.0 : 0.002);
        }
    }
}

TEST_F(KickWindowTest, OpeningChecksTheKindAndCancelShowsNothing) {
    // Quadrupole kicks filed from the quadrupole window.
    TKick_Window& q = Open(&TMain_Window::QuadKick);
    KickMemory[3] = 0.01;
    KickMemory[4] = -0.01;
    const std::string file = Path("quads.kck");
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*q.SaveFile)) << "the wildcard name makes Save a Save As";
    EXPECT_EQ(Settings.KickPath, file);
    EXPECT_EQ(DisplayCode, "S");
    ASSERT_TRUE(ClickMenu(*q.Prior));
    ProcessEvents();

    TKick_Window& d = Open(&TMain_Window::DipKick);
    EXPECT_EQ(KickMemory[3], 0.0) << "the dipole window starts from an empty memory";
    KickMemory[5] = 0.002;
    session_->AnswerFileDialog(Path("dipoles.kck"));
    ASSERT_TRUE(ClickMenu(*d.SaveAsFile));
    ASSERT_EQ(DisplayCode, "S");
    session_->AnswerFileDialog(file);
    session_->AnswerMessageBox(IDOK);
    TableId = 1;
    ASSERT_TRUE(ClickMenu(*d.OpenFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ABORTING"});
    EXPECT_EQ(session_->MessageTexts()[0], "Kick type in file does not match current type.\r\nFile: " + file);
    EXPECT_EQ(KickMemory[5], 0.002) << "a refused file leaves the memory as it was";
    EXPECT_EQ(KickMemory[3], 0.0) << "nothing read from the quadrupole file";
    EXPECT_EQ(DisplayCode, "S") << "the table shown again keeps the state of the memory";
    EXPECT_EQ(TableId, 6) << "the kind's table is shown again";

    session_->ClearMessages();
    session_->CancelFileDialog();
    TableId = 1;
    ASSERT_TRUE(ClickMenu(*d.OpenFile));
    EXPECT_TRUE(session_->Messages().empty()) << "a cancelled open says nothing";
    EXPECT_EQ(KickMemory[5], 0.002) << "nor does it give up the memory";
    EXPECT_EQ(TableId, 6);
}

// A kick file named with a dot ("k0.5") is saved as a kick file the Open dialog shows, for either kind of kicks.
TEST_F(KickWindowTest, SaveAsGivesANameWithADotItsExtension) {
    for (auto [item, typed, written] : {std::tuple{&TMain_Window::DipKick, "k0.5", "k0.5.kck"},
                                        std::tuple{&TMain_Window::MomKick, "dp-0.5", "dp-0.5.dpk"}}) {
        SCOPED_TRACE(typed);
        TKick_Window& w = Open(item);
        session_->AnswerFileDialog(Path(typed));
        ASSERT_TRUE(ClickMenu(*w.SaveAsFile));
        EXPECT_TRUE(fs::exists(Path(written)));
        EXPECT_FALSE(fs::exists(Path(typed)));
        ASSERT_TRUE(ClickMenu(*w.Prior));
    }
}

// A kick file of a newer format is read with the warning: the kicks are in the memory and the table, the file is not
// taken as the memory's own (its name is not kept), and the memory counts as changed.
TEST_F(KickWindowTest, AFileOfANewerFormatIsReadWithTheWarning) {
    TKick_Window& w = Open(&TMain_Window::DipKick);
    KickMemory[3] = 0.0025;
    const std::string file = Path("newer.kck");
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*w.SaveAsFile));
    ReplaceFileLine(file, 5, "421");  // the kind code
    Settings.KickPath = Path("*.kck");
    ASSERT_TRUE(ClickMenu(*w.Xpurge));
    ASSERT_EQ(KickMemory[3], 0.0);
    session_->ClearMessages();
    session_->AnswerFileDialog(file);
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.OpenFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{ErrorCodeText(StatusNewerFormat) + "\r\nFile: " + file});
    EXPECT_EQ(KickMemory[3], 0.0025) << "the kicks have been read";
    EXPECT_EQ(TableId, 6) << "and are shown";
    EXPECT_EQ(Settings.KickPath, Path("*.kck"));
    EXPECT_EQ(DisplayCode, "K");
}

TEST_F(KickWindowTest, KickFilesRoundTripFieldByField) {
    for (MainItem item : {&TMain_Window::DipKick, &TMain_Window::MomKick}) {
        TKick_Window& w = Open(item);
        const bool momentum = TableId == 31;
        SCOPED_TRACE(TableId);
        std::vector<double> values;
        for (int i = 1; i <= UnitCount; ++i) {
            // Values of at most 15 significant digits, which the files' reals hold exactly.
            const double a = std::stod("1.23456789012345e-" + std::to_string(i + 2)), b = -0.000125 * i;
            if (momentum) {
                MomentumKickMemory[i] = a;
            } else {
                KickMemory[2 * i - 1] = a;
                KickMemory[2 * i] = b;
            }
            values.push_back(a);
            values.push_back(b);
        }
        const std::string file = Path(momentum ? "kicks.dpk" : "kicks.kck");
        session_->AnswerFileDialog(file);
        ASSERT_TRUE(ClickMenu(*w.SaveAsFile));
        EXPECT_EQ(momentum ? Settings.MomKickPath : Settings.KickPath, file);
        ASSERT_TRUE(ClickMenu(*w.Xpurge)) << "saved: no question";
        EXPECT_EQ(momentum ? MomentumKickMemory[2] : KickMemory[3], 0.0);
        session_->AnswerFileDialog([&](TFileDialog& d) {
            EXPECT_EQ(d.FileName, file) << "the dialog starts with the last name of the kind";
            d.FileName = file;
            return true;
        });
        ASSERT_TRUE(ClickMenu(*w.OpenFile));
        EXPECT_EQ(DisplayCode, "O");
        for (int i = 1; i <= UnitCount; ++i) {
            SCOPED_TRACE(i);
            if (momentum) {
                EXPECT_EQ(MomentumKickMemory[i], values[2 * (i - 1)]);
            } else {
                EXPECT_EQ(KickMemory[2 * i - 1], values[2 * (i - 1)]);
                EXPECT_EQ(KickMemory[2 * i], values[2 * (i - 1) + 1]);
            }
        }
        // A file of the other kind is refused.
        int status = 0, kind = 0;
        if (momentum)
            ReadKickFile(file, status, kind);
        else
            ReadMomentumKickFile(file, status, kind);
        EXPECT_EQ(status, StatusKindMismatch);
        ASSERT_TRUE(ClickMenu(*w.Prior));
        ProcessEvents();
    }
}

TEST_F(KickWindowTest, ADoubleClickedKickCellStoresItsValue) {
    TKick_Window& w = Open(&TMain_Window::DipKick);
    ASSERT_TRUE(TypeIntoCell(w, *session_, 5, "0.0025")) << "the horizontal kick column is on the screen";
    EXPECT_EQ(H(TopRow + 2), 0.0025);
    EXPECT_EQ(V(TopRow + 2), 0.0) << "a dipole kick has its own vertical member";
}

TEST_F(KickWindowTest, ErrorsAddedThroughTheDialogsAccumulate) {
    TKick_Window& q = Open(&TMain_Window::QuadKick);
    session_->AnswerModal<TKickErrorDlg>([](TKickErrorDlg& d) {
        TypeText(*d.Field("For ALL units with a quadrupole component. Express error as fraction of excitation ="),
                 "0.01");
        Click(*d.AddBtn);
    });
    ASSERT_TRUE(ClickMenu(*q.Systematic));
    // K L = -1 m-1 and 0.01: half of -0.01 at the entrance (2) and at the exit (3) of QF; V = -H.
    EXPECT_DOUBLE_EQ(H(2), -0.005);
    EXPECT_DOUBLE_EQ(V(2), 0.005);
    EXPECT_DOUBLE_EQ(H(3), -0.005);
    // QD's entrance is B's exit (4), its exit 5.
    EXPECT_DOUBLE_EQ(H(4), 0.005);
    EXPECT_DOUBLE_EQ(H(5), 0.005);
    EXPECT_EQ(DisplayCode, "K");
    ASSERT_TRUE(ClickMenu(*q.Prior));
    ProcessEvents();

    // Random dipole errors with the clock replaced by a fixed seed: the same draws each time, added up.
    TKick_Window& d = Open(&TMain_Window::DipKick);
    SetFixedClockSeed(2026);
    auto addRandom = [&] {
        session_->AnswerModal<TKickErrorDlg>([](TKickErrorDlg& dlg) {
            TypeText(*dlg.Field("Tilts of ALL dipoles [rad] ="), "0.01");
            TypeText(*dlg.Field("For ALL dipoles. Express error as fraction of excitation =", "Horiz. "), "0.001");
            Click(*dlg.AddBtn);
        });
        ASSERT_TRUE(ClickMenu(*d.Random));
    };
    addRandom();
    const double v3 = V(3), h3 = H(3);
    EXPECT_NE(v3, 0.0) << "the tilt kicks vertically";
    EXPECT_NE(h3, 0.0);
    EXPECT_EQ(V(3), V(4)) << "half at the entrance, half at the exit";
    EXPECT_LE(std::fabs(v3), 0.5 * 0.1 * std::sin(2.236 * 0.01) + 1e-18) << "within the cut";
    addRandom();
    EXPECT_DOUBLE_EQ(V(3), 2 * v3) << "reseeded to the same draws and added";
    EXPECT_DOUBLE_EQ(H(3), 2 * h3);
    SaveWindowPng(d, ScreenshotPath("kick-window-random-errors.png"));
}

void KickWindowTest::CheckLeaving(bool closeBox) {
    DisplayCode = "CS";
    PrevDisplayCode = "CO";
    TKick_Window& w = Open(&TMain_Window::DipKick);
    DisplayCode = "K";
    KickMemory[3] = 0.001;  // a kick that no file holds
    auto leave = [&] {
        if (closeBox)
            CloseBox(w);
        else
            ASSERT_TRUE(ClickMenu(*w.QuitQN));
        ProcessEvents();
    };
    session_->AnswerMessageBox(IDCANCEL);
    leave();
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE KICKS FIRST?"});
    EXPECT_EQ(session_->MessageTexts()[0], "Before purging the memory, would you like to save the present kick file?");
    EXPECT_EQ(WorkingWindow, "kick") << "refused: the window stays";
    EXPECT_TRUE(w.Visible());
    // Yes, then a cancelled Save As and No to purging: still refused.
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    leave();
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"SAVE KICKS FIRST?", "KICK FILE NOT SAVED"}));
    EXPECT_EQ(WorkingWindow, "kick");
    // No, then No to the lattice's own question: the program ends with the codes of the opener.
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDNO});
    leave();
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"SAVE KICKS FIRST?", "SAVE FIRST?"}));
    EXPECT_EQ(WorkingWindow, "quit");
    EXPECT_EQ(DisplayCode, "CS");
    EXPECT_EQ(PrevDisplayCode, "CO");
}

TEST_F(KickWindowTest, TheCloseBoxAsksSaveKicksFirst) { CheckLeaving(true); }
TEST_F(KickWindowTest, TheQuitItemAsksSaveKicksFirst) { CheckLeaving(false); }

// The lattice's question on quitting follows the lattice's own state, which the kick file's code does not tell:
// a saved or purged kick memory still asks for a changed lattice; a saved lattice is not asked for; an empty kick
// memory is not asked for, whatever the code.
TEST_F(KickWindowTest, QuittingAsksForTheLatticeByItsOwnState) {
    struct Case {
        const char* name;
        const char* latticeCode;  // the display code when the kick window opens
        const char* kickCode;     // its code when the user quits
        bool asked;
    };
    const std::vector<Case> cases = {
        {"kicks saved, lattice changed", "O", "S", true},
        {"kicks purged, lattice changed", "SU", "X", true},
        {"no kicks, the window still in the code it opened with", "O", "O", true},
        {"kicks saved, lattice saved", "S", "S", false},  // the program ends: the last case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayCode = c.latticeCode;
        TKick_Window& w = Open(&TMain_Window::DipKick);
        DisplayCode = c.kickCode;
        session_->ClearMessages();
        if (c.asked) session_->AnswerMessageBox(IDCANCEL);
        ASSERT_TRUE(ClickMenu(*w.QuitQN));
        ProcessEvents();
        EXPECT_EQ(session_->MessageCaptions(), c.asked ? std::vector<std::string>{"SAVE FIRST?"} : std::vector<std::string>{});
        EXPECT_EQ(WorkingWindow, c.asked ? "kick" : "quit");
        if (WorkingWindow != "kick") break;
        EXPECT_EQ(DisplayCode, c.kickCode) << "refused: the window keeps its own code";
        ASSERT_TRUE(ClickMenu(*w.Prior));
        ProcessEvents();
        EXPECT_EQ(DisplayCode, c.latticeCode);
    }
}

// Kicks typed into the memory are asked for at the quit, whatever the lattice's code was when the window opened
// (its "S" once it was saved tells nothing of the kicks) and after a kick file was saved in the window.
TEST_F(KickWindowTest, TypedKicksAreAskedForAtTheQuitWhateverTheCodeBefore) {
    session_->AnswerFileDialog(Path("ring.lat"), 1);
    ASSERT_TRUE(ClickMenu(*Main_Window->SaveAsFile));
    ASSERT_EQ(DisplayCode, "S");
    TKick_Window& w = Open(&TMain_Window::DipKick);
    const auto quitAsked = [&] {
        session_->ClearMessages();
        session_->AnswerMessageBox(IDCANCEL);
        EXPECT_TRUE(ClickMenu(*w.QuitQN));
        ProcessEvents();
        EXPECT_EQ(WorkingWindow, "kick") << "cancelled: the window stays";
        return session_->MessageCaptions() == std::vector<std::string>{"SAVE KICKS FIRST?"};
    };
    ASSERT_TRUE(TypeIntoCell(w, *session_, 5, "0.0025")) << "the horizontal kick column is on the screen";
    ASSERT_EQ(H(TopRow + 2), 0.0025);
    EXPECT_TRUE(quitAsked()) << "a kick typed after the lattice was saved";
    session_->AnswerFileDialog(Path("k.kck"));
    ASSERT_TRUE(ClickMenu(*w.SaveAsFile));
    ASSERT_TRUE(TypeIntoCell(w, *session_, 5, "0.0031"));
    EXPECT_TRUE(quitAsked()) << "a kick typed after the kick file was saved";
}

// A lattice saved before the kick window opened is asked for when something its file holds changed in the
// window, such as a note added to the notebook; the code it was saved under does not stand for it.
TEST_F(KickWindowTest, QuittingAfterTheLatticeWasSavedAsksForANoteAddedSince) {
    session_->AnswerFileDialog(Path("ring.lat"), 1);
    ASSERT_TRUE(ClickMenu(*Main_Window->SaveAsFile));
    ASSERT_EQ(DisplayCode, "S");
    TKick_Window& w = Open(&TMain_Window::DipKick);
    EXPECT_EQ(w.SavedDisplayCode, "S");
    DisplayCode = "S";  // the kick memory saved too
    NotebookLines.push_back("kicks of the day");
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*w.QuitQN));
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow, "kick");
    NotebookLines.pop_back();
    session_->ClearMessages();
    ASSERT_TRUE(ClickMenu(*w.QuitQN));
    ProcessEvents();
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow, "quit");
}

// "Back to prior Window": the codes held at creation come back, and the restored code decides the prior
// window's table (a pending statistics run generates its machines first).
TEST_F(KickWindowTest, BackToPriorWindowRestoresTheCodesAndTheTable) {
    DisplayCode = "CS";
    PrevDisplayCode = "RX";
    TKick_Window& w = Open(&TMain_Window::DipKick);
    EXPECT_EQ(w.SavedDisplayCode, "CS");
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*w.Xpurge));
    EXPECT_EQ(DisplayCode, "X");
    ASSERT_TRUE(ClickMenu(*w.Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow, "main");
    EXPECT_EQ(TableId, 1) << "the main window ignores the pending code";
    EXPECT_EQ(DisplayCode, "CS");
    EXPECT_EQ(PrevDisplayCode, "RX");
    EXPECT_EQ(CursorColumn, 2);

    // From a ring window (a stand-in form here).
    RegisterWorkingWindow("ring", [](TComponent* owner) -> TForm* { return NewForm<TForm>(owner); });
    int machines = 0;
    // Stand-in runs in place of the real ones; "JS" has none.
    RegisterStatisticsRun("JS", {});
    RegisterStatisticsRun("CS", [&](TComponent* window, TProgressBar* bar, int& rejected) {
        ASSERT_EQ(window, Kick_Window) << "the kick window is watched for the stop";
        EXPECT_TRUE(Kick_Window->ProgressPanel->Visible());
        EXPECT_EQ(bar, Kick_Window->ProgressBar);
        EXPECT_EQ(bar->Max(), 100);
        StatSetCount = machines;
        rejected = 0;
    });
    RegisterStatisticsRun("CC", [&](TComponent*, TProgressBar*, int& rejected) {
        StatSetCount = machines;
        rejected = 4;
    });
    struct Case {
        const char* code;
        int sets, table, startPosition;
    };
    const Case cases[] = {{"CO", 0, 7, 1}, {"CB", 0, 8, 1}, {"CS", 25, 7, 1}, {"CS", 0, 3, 1},
                          {"CC", 25, 7, 4}, {"JS", 25, 3, 1}, {"RR", 0, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.sets));
        machines = c.sets;
        StartPosition = 1;
        WorkingWindow = "ring";
        SetWorkingWindow("kick");
        DisplayCode = c.code;
        TableId = 6;
        SendMessage(Main_Form, WM_SWITCHWINDOW, 0, 0);
        ASSERT_NE(Kick_Window, nullptr);
        TKick_Window& k = *Kick_Window;
        ASSERT_TRUE(ClickMenu(*k.Prior));
        EXPECT_EQ(WorkingWindow, "ring");
        EXPECT_EQ(PrevWorkingWindow, "ring");
        EXPECT_EQ(DisplayCode, c.code);
        EXPECT_EQ(TableId, c.table);
        EXPECT_EQ(StartPosition, c.startPosition);
        EXPECT_FALSE(k.ProgressPanel->Visible());
        ProcessEvents();
    }
}

}  // namespace
}  // namespace latticor::testing
