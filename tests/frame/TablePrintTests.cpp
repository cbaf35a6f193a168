// Printing the current table into a PDF file (answered print dialogs), checked with pdftotext: header texts,
// the order of the pages and the row blocks, the type filter; the page set-up dialog; notebook printing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "core/LatticeFile.h"
#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Pg_Setup.h"
#include "platform/Printer.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Click;
using testing::ClickMenu;

// The exit status is 0 only if the shell finds pdftotext and it runs properly; a missing program
// gives a nonzero status, so the tests that read a PDF back can skip themselves. Its output is
// discarded to keep the test log readable.
bool PdfToTextPresent() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// The text of each page of a PDF file.
std::vector<std::string> PdfPages(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    // If the conversion fails the result is an empty list, so the page count assertion in the
    // calling test stops it before a page is indexed.
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
    std::ifstream f(txt, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> pages;
    std::string::size_type start = 0, ff;
    // pdftotext ends each page with a form feed, so a page is the text up to the next one, and
    // whatever follows the last one is dropped: "a\fb\f" gives the two pages "a" and "b".
    while ((ff = all.find('\f', start)) != std::string::npos) {
        pages.push_back(all.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

class TablePrintTest : public testing::MainWindowTest {
protected:
    // The table and the printer are set up before the main window opens, so the window shows a
    // finished lattice.
    void SetUp() override {
        MainWindowTest::SetUp();
        // The process number in the name keeps test programs running at the same time out of each
        // other's files.
        dir_ = (fs::temp_directory_path() / ("latticor-print-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir_);
        WorkingWindow = "main";
        // Odd rows are drifts named after their row (D1, D3, ... D59) and even rows are
        // quadrupoles, QD where the row divides by 4 and QF otherwise. That gives 30 of each, and
        // a drift name found in a printout tells which row was printed.
        for (int i = 1; i <= 60; ++i) {
            CopyUnitRow(i, 0);
            const bool quad = i % 2 == 0;
            UnitName[i] = quad ? (i % 4 == 0 ? "QD" : "QF") : "D" + std::to_string(i);
            UnitType[i] = quad ? "QUADR" : "DRIFT";
            UnitLength[i] = quad ? 0.25 : 1.0;
            if (quad) QuadK[i] = i % 4 == 0 ? 1.5 : -1.5;
        }
        // The print dialog offers one line more than this count, 61 for 60 units.
        UnitCount = 60;
        LatticeName = "printtest";
        StatusFlags[LatticePresent] = true;
        Printer()->OutputFileName.clear();
        Printer()->SetOrientation(poPortrait);
        RegisterFrameWindows();  // the print command opens its dialog through the frame's launcher
        OpenMainWindow();
        window_->ShowLatticeTable();
    }
    void TearDown() override {
        // The printer object outlives a single test, so its file name and orientation are put back
        // for the next one.
        Printer()->OutputFileName.clear();
        Printer()->SetOrientation(poPortrait);
        ClearWindowRegistry();
        MainWindowTest::TearDown();
        // Setting LATTICOR_KEEP_PRINTS to any value keeps the PDF files for inspection.
        if (!std::getenv("LATTICOR_KEEP_PRINTS")) fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(TablePrintTest, LongTableIsPrintedInBlocksWithThePagesOfEachBlockInOrder) {
    if (!PdfToTextPresent()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string pdf = dir_ + "/table.pdf";
    // Landscape A4 at the default margins: 24 rows per page, so 61 rows make blocks of 24, 24 and 13.
    session_->AnswerModal<TDataPrintDlg>([](TDataPrintDlg& d) {
        EXPECT_EQ(d.Caption(), "CUSTOMISE  PRINTING  OF  CURRENT  DISPLAY  TABLE");
        EXPECT_EQ(d.Edit2->Text(), "61");
        EXPECT_EQ(d.StaticText1->Caption(), "Max. no. of lines =61");
        EXPECT_FALSE(d.CBPage[5]->Enabled());  // the lattice table ends before column 39
        EXPECT_FALSE(d.CBS->Enabled());
        // This opens the page set-up dialog while the print dialog is still up, so the answer for
        // it must also be queued before the menu is clicked.
        d.PageBtn->Click();
        // Adds column page C to page A, which is already selected; B stays off and must not turn
        // up in the printout.
        d.CBPage[2]->SetChecked(true);
        d.OKBtn->Click();
    });
    session_->AnswerModal<TPageSetUpDlg>([](TPageSetUpDlg& d) {
        // Picks landscape, which excludes the other orientation box; the 24 rows per page depend
        // on it.
        Click(*d.CB2);
        EXPECT_FALSE(d.CB1->Checked());
        d.OKBtn->Click();
    });
    session_->AnswerPrintDialog(pdf);
    ASSERT_TRUE(ClickMenu(*window_->PrintDsply));
    ASSERT_TRUE(fs::exists(pdf));
    const auto pages = PdfPages(pdf);
    // Three row blocks times two column pages, A and C, make six pages.
    ASSERT_EQ(pages.size(), 6u);
    // The digit is the row block and the letter the column page: both pages of a block come before
    // the next block starts.
    const char* order[6] = {"1A", "1C", "2A", "2C", "3A", "3C"};
    for (int p = 0; p < 6; ++p) {
        EXPECT_NE(pages[p].find(order[p]), std::string::npos) << "page " << p + 1;
        for (const char* t : {"File name", "printtest", "Page no.", "Date of run:", "LATTICE ELEMENTS"})
            EXPECT_NE(pages[p].find(t), std::string::npos) << t << " on page " << p + 1;
    }
    // Rows 1..24 on the first block, 25..48 on the second, 49..61 on the third.
    EXPECT_NE(pages[0].find("D23"), std::string::npos);
    // Row 25 opens the second block, so its name must be missing here; D23 is the last drift
    // within rows 1 to 24.
    EXPECT_EQ(pages[0].find("D25"), std::string::npos);
    EXPECT_NE(pages[2].find("D25"), std::string::npos);
    // Indices 0, 2 and 4 are the A pages of the three blocks.
    EXPECT_NE(pages[4].find("D59"), std::string::npos);
    EXPECT_EQ(pages[4].find("D47"), std::string::npos);
}

TEST_F(TablePrintTest, TypeFilterLeavesOutRowsWithoutCountingThem) {
    if (!PdfToTextPresent()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string pdf = dir_ + "/quads.pdf";
    session_->AnswerModal<TDataPrintDlg>([](TDataPrintDlg& d) {
        // Choosing one type clears the box for all types; the two flags checked at the end show
        // that the choice outlives the dialog.
        Click(*d.CB[2]);  // quadrupoles only
        EXPECT_FALSE(d.CB[0]->Checked());
        d.Edit1->SetText("60");
        d.Edit2->SetText("1");  // inverted range: put in order
        d.OKBtn->Click();
    });
    session_->AnswerPrintDialog(pdf);
    ASSERT_TRUE(ClickMenu(*window_->PrintDsply));
    const auto pages = PdfPages(pdf);
    // 30 quadrupoles fit on one portrait page (66 rows); no drift is printed.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("QF"), std::string::npos);
    EXPECT_NE(pages[0].find("QD"), std::string::npos);
    // The trailing space makes this match the name D1 alone and not the start of D11 or D13.
    EXPECT_EQ(pages[0].find("D1 "), std::string::npos);
    EXPECT_EQ(pages[0].find("DRIFT"), std::string::npos);
    EXPECT_FALSE(PrintAllTypes);
    EXPECT_TRUE(PrintQuads);
}

TEST_F(TablePrintTest, BadRangesAreRefusedAndNothingIsPrinted) {
    // A refused OK leaves ModalResult at 0 and the dialog open, so one handler can try both bad
    // ranges and must end with Cancel.
    session_->AnswerModal<TDataPrintDlg>([](TDataPrintDlg& d) {
        d.Edit1->SetText("x");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit1->SetText("70");
        d.Edit2->SetText("80");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        d.CancelBtn->Click();
    });
    // One answer for each refusal, used in the order in which the messages appear.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*window_->PrintDsply));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Cannot decipher integer number.\r\nField: Starting printing at line no.",
                                        "Printing range is completely outside lattice"}));
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(TablePrintTest, PageSetUpStoresWholeMillimetresAndRefusesBadMargins) {
    session_->AnswerModal<TPageSetUpDlg>([](TPageSetUpDlg& d) {
        EXPECT_EQ(d.Caption(), "PAGE  SETUP");
        EXPECT_EQ(d.Edit1->Text(), "2");
        d.Edit4->SetText("abc");
        d.OKBtn->Click();
        // After a refusal the focus goes to the field that could not be read.
        EXPECT_EQ(d.ActiveControl(), d.Edit4);
        d.Edit4->SetText("-0.5");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        // Entries are in centimetres and stored in whole millimetres: 1.26 becomes 12.6 and then
        // 13, 1.25 becomes 12.5 and then 12. Zero is accepted, since only negative margins are
        // refused.
        d.Edit1->SetText("1.26");
        d.Edit2->SetText("1.25");
        d.Edit3->SetText("0");
        d.Edit4->SetText("1.35");
        Click(*d.CB3);
        d.OKBtn->Click();
    });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    EXPECT_EQ(ExecPageSetUpDlg(window_.get()), 1);
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Cannot decipher parameter value.\r\nField: Bottom margin [cm]",
                                        "Parameter cannot be negative."}));
    EXPECT_EQ(PageMarginLeft, 13);
    EXPECT_EQ(PageMarginRight, 12);  // halves go to the even millimetre
    EXPECT_EQ(PageMarginTop, 0);
    // 13.5 is a half as well, but here the even neighbour is above it, so it goes up to 14.
    EXPECT_EQ(PageMarginBottom, 14);
    EXPECT_FALSE(MonochromeOutput);
}

TEST_F(TablePrintTest, NotebookPrintsItsText) {
    if (!PdfToTextPresent()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    // The global only points to the window; the local variable owns it.
    NotebookWnd = notebook.get();
    NotebookLines = {"12:00:00", "A line of the notebook", "Beta max = 12.5"};
    // The window takes its text from NotebookLines, so the lines must be filled first.
    notebook->SyncFromLines();
    const std::string pdf = dir_ + "/notebook.pdf";
    session_->AnswerPrintDialog(pdf);
    EXPECT_TRUE(notebook->PrintFile->Enabled());
    notebook->PrintFile->Click();
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("A line of the notebook"), std::string::npos);
    EXPECT_NE(pages[0].find("Beta max = 12.5"), std::string::npos);
    // Cleared while the window still exists, because it is destroyed at the end of this scope and
    // the global would be left dangling.
    NotebookWnd = nullptr;
}

}  // namespace
}  // namespace latticor
