// The printer: page size in pixels and millimetres and the font resolution, orientation, PDF output, abort,
// the print and set-up dialogs answered by the test, and a page canvas that draws as a picture's canvas does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        dir_ = (fs::temp_directory_path() / ("latticor-printer-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir_);
        Printer()->OutputFileName.clear();
        Printer()->SetOrientation(poPortrait);
    }
    void TearDown() override {
        if (Printer()->Printing()) Printer()->Abort();
        Printer()->OutputFileName.clear();
        Printer()->SetOrientation(poPortrait);
        session_.reset();
        fs::remove_all(dir_);
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::unique_ptr<testing::Session> session_;
    std::string dir_;
};

TEST_F(PrinterTest, PageSizeInPixelsAndMillimetresFollowsTheOrientation) {
    TPrinter& p = *Printer();
    // A4 at the printer's resolution: 210 x 297 mm.
    EXPECT_EQ(p.PageWidthMm(), 210);
    EXPECT_EQ(p.PageHeightMm(), 297);
    EXPECT_GT(p.PixelsPerInch(), 72);
    ExpectClose(p.PageWidth(), 210 / 25.4 * p.PixelsPerInch(), 0.005, 0, "whole pixels of the page");
    ExpectClose(p.PageHeight(), 297 / 25.4 * p.PixelsPerInch(), 0.005, 0, "whole pixels of the page");
    const int w = p.PageWidth(), h = p.PageHeight();
    p.SetOrientation(poLandscape);
    EXPECT_EQ(p.Orientation(), poLandscape);
    EXPECT_EQ(p.PageWidth(), h);
    EXPECT_EQ(p.PageHeight(), w);
    EXPECT_EQ(p.PageWidthMm(), 297);
}

TEST_F(PrinterTest, JobWritesAPdfFileWithItsPagesAndAbortLeavesNone) {
    TPrinter& p = *Printer();
    const std::string pdf = dir_ + "/job.pdf";
    p.OutputFileName = pdf;
    p.Title = "test job";
    p.BeginDoc();
    EXPECT_TRUE(p.Printing());
    p.Canvas().TextOut(100, 100, "First page");
    p.NewPage();
    p.Canvas().TextOut(100, 100, "Second page");
    EXPECT_EQ(p.PageNumber(), 2);
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    const std::string text = ReadAll(pdf);
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    if (std::system("pdftotext -v >/dev/null 2>&1") == 0) {
        ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
        const std::string pages = ReadAll(pdf + ".txt");
        EXPECT_NE(pages.find("First page"), std::string::npos);
        EXPECT_NE(pages.find("Second page"), std::string::npos);
        EXPECT_NE(pages.find('\f'), pages.rfind('\f'));  // two pages
    }
    const std::string aborted = dir_ + "/aborted.pdf";
    p.OutputFileName = aborted;
    p.BeginDoc();
    p.Canvas().TextOut(10, 10, "never printed");
    p.Abort();
    EXPECT_TRUE(p.Aborted());
    EXPECT_FALSE(fs::exists(aborted));
}

TEST_F(PrinterTest, PageCanvasDrawsExactlyAsAPictureCanvas) {
    TPrinter& p = *Printer();
    p.OutputFileName = dir_ + "/same.pdf";
    TBitmap bitmap(p.PageWidth(), p.PageHeight());
    auto draw = [](TCanvas& c) {
        c.Pen().SetColor(clRed);
        c.Pen().SetWidth(3);
        c.MoveTo(10, 20);
        c.LineTo(400, 500);
        c.Brush().SetColor(clBlue);
        c.Rectangle(50, 60, 300, 200);
        c.Font().SetName("Times New Roman");
        c.Font().SetHeight(-40);
        TRect r{100, 100, 900, 160};
        c.DrawText("Betatron amplitude functions", r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        c.TextOut(30, 700, "Dist. [m]");
    };
    draw(bitmap.Canvas());
    p.BeginDoc();
    draw(p.Canvas());
    const TCanvas& page = p.Canvas();
    EXPECT_EQ(page.Width(), bitmap.Canvas().Width());
    ASSERT_EQ(page.DrawLog().size(), bitmap.Canvas().DrawLog().size());
    for (std::size_t i = 0; i < page.DrawLog().size(); ++i) {
        EXPECT_EQ(page.DrawLog()[i].Points, bitmap.Canvas().DrawLog()[i].Points);
        EXPECT_EQ(page.DrawLog()[i].PenColor, bitmap.Canvas().DrawLog()[i].PenColor);
    }
    ASSERT_EQ(page.TextLog().size(), 2u);
    EXPECT_EQ(page.TextWidth("Dist. [m]"), bitmap.Canvas().TextWidth("Dist. [m]"));
    EXPECT_EQ(page.TextLog()[0].Rect, bitmap.Canvas().TextLog()[0].Rect);
    p.EndDoc();
}

TEST_F(PrinterTest, DialogsTakeTheTestsAnswersAndAreNeverLeftWaiting) {
    TPrintDialog print(nullptr);
    session_->AnswerPrintDialog(dir_ + "/chosen.pdf");
    EXPECT_TRUE(print.Execute());
    EXPECT_EQ(Printer()->OutputFileName, dir_ + "/chosen.pdf");
    EXPECT_EQ(Printer()->PrinterName(), "PDF file");
    session_->CancelPrintDialog();
    TPrinterSetupDialog setup(nullptr);
    EXPECT_FALSE(setup.Execute());
    EXPECT_THROW(print.Execute(), UnansweredDialog);
}

// The name proposed for the next PDF file lies beside the last one, numbered on past every file that exists.
TEST_F(PrinterTest, TheNextPdfFileIsProposedBesideTheLastWithANewNumber) {
    std::ofstream(dir_ + "/plot-2.pdf") << "taken";
    std::ofstream(dir_ + "/plot-3.pdf") << "taken";
    fs::create_directories(dir_ + "/v1.0");
    const struct {
        std::string last, next;
    } cases[] = {{"", ""},
                 {dir_ + "/plot.pdf", dir_ + "/plot-4.pdf"},  // -2 and -3 exist
                 {dir_ + "/plot-3.pdf", dir_ + "/plot-4.pdf"},
                 {dir_ + "/twiss-9.pdf", dir_ + "/twiss-10.pdf"},
                 {dir_ + "/a-b.pdf", dir_ + "/a-b-2.pdf"},
                 {dir_ + "/v1.0/page", dir_ + "/v1.0/page-2.pdf"},  // a point in the folder is no extension
                 {dir_ + "/Page.PDF", dir_ + "/Page-2.PDF"}};
    for (const auto& c : cases) EXPECT_EQ(NextPdfFileName(c.last), c.next) << c.last;
}

// A PDF file that cannot be written is named in the refusal with the reason: a folder that does not exist, a
// folder where the file should be, a read-only file.
TEST_F(PrinterTest, APdfFileThatCannotBeWrittenIsNamedWithItsReason) {
    const std::string readOnly = dir_ + "/kept.pdf";
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read);
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {{dir_ + "/missing/page.pdf", "No such file or directory."},
                 {dir_, "Is a directory."},
                 {readOnly, "The file is read-only: it has been kept as it was."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Printer()->OutputFileName = c.file;
        try {
            Printer()->BeginDoc();
            ADD_FAILURE() << "printing started";
            Printer()->Abort();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot start printing on PDF file \"" + c.file + "\": " + c.reason);
        }
        EXPECT_FALSE(Printer()->Printing());
    }
    EXPECT_EQ(ReadAll(readOnly), "old");
}

// The printer is one for the whole process: a test that points it at a file of its own, names a job or turns the
// page leaves it as it found it, so that the next test's first print asks for its file again.
TEST_F(PrinterTest, ASessionLeavesThePrinterAsItFoundIt) {
    Printer()->Title = "before";
    {
        testing::Session inner;
        inner.AnswerPrintDialog(dir_ + "/gone/chosen.pdf");
        TPrintDialog print(nullptr);
        EXPECT_TRUE(print.Execute());
        Printer()->Title = "a job of the test";
        Printer()->SetOrientation(poLandscape);
    }
    EXPECT_EQ(Printer()->OutputFileName, "");
    EXPECT_EQ(Printer()->Title, "before");
    EXPECT_EQ(Printer()->Orientation(), poPortrait);
    Printer()->Title.clear();
}

}  // namespace
}  // namespace latticor
