// Result tables in a working window as a user meets them: matching variables chosen and released by double
// clicks on table 14, and a screenshot of the bunched-beam envelope table for a person to look at.
#include <cmath>
#include <filesystem>
#include <string>

#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

class ResultTableWindowTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const char* names[] = {"D1", "QF", "D2", "QD", "D1", "QF"};
        for (int i = 1; i <= 6; ++i) {
            CopyUnitRow(i, 0);
            UnitName[i] = names[i - 1];
            const bool quad = names[i - 1][0] == 'Q';
            UnitType[i] = quad ? "QUADR" : "DRIFT";
            UnitLength[i] = quad ? 0.3 : 1.2;
            QuadK[i] = quad ? (names[i - 1][1] == 'F' ? -1.4 : 1.4) : 0.0;
        }
        UnitCount = 6;
        UnitLength[7] = 6 * 1.2 - 3 * 0.9;
        StatusFlags[LatticePresent] = true;
    }
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
    }
    void Show(int id) {
        TableId = id;
        TableRows = TableRowCount(id);
        ArrangeColumns(0, 0, 0);
        TopRow = FirstDataColumn = 1;
        window_->RefreshDisplay(false);
        testing::ProcessEvents();
    }
    // A double click on data cell (screen column 4..10, screen row), as a user's mouse makes it.
    void DoubleClickCell(int column, int row) {
        testing::DoubleClick(*window_->PaintData2, (column - 4) * 100 + 50, (row - 1) * 20 + 10);
        testing::ProcessEvents();
    }
};

TEST_F(ResultTableWindowTest, DoubleClicksChooseAndReleaseMatchingVariables) {
    for (int p = 1; p <= UnitCount; ++p)
        for (int k = 1; k <= 9; ++k) {
            const bool free = k == 1 || (k == 6 && UnitType[p] == "QUADR");
            MatchCellText[p][k] = free ? "  Free  " : "   --   ";
        }
    StatusFlags[MatchParamsSet] = true;
    WorkingWindow = "mtch";
    OpenMainWindow();
    Show(14);
    DoubleClickCell(9, 2);  // gradient of QF: variable 1, on both QF units
    DoubleClickCell(4, 3);  // length of D2: variable 2
    DoubleClickCell(9, 4);  // gradient of QD: variable 3
    DoubleClickCell(5, 3);  // a bend of a drift does not apply: nothing
    EXPECT_EQ(MatchVarCount, 3);
    EXPECT_EQ(MatchCellText[6][6].view(), " VAR. 1 ");
    EXPECT_EQ(MatchCellText[4][6].view(), " VAR. 3 ");
    EXPECT_EQ(MatchCellText[3][2].view(), "   --   ");
    EXPECT_EQ(CursorRow, 3);  // the press of the second click did not start a new selection elsewhere

    DoubleClickCell(4, 3);  // release variable 2: variable 3 becomes 2
    EXPECT_EQ(MatchVarCount, 2);
    EXPECT_EQ(MatchCellText[3][1].view(), "  Free  ");
    EXPECT_EQ(MatchCellText[4][6].view(), " VAR. 2 ");
    int p = -1, k = -1;
    FindMatchVariable(3, p, k);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(k, 0);

    MatchVarCount = 24;
    session_->AnswerMessageBox(IDOK);
    DoubleClickCell(4, 1);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "STOP");
    EXPECT_EQ(session_->MessageTexts()[0], "Too many variables. The maximum number of matching variables =    24");
    EXPECT_EQ(MatchCellText[1][1].view(), "  Free  ");
}

TEST_F(ResultTableWindowTest, BunchedEnvelopeTableScreenshot) {
    IonName = "proton";
    MassNumber = 1;
    ChargeState = 1;
    RestMass = 0.938272;
    BunchedBeam = true;
    BeamIonConfirmed = true;
    CommonRFFrequency = 200.0;
    double s = 0;
    for (int p = 1; p <= UnitCount + 1; ++p) {
        KinEnergy[p] = 0.2;
        Momentum[p] = std::sqrt(0.2 * (0.2 + 2 * RestMass));
        BetaX[p] = UnitType[p] == "QUADR" ? 12.0 : 8.0 + s;
        BetaZ[p] = 14.0 - s;
        EmittanceX[p] = 1.2;
        EmittanceZ[p] = 0.8;
        BetaLong[p] = 25.0;
        AlphaLong[p] = 0.2 * p;
        EmittanceLong[p] = 3.0;
        EnvelopeCentreX[p] = 0.0004 * p;
        EnvelopeCentreZ[p] = -0.0002 * p;
        EnvelopeCentreLong[p] = 0.001 * p;
        EnvelopeMomentumOffset[p] = 0.0001 * p;
        ResultPairsX[2 * p - 1] = 2 * std::sqrt(BetaX[p] * EmittanceX[p]) * 1e-3;
        ResultPairsZ[2 * p - 1] = 2 * std::sqrt(BetaZ[p] * EmittanceZ[p]) * 1e-3;
        ResultPairsLong[2 * p - 1] = 2 * std::sqrt(25.0 * 3.0) * 1e-3;
        ResultPairsLong[2 * p] = 2 * std::sqrt((1 + AlphaLong[p] * AlphaLong[p]) * 3.0 / 25.0) * 1e-3;
        s += UnitLength[p];
    }
    StatusFlags[EnvelopesValid] = true;
    WorkingWindow = "main";
    OpenMainWindow();
    Show(10);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/bunched_envelopes.png";
    testing::SaveWindowPng(*window_, png);
    EXPECT_GT(fs::file_size(png), 1000u);
    // The longitudinal columns in time and RF degrees, scrolled into view.
    FirstDataColumn = 22;
    window_->RefreshDisplay(false);
    testing::ProcessEvents();
    testing::SaveWindowPng(*window_, std::string(LATTICOR_SCREENSHOT_DIR) + "/bunched_envelopes_long.png");
}

}  // namespace
}  // namespace latticor
