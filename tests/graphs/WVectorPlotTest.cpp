// The W-vector plot: the stored graph of each opening (file 476 and up), the curves through the table's pairs,
// the scales, the pens of ten graphs, an unreadable graph, the panel cycle, printing, a screenshot, and the
// W-vector itself as the derivative of the Twiss functions with dp/p.
#include <cmath>
#include <filesystem>

#include "core/DrawingDefaults.h"
#include "core/GraphStore.h"
#include "core/Layout.h"
#include "core/TempStore.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_WVec.h"
#include "optics/ArrayStatistics.h"
#include "optics/ChromaticVariables.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class WVectorPlotTest : public GraphWindowTest {
protected:
    // The example ring with W-vector pairs: b up to 3.2 (horizontal) and 0.7 (vertical), a of its own size.
    void State() {
        Owner();
        AnalyseExampleRing();
        for (int i = 1; i <= UnitCount + 1; ++i) {
            ResultPairsX[2 * i - 1] = 3.2 * std::sin(0.4 * i);
            ResultPairsX[2 * i] = 0.9 * std::cos(0.4 * i);
            ResultPairsZ[2 * i - 1] = 0.7 * std::cos(0.3 * i);
            ResultPairsZ[2 * i] = -0.4 * std::sin(0.3 * i);
        }
        OffAxisCount = 2;
        OffAxisCurrent = 2;
        OffAxisOrbits[2].DpP = 0.001;
    }
    TWVectorWnd* Open() {
        TWVectorWnd* w = OpenThrough(&TQuarn_Window::ShowWVectorGraph, WVectorWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    static std::vector<TDrawLogEntry> PenLines(const TCanvas& c, TColor colour) {
        std::vector<TDrawLogEntry> out;
        for (const auto& e : c.DrawLog())
            if (e.Kind == dkLine && e.PenColor == colour) out.push_back(e);
        return out;
    }
};

TEST_F(WVectorPlotTest, OpeningStoresTheVectorsAndTheCurvesRunThroughThePairs) {
    State();
    TWVectorWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "CHROMATIC  VARIABLES  W-VECTOR");
    EXPECT_EQ(DisplayCode.view(), "GC");
    EXPECT_TRUE(fs::exists(TempFileName(476)));
    EXPECT_EQ(w->GraphCount, 1);
    // Both b axes take the larger plane: 3.2 and 0.7 give 3.5; the a axes are scaled apart from them.
    EXPECT_DOUBLE_EQ(w->UpperHMax, 3.5);
    EXPECT_DOUBLE_EQ(w->LowerHMax, 3.5);
    EXPECT_EQ(w->UpperVMax, NiceAxisStep(0.9));
    EXPECT_EQ(w->LowerVMax, w->UpperVMax);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Horizontal W-vector", "Vertical W-vector", "W=b+ja", "b-x", "a-z"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    EXPECT_NE(FindText(w->GraphFooter->Canvas(), "Graph  1"), nullptr);
    // Every drawn point mapped back through the scales is the pair of its position (to half a pixel).
    const auto lines = PenLines(c, ScreenPenLine1.Color);
    ASSERT_EQ(lines.size(), 2u * UnitCount);
    const double hx = w->UpperHMax / PanelHalfSide, hy = w->UpperVMax / PanelHalfSide;
    for (int i = 2; i <= UnitCount + 1; ++i) {
        const TPoint p = lines[i - 2].Points.back();
        EXPECT_NEAR((p.X - LeftPanelX) * hx, ResultPairsX[2 * i - 1], 0.5 * hx) << i;
        EXPECT_NEAR((MainAxisY - p.Y) * hy, ResultPairsX[2 * i], 0.5 * hy) << i;
        const TPoint q = lines[UnitCount + i - 2].Points.back();
        EXPECT_NEAR((q.X - RightPanelX) * hx, ResultPairsZ[2 * i - 1], 0.5 * hx) << i;
        EXPECT_NEAR((MainAxisY - q.Y) * hy, ResultPairsZ[2 * i], 0.5 * hy) << i;
    }
    // The read-out names the orbit the vectors rest on.
    bool dpp = false;
    for (int k = 0; k < w->Panel1->ControlCount(); ++k)
        if (auto* l = dynamic_cast<TLabel*>(w->Panel1->Controls(k))) dpp |= l->Caption() == " 0.00100";
    EXPECT_TRUE(dpp);
    // Closing without Save drops the graph.
    w->Close();
    ProcessEvents();
    EXPECT_FALSE(fs::exists(TempFileName(476)));
    EXPECT_EQ(WVectorGraphCount, 0);
    // With Save it stays and is counted.
    w = Open();
    ASSERT_NE(w, nullptr);
    PressTouch(*w, TouchU(8));
    w->Close();
    ProcessEvents();
    EXPECT_TRUE(fs::exists(TempFileName(476)));
    EXPECT_EQ(WVectorGraphCount, 1);
}

TEST_F(WVectorPlotTest, TenStoredGraphsUseTheEightLinePensAndThenTheGeneralPen) {
    State();
    for (int g = 1; g <= 9; ++g) {
        TWVectorWnd* w = Open();
        ASSERT_NE(w, nullptr);
        PressTouch(*w, TouchU(8));
        w->Close();
        ProcessEvents();
    }
    ASSERT_EQ(WVectorGraphCount, 9);
    TWVectorWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GraphCount, 10);
    PressTouch(*w, TouchU(6));
    ASSERT_TRUE(w->AllGraphs);
    ScreenPenGrid.Color = 0x123456;  // grid and axes apart from the general pen and the white line 4
    ScreenPenAxis.Color = 0x654321;
    Repaint(*w);
    const TCanvas& c = w->Graph->Canvas();
    const TPenSpec* pens[8] = {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4,
                               &ScreenPenLine5, &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8};
    const std::size_t perGraph = 2u * UnitCount;
    for (const TPenSpec* p : pens) EXPECT_EQ(PenLines(c, p->Color).size(), perGraph);
    EXPECT_EQ(PenLines(c, ScreenPenGeneral.Color).size(), 2 * perGraph) << "graphs 9 and 10";

    // An unreadable graph is the one removed, whichever is current.
    fs::remove(TempFileName(478));
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Repaint(*w);
    EXPECT_EQ(w->GraphCount, 9);
    bool warned = false;
    for (const auto& m : session_->Messages()) warned |= m.Text == "Cannot read one of the temporary data files.";
    EXPECT_TRUE(warned);
    EXPECT_TRUE(fs::exists(TempFileName(484)));
    EXPECT_FALSE(fs::exists(TempFileName(485)));

    // Erasing all leaves grids, labels and titles, no curve and no legend.
    session_->ClearMessages();
    Repaint(*w);
    PressTouch(*w, TouchL(8));
    EXPECT_EQ(w->GraphCount, 0);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Horizontal W-vector"), nullptr);
    EXPECT_TRUE(PenLines(w->Graph->Canvas(), ScreenPenLine1.Color).empty());
    EXPECT_EQ(FindText(w->GraphFooter->Canvas(), "Graph  1"), nullptr);
}

TEST_F(WVectorPlotTest, PanelCyclePrintingAndScreenshot) {
    State();
    TWVectorWnd* w = Open();
    ASSERT_NE(w, nullptr);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/wvector.png");
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Vert.");
    EXPECT_FALSE(w->ShowLower);
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Hor+Vert");
    PressTouch(*w, TouchU(3));
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Horiz.");
    EXPECT_TRUE(w->ShowUpper && w->ShowLower);
    SKIP_WITHOUT_PDFTOTEXT();
    const std::string pdf = Path("wvector.pdf");
    session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
    session_->AnswerPrintDialog(pdf);
    PressTouch(*w, TouchU(14));
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    for (const char* t : {"Horizontal W-vector: W=b+ja", "Vertical W-vector: W=b+ja", "b-x", "a-z"})
        EXPECT_NE(pages[0].find(t), std::string::npos) << t;
}

// The W-vector of an off-momentum optics against the on-momentum one kept in graph 451. The off-momentum
// optics is that of quadrupoles of strength k / (1 + dp/p), the chromatic focusing error.
TEST_F(WVectorPlotTest, WVectorIsTheDerivativeOfTheTwissFunctionsWithMomentum) {
    Owner();
    AnalyseExampleRing();
    const int n = UnitCount;
    int status = 0;
    SaveTempGraph(status, 450, 451, n + 1, 1, n, 0.5, 0.4, 0.3, 0.6, 0.75, 0.2, 0.1, 0.3, 0.2, false);
    ASSERT_EQ(status, 1);
    std::vector<double> k0(n + 2);
    for (int i = 1; i <= n; ++i) k0[i] = QuadK[i];
    auto offMomentum = [&](double dpp) {
        for (int i = 1; i <= n; ++i) QuadK[i] = k0[i] / (1 + dpp);
        ElemMatrices(false);
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        ASSERT_TRUE(PeriodicSolution);
        int s = 0;
        PropagateTwiss(1, n, s);
        ASSERT_EQ(s, 1);
        OffAxisCount = OffAxisCurrent = 1;
        OffAxisOrbits[1].DpP = dpp;
        ChromaticVariables(s);
        ASSERT_EQ(s, 1);
    };
    const double d = 1e-4;
    offMomentum(d);
    const PosPairTable wx1 = ResultPairsX, wz1 = ResultPairsZ;
    offMomentum(2 * d);
    const PosPairTable wx2 = ResultPairsX, wz2 = ResultPairsZ;
    double scale = 0;
    for (int i = 1; i <= n + 1; ++i)
        for (int m : {2 * i - 1, 2 * i}) scale = std::max({scale, std::fabs(wx1[m]), std::fabs(wz1[m])});
    ASSERT_GT(scale, 0.1);  // the quadrupoles do change the optics
    for (int i = 1; i <= n + 1; ++i)
        for (int m : {2 * i - 1, 2 * i}) {
            // A difference quotient of first order: the step's error is of order dp/p against the vector.
            EXPECT_NEAR(wx2[m], wx1[m], 0.01 * scale) << i;
            EXPECT_NEAR(wz2[m], wz1[m], 0.01 * scale) << i;
        }
    // The same Twiss pair against a doubled dp/p: every b and a halves.
    OffAxisOrbits[1].DpP = 4 * d;
    ChromaticVariables(status);
    for (int i = 1; i <= n + 1; ++i)
        for (int m : {2 * i - 1, 2 * i}) {
            ExpectClose(ResultPairsX[m], wx2[m] / 2, 1e-12, 1e-15, "half the vector");  // rounding
            ExpectClose(ResultPairsZ[m], wz2[m] / 2, 1e-12, 1e-15, "half the vector");  // rounding
        }
}

}  // namespace
}  // namespace latticor::testing
