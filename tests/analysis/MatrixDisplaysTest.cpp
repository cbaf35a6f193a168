// The transfer and sigma matrix displays and the point-to-point request of the ring and line windows.
#include <filesystem>

#include "AnalysisFixture.h"
#include "analysis/DlgSgMat.h"
#include "analysis/DlgTrMat.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Pt_PtTrM.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "frame/Wnd_Main.h"
#include "optics/LatticeProducts.h"
#include "platform/Dialogs.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Checks how matrix values are written and what the matrix dialogs show, comparing captions with
// numbers from the global tables or from a product formed in the test, put through the same
// MatrixValueText. A point-to-point request raises two dialogs in turn, TPt_PtTrMDlg for the entry
// and exit indices and TTrMat for the result. Both answers are therefore queued before the one
// menu click that starts them.
class MatrixDisplayTest : public AnalysisTest {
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

// The given number of decimals is an upper limit, reduced until the text fits twelve characters;
// shorter text is padded on the left. 1234.5 has room for 7 of its 8 decimals, -12345 for 5 of 6
// because of its sign, and 0.25 keeps all 8 behind two blanks.
TEST(MatrixValueText, DecimalsFitTwelveCharacters) {
    const struct {
        double v;
        int maxDecimals;
        const char* text;
    } cases[] = {{1234.5, 8, "1234.5000000"}, {-0.5, 8, " -0.50000000"}, {0.25, 8, "  0.25000000"},
                 {12345.0, 6, "12345.000000"}, {-12345.0, 6, "-12345.00000"}};
    for (const auto& c : cases) EXPECT_EQ(MatrixValueText(c.v, c.maxDecimals), c.text) << c.v;
}

TEST_F(MatrixDisplayTest, PointToPointMatrixOfAClosedRingWrapsThroughTheEnd) {
    OpenRing();
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TwissTranTable")));
    TMatrix6 expected;
    // From 10 to 3 the product runs from the entry of element 10 to the end of the ring and on
    // from element 1 to the exit of element 3.
    MatrixProductRange(10, 3, expected);
    session_->AnswerModal<TPt_PtTrMDlg>([](TPt_PtTrMDlg& d) {
        EXPECT_EQ(d.Edit1->Text(), "1") << "the cursor row";
        TypeText(*d.Edit1, "10");
        TypeText(*d.Edit2, "3");
        Click(*d.OKBtn);
    });
    std::string first;
    session_->AnswerModal<TTrMat>([&](TTrMat& d) {
        EXPECT_EQ(d.Caption(), "Point-to-Point 6x6 transfer matrix");
        EXPECT_EQ(d.StaticText[1]->Caption(), MatrixValueText(expected(1, 1), 8));
        // The captions run row by row from index 1, six to a row: element (2,6) is at 6 + 6 = 12.
        EXPECT_EQ(d.StaticText[12]->Caption(), MatrixValueText(expected(2, 6), 8));
        EXPECT_FALSE(d.Label43->Visible());
        EXPECT_TRUE(d.StaticText40->Visible());
        EXPECT_EQ(d.StaticText40->Caption(), "   10");
        Click(*d.Button2);
        first = Clipboard()->AsText();
        // Copied a second time, so that the clipboard can be compared with the first copy once the
        // dialog has closed.
        Click(*d.Button2);
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/transfer_matrix.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("PPmatrix")));
    EXPECT_EQ(DisplayCode.view(), "CM");
    // The first eight characters hold the time of copying, which may differ between the two
    // copies, so both are compared from the ninth on.
    EXPECT_EQ(Clipboard()->AsText().substr(8), first.substr(8)) << "the same block again, after its time";
    EXPECT_NE(first.find("Point-to-Point 6x6 transfer matrix\r\n"), std::string::npos);
    EXPECT_NE(first.find("Matrix : from entry to element no. =    10\r\nto exit of element no. =     3"),
              std::string::npos)
        << first;
}

TEST_F(MatrixDisplayTest, ReversedRangeIsRefusedInALineAndEqualIndicesShowOneElement) {
    BetaX[1] = 10;
    BetaZ[1] = 5;
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TPt_PtTrMDlg>([](TPt_PtTrMDlg& d) {
        TypeText(*d.Edit1, "10");
        TypeText(*d.Edit2, "3");
        Click(*d.OKBtn);
        // The refusal leaves the dialog open, so the same answer can correct the indices and press
        // OK again.
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit1);
        TypeText(*d.Edit1, "7");
        TypeText(*d.Edit2, "7");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TTrMat>([](TTrMat& d) {
        EXPECT_TRUE(d.Label43->Visible());
        EXPECT_FALSE(d.Label46->Visible());
        EXPECT_EQ(d.StaticText37->Caption(), "    7");
        EXPECT_EQ(d.StaticText38->Caption(), UnitName[7].str());
        // With equal indices the matrix shown is the element's own, taken straight from the table
        // at 7.
        EXPECT_EQ(d.StaticText[1]->Caption(), MatrixValueText(R11[7], 8));
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("PPmatrix")));
    EXPECT_EQ(session_->MessageTexts()[0],
              "The entry index is greater than the exit index.\r\nThis can only occur in closed rings and matched "
              "sections.");

    // The sigma matrix of a position, with its labels.
    session_->AnswerModal<TSigMat>([](TSigMat& d) {
        EXPECT_EQ(d.Caption(), "4x4  SIGMA  MATRIX");
        EXPECT_EQ(d.Label[2]->Caption(), "< x x' >");
        EXPECT_EQ(d.Label[22]->Caption(), "< z' z' >");
        // Sigma values are written with at most 6 decimals, transfer matrix elements with at most
        // 8.
        EXPECT_EQ(d.StaticText[1]->Caption(), MatrixValueText(Sigma11[5], 6));
        Click(*d.OKBtn);
    });
    // Called directly with position 5 instead of through a menu, which is why the captions are
    // compared with Sigma11[5].
    ExecSigMat(Line_Window, 5);
}

}  // namespace
}  // namespace latticor::testing
