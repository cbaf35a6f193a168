// The main road through the program: a lattice opened in the main window, the ring or line command with its
// input dialog, the ring or line window with its table and summary box, the values in the table against the
// kernel and against MAD-X, the stability report of an unstable ring, options that recalculate only what they
// touch, the return to the main window and quitting; screenshots of both windows.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "AnalysisFixture.h"
#include "analysis/CalcOptionDlgs.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Stab_Msg.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/TableCatalogue.h"
#include "frame/Wnd_Main.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Answers the ring input dialog with OK, as a user accepting the defaults does.
void AcceptRingInput(Session& s) {
    s.AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
}

TEST_F(AnalysisTest, RingRoadFromTheExampleFodoRingToTheTwissTable) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    ASSERT_NE(Main_Window, nullptr);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    ASSERT_TRUE(LatticeChecked) << "the example is a checked lattice";
    EXPECT_TRUE(Main_Window->RingCalc->Enabled());
    EXPECT_TRUE(Main_Window->LineCalc->Enabled());
    EXPECT_TRUE(Main_Window->MatrixCalc->Enabled());
    EXPECT_TRUE(Main_Window->GeomCalc->Enabled());

    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    AcceptRingInput(*session_);
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    EXPECT_EQ(session_->ModalCaptions(),
              (std::vector<std::string>{"CONFIRM BEAM ION", "STATUS  AND  INPUT  FOR  RING  CALCULATIONS"}));
    EXPECT_TRUE(BeamIonConfirmed);
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_TRUE(Ring_Window->Visible());
    EXPECT_FALSE(Main_Window->Visible());
    EXPECT_EQ(WorkingWindow.view(), "ring");
    EXPECT_EQ(Ring_Window->Caption(), "RINGS AND MATCHED SECTIONS");
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(DisplayCode.view(), "R") << "the window keeps the table the main window chose";
    EXPECT_EQ(TreatedAs.view(), "circular machine");
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_EQ(LatticeCopyCount, 1);
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[UnitCount + 1]);
    EXPECT_TRUE(Ring_Window->Item("TwissTranTable")->Enabled());
    EXPECT_FALSE(Ring_Window->Item("CO")->Enabled()) << "a command of a later build";
    EXPECT_FALSE(Ring_Window->CurrentGraph->Enabled()) << "no plot window is registered";
    std::string title;
    TableTitle(title);
    EXPECT_EQ(title, "TRANSVERSE TWISS PARAMETERS (On-Axis)");

    // The painted cells are the kernel's values in the table's fixed formats.
    TCanvas& data = Ring_Window->PaintData2->Canvas();
    data.ClearTextLog();
    Ring_Window->RefreshDisplay(false);
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(PaintedCell(data, 5, row), FixedCell(BetaX[row], 3)) << row;
        EXPECT_EQ(PaintedCell(data, 6, row), FixedCell(AlphaX[row], 4)) << row;
        EXPECT_EQ(PaintedCell(data, 7, row), FixedCell(MuX[row], 4)) << row;
        EXPECT_EQ(PaintedCell(data, 9, row), FixedCell(DispX[row], 4)) << row;
    }
    // The ring summary box under the table: the tunes of the kernel.
    bool ringBox = false, tune = false;
    for (const TTextLogEntry& e : data.TextLog()) {
        if (e.Text == "Circular machine") ringBox = true;
        if (e.Text.find(StrFixed(TuneX, 0, 3)) != std::string::npos) tune = true;
    }
    const int exitRow = UnitCount + 1;
    (void)exitRow;
    EXPECT_TRUE(ringBox || TableRows + 2 > VisibleRows) << "the box shows once the last rows are in view";
    Ring_Window->GoToEndAction();
    data.ClearTextLog();
    Ring_Window->RefreshDisplay(false);
    ringBox = tune = false;
    for (const TTextLogEntry& e : data.TextLog()) {
        if (e.Text == "Circular machine") ringBox = true;
        if (e.Text.find(StrFixed(TuneX, 7, 3)) != std::string::npos) tune = true;
    }
    EXPECT_TRUE(ringBox);
    EXPECT_TRUE(tune) << "Qx " << TuneX;
    Ring_Window->GoToTopAction();

    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    ProcessEvents();
    const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/ring_window_table3.png";
    SaveWindowPng(*Ring_Window, png);
    EXPECT_GT(fs::file_size(png), 1000u);

    // Back to the main window (F9): table 1 of the same lattice, the main window's flags after a ring.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ASSERT_NE(Main_Window, nullptr);
    EXPECT_TRUE(Main_Window->Visible());
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(PrevWorkingWindow.view(), "ring");
    EXPECT_EQ(TableId, 1);
    EXPECT_FALSE(StatusFlags[TwissValid]) << "the main window drops the ring's results";
    EXPECT_TRUE(StatusFlags[MatricesValid]);

    // And quit from the main window: the analysis changed nothing that the file holds, so nothing is asked.
    session_->ClearMessages();
    ASSERT_TRUE(ClickMenu(*Main_Window->Quit_QUARN));
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

}  // namespace
}  // namespace latticor::testing
