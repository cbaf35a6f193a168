// The whole start-up with the main form: the Customize menu writes the settings file, quitting removes the
// run's temporary directory, the recent-file list survives a restart, a command-line lattice is opened, the
// notebook and the help give the keyboard back to the window they were shown from, and a screenshot of the main
// window is saved for a person to look at.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Startup.h"
#include "core/ShellServices.h"
#include "core/SysColours.h"
#include "core/WindowRegistry.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "shell/SplashWd.h"
#include "datasheet/SheetGeometry.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "platform/Graphics.h"
#include "platform/HelpWindow.h"
#include "platform/Testing.h"
#include "support/RealWaits.h"
#include "support/TestSupport.h"

#include "ProgramFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::ProgramTest;

TEST_F(ProgramTest, StartsWithTheMainWindowOnTheWelcomeScreen) {
    testing::SetScreenSize(1024, 1024);
    ASSERT_TRUE(Start());
    ASSERT_NE(Main_Form, nullptr);
    ASSERT_NE(Main_Window, nullptr);
    ASSERT_NE(NotebookWnd, nullptr);
    EXPECT_FALSE(NotebookWnd->Visible());
    EXPECT_TRUE(Main_Window->Visible());
    EXPECT_EQ(Main_Form->Caption(), "Latticor");
    EXPECT_EQ(Main_Form->Width(), 300);
    EXPECT_EQ(Main_Window->Caption(), "MAIN WINDOW");
    EXPECT_EQ(TableId, -2);
    EXPECT_FALSE(StartingUp);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), 0x800080u) << "the main window's caption colour";
    EXPECT_EQ(GetSysColor(COLOR_MENU), 0xE0E0E0u);
    Quit();
    EXPECT_EQ(GetSysColor(COLOR_MENU), SavedSysColours[13]) << "the user's colours come back at exit";
}

TEST_F(ProgramTest, SplashClosesAfterItsWait) {
    const testing::ScopedRealWaits real;
    bool shownDuringWait = false;
    testing::QueueUserAction([&] { shownDuringWait = Splash_Window && Splash_Window->Showing(); });
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start({}, 300));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_TRUE(shownDuringWait) << "the splash shows while the program starts";
    EXPECT_EQ(Splash_Window, nullptr) << "and is gone once its wait is over";
    EXPECT_TRUE(Main_Window->Showing());
    Quit();
}

// Settings that cannot be used are named in one box when the program has started; their settings keep the
// built-in defaults.
TEST_F(ProgramTest, TheStartNamesSettingsThatCannotBeUsed) {
    fs::create_directories(dir_ / "Latticor");
    std::ofstream(dir_ / "Latticor" / "Latticor.ini", std::ios::binary)
        << "[Line thicknesses]\r\nGraph lines [pixels]=-2147483648\r\nGraph axes [pixels]=3\r\n"
           "Grid lines [pixel]=1\r\nChamber wall [pixel]=2\r\nGraph points [pixels]=2\r\n";
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(Start());
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "SETTINGS FILE");
    EXPECT_EQ(session_->Messages()[0].Text,
              "These lines of the settings file " + (dir_ / "Latticor" / "Latticor.ini").string() +
                  " cannot be used: their settings keep the built-in defaults.\r\n"
                  "[Line thicknesses] Graph lines [pixels]=-2147483648: must be from 1 to 10.");
    EXPECT_EQ(GraphLineWidth, 1);
    EXPECT_EQ(AxisLineWidth, 3);
    Quit();
}

TEST_F(ProgramTest, CustomizeMenuWritesTheSettingsFile) {
    ASSERT_TRUE(Start());
    GraphLineWidth = 3;
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(testing::ClickMenu(*Main_Form->AcceptThick));
    EXPECT_EQ(session_->MessageTexts().back(),
              "The new defaults will be active after restarting the program.\r\nThis does not affect the values saved "
              "in lattice files.");
    ASSERT_TRUE(testing::ClickMenu(*Main_Form->BlckScrn));
    EXPECT_EQ(session_->MessageTexts().back(), "The new defaults will be active after restarting the program.");
    const std::string text = IniText();
    EXPECT_NE(text.find("[Line thicknesses]\r\nGraph lines [pixels]=3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Screen colours]\r\nScreen background=0\r\n"), std::string::npos);
    ASSERT_TRUE(testing::ClickMenu(*Main_Form->Original));
    EXPECT_EQ(IniText().find("[Screen colours]"), std::string::npos);
    EXPECT_NE(IniText().find("[Line thicknesses]"), std::string::npos);

    // Entry values that a lattice file brought and the next start would not take: named, and nothing written.
    BetaX[1] = 2e6;
    AlphaZ[1] = 0.5;
    const std::string before = IniText();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*Main_Form->AcceptTwiss));
    EXPECT_EQ(session_->Messages().back().Caption, "NO ACTION");
    EXPECT_NE(session_->MessageTexts().back().find("\r\nBeta-x [m] = 2000000: must be above 0 and at most 1000000."),
              std::string::npos)
        << session_->MessageTexts().back();
    EXPECT_EQ(session_->MessageTexts().back().find("Alpha-z"), std::string::npos) << "only the refused value";
    EXPECT_EQ(IniText(), before);
    Quit();
}

TEST_F(ProgramTest, QuitRemovesTheRunDirectoryAndRecentFilesSurviveARestart) {
    ASSERT_TRUE(Start());
    const fs::path runDir = fs::path(Settings.TempFileStem).parent_path();
    ASSERT_TRUE(fs::is_directory(runDir));
    std::ofstream(Settings.TempFileStem + "190.tmp") << "lattice copy";
    std::ofstream(Settings.TempFileStem + "601.tmp") << "geometry graph";
    RecentFiles.Insert(0, "/data/ring.lat");
    Main_Window->SetFileName("/data/line.lat");
    EXPECT_EQ(Main_Window->ROF[0]->Caption(), "/data/line.lat");
    EXPECT_TRUE(Main_Window->ROF[1]->Visible());
    EXPECT_FALSE(Main_Window->ROF[2]->Visible());
    Quit();
    EXPECT_FALSE(fs::exists(runDir)) << "quitting removes the run's directory";

    ASSERT_TRUE(Start());
    ASSERT_EQ(RecentFiles.Count(), 2);
    EXPECT_EQ(RecentFiles[0], "/data/line.lat");
    EXPECT_EQ(RecentFiles[1], "/data/ring.lat");
    EXPECT_EQ(Main_Window->ROF[1]->Caption(), "/data/ring.lat");
    Quit();
}

// Each start and quit of the program leaves no window behind once its session ends: the main form's, the
// notebook's and the splash's windows go, those kept for the keys still on their way included.
TEST_F(ProgramTest, StartingAndQuittingLeavesNoWindowBehind) {
    // The windows that earlier tests freed go with the first session that ends: count from there.
    { testing::Session settle; }
    testing::ProcessEvents();
    const int before = testing::WindowCount();
    for (int k = 0; k < 3; ++k) {
        testing::Session run;
        ASSERT_TRUE(Start());
        Quit();
    }
    EXPECT_EQ(testing::WindowCount(), before);
}

TEST_F(ProgramTest, UnknownWindowNameEndsTheProgramLikeQuit) {
    ASSERT_TRUE(Start());
    const fs::path runDir = fs::path(Settings.TempFileStem).parent_path();
    WorkingWindow = "xyz";
    SendMessage(Main_Form, WM_SWITCHWINDOW);
    EXPECT_FALSE(fs::exists(runDir));
    EXPECT_TRUE(Application->Terminated());
    ExitCleanUp();
}

// A known working window that this build does not hold is not opened silently: the user is told, and the
// main window takes its place.
TEST_F(ProgramTest, UnregisteredWorkingWindowIsReportedAndTheMainWindowShown) {
    ASSERT_TRUE(Start());
    ASSERT_FALSE(WorkingWindowRegistered("ring"));
    session_->AnswerMessageBox(IDOK);
    SetWorkingWindow("ring");
    SendMessage(Main_Form, WM_SWITCHWINDOW);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "FAULT");
    EXPECT_NE(session_->Messages()[0].Text.find("\"ring\""), std::string::npos) << session_->Messages()[0].Text;
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_NE(Main_Window, nullptr);
    Quit();
}

TEST_F(ProgramTest, CommandLineLatticeIsOpenedAtStartUp) {
    const std::string file = std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat";
    ASSERT_TRUE(Start({file}));
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_GT(UnitCount, 0);
    EXPECT_EQ(TableId, 1);
    EXPECT_EQ(CursorColumn, 2);
    EXPECT_EQ(DisplayCode.view(), "SU");
    EXPECT_EQ(LatticeName.view(), "fodo-ring");
    ASSERT_GE(RecentFiles.Count(), 1);
    EXPECT_EQ(RecentFiles[0], file);
    // The lattice as its file holds it: opening another asks nothing, nor does quitting.
    session_->AnswerFileDialog(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat");
    ASSERT_TRUE(testing::ClickMenu(*Main_Window->OpenFile));
    EXPECT_EQ(LatticeName.view(), "rf-ring");
    ASSERT_TRUE(testing::ClickMenu(*Main_Window->Quit_QUARN));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
    ExitCleanUp();
    Stop();
}

TEST_F(ProgramTest, CommandLineLatticeSetsTheVerticalBarToItsRowsAndDraggingItScrolls) {
    testing::SetScreenSize(1024, 768);
    ASSERT_TRUE(Start({std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"}));
    TScrollBar& bar = *Main_Window->VD_Scroll;
    ASSERT_GT(TableRows, 2 * VisibleRows) << "a table longer than two screens";
    EXPECT_EQ(bar.Max(), TableRows) << "the bar spans the table's rows";
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.LargeChange(), VisibleRows - 1);
    const TRect t = testing::ScrollBarThumb(bar);
    EXPECT_GT(t.Height(), 8) << "the thumb's length shows the part of the table in view";

    const int x = bar.Width() / 2, y = (t.Top + t.Bottom) / 2;
    testing::Drag(bar, {x, y}, {x, y + 200}, 8);
    const int travel = bar.Height() - 2 * bar.Width() - t.Height();  // the track less the arrows and the thumb
    EXPECT_NEAR(TopRow, 1 + 200 * bar.Max() / std::max(travel, 1), 4);
    EXPECT_EQ(bar.Position(), TopRow - 1);
    EXPECT_NEAR(testing::ScrollBarThumb(bar).Top - t.Top, 200, 4) << "the thumb followed the mouse";
    session_->AnswerMessageBox(IDNO);
    Quit();
}

TEST_F(ProgramTest, CommandLineFileWithAnotherExtensionAsksFirst) {
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(Start({"lattice.txt"}));
    ASSERT_EQ(session_->MessageCaptions().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "CONTINUE?");
    EXPECT_EQ(session_->MessageTexts()[0],
              "Command-line argument= lattice.txt  Does not have expected extension \"LAT\".");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_EQ(TableId, -2);
    Quit();
}

// A command-line file that cannot be opened: its box comes while the program starts, in front, with the keyboard
// (Enter closes it), the splash gone first rather than covering it.
TEST_F(ProgramTest, TheBoxOfAMissingCommandLineFileIsNotUnderTheSplash) {
    bool splashDuringBox = true;
    testing::QueueUserAction([&] { splashDuringBox = Splash_Window && Splash_Window->Showing(); });
    session_->AnswerMessageBoxByKey(VK_RETURN);
    ASSERT_TRUE(Start({(dir_ / "nosuch.lat").string()}, 300));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ABORTING"});
    EXPECT_FALSE(splashDuringBox) << "the splash was over the box";
    EXPECT_EQ(Splash_Window, nullptr);
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_TRUE(Main_Window->Showing());
    Quit();
}

// The notebook, which the main form owns, and the help, which nobody owns, shown from the main window: closed by
// their close boxes, each gives the keyboard back to the main window, where the next key is read, not to the
// main form.
TEST_F(ProgramTest, NotebookAndHelpClosedReturnToTheWindowTheyWereShownFrom) {
    ASSERT_TRUE(Start({std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"}));
    Main_Window->SetFocus();
    testing::ProcessEvents();
    ASSERT_TRUE(Main_Window->Active());
    auto backInTheMainWindow = [](const char* closed) {
        SCOPED_TRACE(closed);
        EXPECT_TRUE(Main_Window->Active());
        EXPECT_FALSE(Main_Form->Active()) << "the main form took the keyboard";
        // Down, typed into the window that has the keyboard, moves the cursor of the sheet one row.
        const int row = CursorRow;
        ASSERT_NE(Screen->ActiveForm(), nullptr);
        testing::QueueKey(*Screen->ActiveForm(), VK_DOWN);
        testing::ProcessEvents();
        EXPECT_EQ(CursorRow, row + 1);
    };
    testing::Click(*Main_Window->NotesToggle);
    testing::ProcessEvents();
    ASSERT_TRUE(NotebookWnd->Visible());
    ASSERT_TRUE(NotebookWnd->Active());
    testing::CloseBox(*NotebookWnd);
    testing::ProcessEvents();
    EXPECT_FALSE(NotebookWnd->Visible());
    backInTheMainWindow("the notebook");
    ASSERT_TRUE(testing::ClickMenu(*Main_Window->Content));
    testing::ProcessEvents();
    ASSERT_NE(HelpWindowInstance(), nullptr);
    ASSERT_TRUE(HelpWindowInstance()->Active());
    testing::CloseBox(*HelpWindowInstance());
    testing::ProcessEvents();
    backInTheMainWindow("the help");
    FreeHelpWindow();
    Quit();
}

TEST_F(ProgramTest, MainWindowScreenshotAt1024x768) {
    testing::SetScreenSize(1024, 768);
    ASSERT_TRUE(Start({std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"}));
    testing::ProcessEvents();
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/main_window.png";
    testing::SaveWindowPng(*Main_Window, png);
    EXPECT_GT(fs::file_size(png), 1000u);
    // The column at place 6 dragged by its number box to place 8, then a block dragged over the cells.
    const int u100 = ScreenUnit100, u20 = ScreenUnit20;
    testing::Drag(*Main_Window->PaintTitle2, {3 * u100 - ScreenUnit4, 30}, {4 * u100 + ScreenUnit50, 20});
    EXPECT_EQ(SelColFirst, 8);
    testing::Drag(*Main_Window->PaintData2, {u100 + ScreenUnit50, 2 * u20 + u20 / 2},
                  {4 * u100 + ScreenUnit50, 6 * u20 + u20 / 2});
    EXPECT_EQ(SelRowFirst, 3);
    EXPECT_EQ(SelColLast, 8);
    testing::SaveWindowPng(*Main_Window, std::string(LATTICOR_SCREENSHOT_DIR) + "/main_window_selection.png");
    TableId = -2;
    Main_Window->RefreshDisplay(false);
    Main_Window->PaintHeader2->Repaint();
    testing::ProcessEvents();
    testing::SaveWindowPng(*Main_Window, std::string(LATTICOR_SCREENSHOT_DIR) + "/welcome_screen.png");
    testing::SaveWindowPng(*Main_Form, std::string(LATTICOR_SCREENSHOT_DIR) + "/main_form.png");
    session_->AnswerMessageBox(IDNO);
    Quit();
}

}  // namespace
}  // namespace latticor
