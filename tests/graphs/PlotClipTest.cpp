// Curves and points stay inside their plot frames: a paint with values far beyond the scales changes no pixel
// outside the frames, on the dispersion plot (curves along s and phase-space traces) and the tune diagram
// (working points and their joins).
#include <cmath>
#include <numbers>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Disp.h"
#include "graphs/Plt_Tune.h"

namespace latticor::testing {
namespace {

class PlotClipTest : public GraphWindowTest {
protected:
    static std::vector<TColor> Pixels(const TCanvas& c) {
        std::vector<TColor> out;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) out.push_back(c.Pixel(x, y));
        return out;
    }
    // Pixels that differ from before, counted outside every frame (edges belong to the frame) and inside one.
    static void Changed(const TCanvas& c, const std::vector<TColor>& before, const std::vector<TPlotFrame>& frames,
                        int& outside, int& inside) {
        outside = inside = 0;
        std::size_t k = 0;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x, ++k) {
                if (c.Pixel(x, y) == before[k]) continue;
                bool in = false;
                for (const TPlotFrame& f : frames) {
                    const TRect r = f.Rect();
                    in = in || (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom);
                }
                ++(in ? inside : outside);
            }
    }
};

TEST_F(PlotClipTest, DispersionCurvesFarBeyondTheScaleChangeNoPixelOutsideTheirFrames) {
    AnalyseExampleRing();
    TDispWnd* w = OpenThrough(&TQuarn_Window::ShowDispersionGraph, DispWnd);
    ASSERT_NE(w, nullptr);
    const TGraphWindow::TPlotPage p = w->ScreenPage();
    struct TCase {
        bool realSpace;
        std::vector<TPlotFrame> frames;
    };
    // The window opens in phase space; its view touch turns it to real space.
    const TCase cases[] = {{false, {p.Panel(true), p.Panel(false)}}, {true, {p.UpperFrame(), p.LowerFrame()}}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.realSpace ? "real space" : "phase space");
        if (t.realSpace) PressTouch(*w, TouchU(11));
        ASSERT_EQ(w->RealSpaceView, t.realSpace);
        w->PaintPlot();
        const std::vector<TColor> before = Pixels(w->Graph->Canvas());
        const PosTable dx = DispX, dpx = DispPrimeX, dz = DispZ, dpz = DispPrimeZ;
        // A thousand times the full scale: every curve leaves its frame by far, across the labels and titles.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            DispX[i] = 1000 * dx[i] + 1;
            DispPrimeX[i] = 1000 * dpx[i] - 1;
            DispZ[i] = -1000 * dz[i] - 1;
            DispPrimeZ[i] = 1000 * dpz[i] + 1;
        }
        w->SaveGraph(w->CurrentGraph);
        w->PaintPlot();
        int outside = 0, inside = 0;
        Changed(w->Graph->Canvas(), before, t.frames, outside, inside);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0);  // the curves did move
        DispX = dx;
        DispPrimeX = dpx;
        DispZ = dz;
        DispPrimeZ = dpz;
        w->SaveGraph(w->CurrentGraph);
    }
}

TEST_F(PlotClipTest, TuneDiagramPointsOutsideTheChartChangeNoPixelOutsideIt) {
    Owner();
    WorkingWindow = "ring";
    ClosedRing = true;
    UnitCount = 1;
    MuX[2] = 2 * Pi * 2.31;
    MuZ[2] = 2 * Pi * 2.27;
    const double orbits[3][3] = {{-0.002, 2.30, 2.26}, {0, 2.31, 2.27}, {0.002, 2.32, 2.28}};
    OffAxisCount = 3;
    auto place = [&](double shift) {
        for (int i = 1; i <= 3; ++i) {
            OffAxisOrbits[i].DpP = orbits[i - 1][0];
            OffAxisOrbits[i].PhaseX = 2 * Pi * (orbits[i - 1][1] + shift * i);
            OffAxisOrbits[i].PhaseZ = 2 * Pi * (orbits[i - 1][2] - shift * i);
        }
    };
    place(0);
    TTuneWindow* w = OpenThrough(&TQuarn_Window::ShowTuneDiagram, TuneWindow);
    ASSERT_NE(w, nullptr);
    w->PaintPlot();
    const std::vector<TColor> before = Pixels(w->Graph->Canvas());
    // The points move out of the chart to both sides; their joins cross the limits' labels.
    place(0.7);
    w->PaintPlot();
    const int L = 2 * CentrePanelHalfSide;
    const TPlotFrame chart{CentrePanelX - CentrePanelHalfSide, MainAxisY + CentrePanelHalfSide, 0, L, 0, L};
    int outside = 0, inside = 0;
    Changed(w->Graph->Canvas(), before, {chart}, outside, inside);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
}

}  // namespace
}  // namespace latticor::testing
