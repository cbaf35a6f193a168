// The dispersion plot: phase-space traces and real-space curves through the table's values, the view and
// normalisation switches with their scale memories, printing and a screenshot.
#include <cmath>
#include <filesystem>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Disp.h"
#include "optics/ArrayStatistics.h"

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

}  // namespace
}  // namespace latticor::testing
