// The dispersion plot: phase-space traces and real-space curves through the table's values, the view and
// normalisation switches with their scale memories, printing and a screenshot.
#include <cmath>
#include <filesystem>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/PltTwis1.h"
#include "graphs/Plt_Disp.h"
#include "optics/ArrayStatistics.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class DispersionPlotTest : public GraphWindowTest {
protected:
    TDispWnd* Open() {
        TDispWnd* w = OpenThrough(&TQuarn_Window::ShowDispersionGraph, DispWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    static bool Reaches(const std::vector<TPoint>& ends, int x, int y) {
        for (const TPoint& e : ends)
            if (e.X == x && e.Y == y) return true;
        return false;
    }
};

TEST_F(DispersionPlotTest, PhaseSpaceTraceRunsThroughEveryBoundaryOfTheTable) {
    AnalyseExampleRing();
    TDispWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "DISPERSION PLOTS");
    EXPECT_FALSE(w->RealSpaceView);
    EXPECT_EQ(w->Touch[TouchU(11)]->Caption(), "Real Sp.");
    const double dm = std::max(std::fabs(ArrayMax(DispX, 1, UnitCount)), std::fabs(ArrayMin(DispX, 1, UnitCount)));
    EXPECT_EQ(w->UpperHMax, NiceAxisStep(dm));
    EXPECT_EQ(w->LowerHMax, w->UpperHMax);  // one scale for both planes
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Dx [m]", "D'x [rad]", "Dz [m]", "D'z [rad]", "Horizontal", "dispersion function"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    const auto ends = LineEnds(c, ScreenPenLine1.Color);
    for (int i = 2; i <= UnitCount + 1; i += 5) {
        int x = 0, y = 0;
        GraphToPixel(LeftPanelX, PanelHalfSide, DispX[i], DispPrimeX[i], MainAxisY, PanelHalfSide, 0, w->UpperHMax,
                     w->UpperVMax, x, y);
        EXPECT_TRUE(Reaches(ends, x, y)) << "position " << i;
    }
    EXPECT_NE(FindText(w->GraphFooter->Canvas(), "Graph  1"), nullptr);
}

// Scales a table so that its largest magnitude over positions 1..N+1 is exactly top.
void ScaleToTop(PosTable& t, double top) {
    int k = 1;
    for (int i = 1; i <= UnitCount + 1; ++i)
        if (std::fabs(t[i]) > std::fabs(t[k])) k = i;
    const double f = top / std::fabs(t[k]);
    for (int i = 1; i <= UnitCount + 1; ++i) t[i] *= f;
    t[k] = std::copysign(top, t[k]);
}

TEST_F(DispersionPlotTest, MaximaOnAScaleStepStayInsideTheFrames) {
    AnalyseExampleRing();
    ScaleToTop(DispX, 0.3);
    ScaleToTop(DispPrimeX, 0.03);
    TDispWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->UpperHMax, 0.3);
    EXPECT_GT(w->UpperVMax, 0.03);
    // Every point of the traces lies inside its panel, clear of the frame.
    const auto ends = LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color);
    ASSERT_FALSE(ends.empty());
    for (const TPoint& e : ends) {
        const int centre = std::abs(e.X - LeftPanelX) < std::abs(e.X - RightPanelX) ? LeftPanelX : RightPanelX;
        EXPECT_LT(std::abs(e.X - centre), PanelHalfSide - 2) << e.X;
        EXPECT_LT(std::abs(e.Y - MainAxisY), PanelHalfSide - 2) << e.Y;
    }
    PressTouch(*w, TouchU(11));
    Repaint(*w);
    for (const TPoint& e : LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color)) {
        const int axis = std::abs(e.Y - UpperAxisY) < std::abs(e.Y - LowerAxisY) ? UpperAxisY : LowerAxisY;
        EXPECT_LT(std::abs(e.Y - axis), HalfFrameHeight - 2) << "the curve along s reaches " << e.Y;
    }
}

TEST_F(DispersionPlotTest, RealSpaceAndNormalisedViewsKeepTheirOwnScales) {
    AnalyseExampleRing();
    TDispWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const double ds = w->UpperHMax;
    PressTouch(*w, TouchU(11));
    EXPECT_TRUE(w->RealSpaceView);
    EXPECT_EQ(DisplayCode.view(), "DC");
    EXPECT_EQ(w->Touch[TouchL(3)]->Caption(), "Show");
    EXPECT_EQ(w->UpperVMax, ds);
    EXPECT_EQ(w->UpperHMax, UnitLength[UnitCount + 1]);
    EXPECT_EQ(w->VertGridIntervals, 4);
    Repaint(*w);
    const auto ends = LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color);
    double s = 0;
    for (int k = 1; k <= UnitCount; ++k) {
        s += UnitLength[k];
        int x = 0, y = 0;
        GraphToPixel(PlotLeft, PlotWidth, s, DispX[k + 1], UpperAxisY, HalfFrameHeight, 0, w->UpperHMax, w->UpperVMax,
                     x, y);
        EXPECT_TRUE(Reaches(ends, x, y)) << "exit of " << k;
    }
    // A scale set in real space comes back there after a trip to the normalised view.
    session_->AnswerModal<TScalesDlg>([](TScalesDlg& d) {
        d.Edit[0]->SetText("7");
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchU(1));
    EXPECT_EQ(w->UpperVMax, 7.0);
    PressTouch(*w, TouchL(11));
    EXPECT_TRUE(w->NormalisedView);
    EXPECT_EQ(w->Touch[TouchL(11)]->Caption(), "Unnorm.");
    EXPECT_NE(w->UpperVMax, 7.0);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "[m1/2]"), nullptr);
    PressTouch(*w, TouchL(11));
    EXPECT_EQ(w->UpperVMax, 7.0);
    PressTouch(*w, TouchU(11));
    EXPECT_EQ(DisplayCode.view(), "DP");
    // Both views keep the dispersion scale in one memory slot: the D axis of the phase space takes it too.
    EXPECT_EQ(w->UpperHMax, 7.0);
    EXPECT_NE(w->UpperHMax, ds);
    EXPECT_EQ(w->VertGridIntervals, 10);
}

TEST_F(DispersionPlotTest, ScreenshotsOfTheDispersionPlot) {
    AnalyseExampleRing();
    TDispWnd* w = Open();
    ASSERT_NE(w, nullptr);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/dispersion_phase_space.png");
    PressTouch(*w, TouchU(11));
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/dispersion_real_space.png");
    EXPECT_TRUE(fs::exists(std::string(LATTICOR_SCREENSHOT_DIR) + "/dispersion_real_space.png"));
}

// Where no printer exists every print asks for its PDF file, proposing a new name beside the last one, and a
// file that exists is replaced only when the user says so: the Twiss page printed first is never lost silently.
TEST_F(DispersionPlotTest, EveryPrintAsksForItsFileAndKeepsAnEarlierPageUnlessTheUserReplacesIt) {
    SKIP_WITHOUT_PDFTOTEXT();
    if (TPrinter::PrintersAvailable()) GTEST_SKIP() << "a printer is installed: prints do not go to PDF files";
    AnalyseExampleRing();
    const std::string twissPdf = Path("a.pdf"), dispersionPdf = Path("b.pdf");
    const char* twissTitle = "Betatron amplitude functions";
    const char* dispersionTitle = "Horizontal dispersion function";
    auto printDialog = [&] { session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); }); };
    std::vector<std::string> proposed;
    auto answerFile = [&](const std::string& file) {
        session_->AnswerFileDialog([&proposed, file](TFileDialog& d) {
            proposed.push_back(d.FileName);
            d.FileName = file;
            return true;
        });
    };
    auto firstPage = [&](const std::string& pdf) {
        const auto pages = PdfPages(pdf);
        return pages.empty() ? std::string() : pages[0];
    };

    TTwissTranWnd* twiss = OpenThrough(&TQuarn_Window::ShowTwissGraph, TwissTranWnd);
    ASSERT_NE(twiss, nullptr);
    printDialog();
    answerFile(twissPdf);
    PressTouch(*twiss, TouchU(14));
    EXPECT_NE(firstPage(twissPdf).find(twissTitle), std::string::npos);
    twiss->Close();
    ProcessEvents();

    // The dispersion plot's print asks again; the user names a.pdf, refuses to replace it and names b.pdf.
    TDispWnd* w = Open();
    ASSERT_NE(w, nullptr);
    printDialog();
    answerFile(twissPdf);
    session_->AnswerMessageBox(IDNO);
    answerFile(dispersionPdf);
    PressTouch(*w, TouchU(14));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    ASSERT_EQ(proposed.size(), 3u) << "every print asks for its file";
    EXPECT_EQ(proposed[1], Path("a-2.pdf")) << "a new name beside the last file";
    EXPECT_EQ(proposed[2], twissPdf) << "the name refused is offered again";
    ASSERT_EQ(session_->MessageCaptions().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "PRINT TO PDF FILE");
    EXPECT_NE(session_->MessageTexts()[0].find(twissPdf), std::string::npos);
    EXPECT_NE(firstPage(twissPdf).find(twissTitle), std::string::npos) << "the Twiss page is kept";
    EXPECT_NE(firstPage(dispersionPdf).find(dispersionTitle), std::string::npos);

    // Replacing a.pdf when the user says so.
    printDialog();
    answerFile(twissPdf);
    session_->AnswerMessageBox(IDYES);
    PressTouch(*w, TouchU(14));
    ASSERT_EQ(proposed.size(), 4u);
    EXPECT_EQ(proposed[3], Path("b-2.pdf"));
    EXPECT_NE(firstPage(twissPdf).find(dispersionTitle), std::string::npos);
    EXPECT_EQ(firstPage(twissPdf).find(twissTitle), std::string::npos);
    w->Close();
    ProcessEvents();
}

}  // namespace
}  // namespace latticor::testing
