// The transverse Twiss plot window.
#include "graphs/PltTwis1.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "beam/Envelopes.h"
#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

TTwissTranWnd::TTwissTranWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-twiss.html");
    OnCreate = [this](TObject*) { OnCreate_Twiss(); };
}

namespace {
// The bunched plot has no dispersion panel, nor has the Teng-Edwards plot of a coupled ring whose periodic
// dispersion could not be computed: the dispersion tables then hold no result of this ring.
bool WithoutDispersion() {
    const std::string_view code = DisplayCode.view();
    return code == "GB" || (code == "GZ" && CoupledDispersionFailed);
}
}  // namespace

// One window class serves three plots, told apart by the display code, which must therefore be set
// before the window is created. The bunched variant also rewrites the beta tables before any scale
// is taken from them.
void TTwissTranWnd::OnCreate_Twiss() {
    StoreBase = 400;
    GraphCount = TwissGraphCount;
    GraphWindowCreate();
    const std::string_view code = DisplayCode.view();
    SetCaption(code == "GZ"   ? "TRANSVERSE  TENG-EDWARDS  TWISS  PLOTS"
               : code == "GB" ? "TRANSVERSE  BUNCHED  TWISS  PLOTS"
                              : "TRANSVERSE  TWISS PLOTS");
    SetTouch(TouchU(3), WithoutDispersion() ? "" : "Off(D)");
    // Cleared here because HandleTouch3U refuses to change the flag for these plots; a value left
    // at true could not be switched off by that touch.
    if (WithoutDispersion()) ShowDispersion = false;
    SetTouch(TouchU(4), "Horiz.");
    ClearTouches({TouchU(11), TouchL(11), TouchU(12)});
    if (code == "GB") {
        const int n = UnitCount + 1;
        // The betatron betas are copied to the envelope centre tables first, because the next loop
        // writes the bunched values over BetaX and BetaZ.
        for (int i = 1; i <= n; ++i) {
            EnvelopeCentreX[i] = BetaX[i];
            EnvelopeCentreZ[i] = BetaZ[i];
        }
        for (int i = 1; i <= n; ++i) {
            if (BetaLong[i] <= 0) continue;  // no bunch length there: the betatron beta is kept
            // The square of the relative momentum spread at one sigma, from the longitudinal
            // ellipse; 1e-6 turns mm mrad into m rad. With alpha 0, emittance 1 and beta 100 m it
            // is 1e-8, a spread of 1e-4.
            const double s2 = (1 + AlphaLong[i] * AlphaLong[i]) * EmittanceLong[i] * 1e-6 / BetaLong[i];
            // EffectiveTwiss works on these copies. Just the two betas go back to the tables; the
            // emittance and alpha tables keep their values.
            double ex = EmittanceX[i] * 1e-6, bx = BetaX[i], ax = AlphaX[i];
            double ez = EmittanceZ[i] * 1e-6, bz = BetaZ[i], az = AlphaZ[i];
            EffectiveTwiss(ex, bx, ax, s2, DispPrimeZ[i], DispZ[i], DispPrimeX[i], DispX[i], az, bz, ez);
            // A result that is not finite or not positive is dropped and the betatron beta stays,
            // so one bad position cannot spoil the curve or the scale. The two planes are judged
            // separately.
            if (std::isfinite(bx) && bx > 0) BetaX[i] = bx;
            if (std::isfinite(bz) && bz > 0) BetaZ[i] = bz;
        }
        // Stores the tables again under the newest graph number, so that this graph holds the
        // bunched betas.
        SaveGraph(GraphCount);
    }
    const double b = std::max(ArrayMax(BetaX, 1, PlotPositions), ArrayMax(BetaZ, 1, PlotPositions));
    // Dispersion can have either sign, so both ends of both planes count: DispX from -1.2 to 3.4
    // and DispZ from -0.5 to 0.1 give 3.4. Beta is positive, and its maximum is enough.
    const double dm = std::max(std::max(std::fabs(ArrayMax(DispX, 1, PlotPositions)),
                                        std::fabs(ArrayMin(DispX, 1, PlotPositions))),
                               std::max(std::fabs(ArrayMax(DispZ, 1, PlotPositions)),
                                        std::fabs(ArrayMin(DispZ, 1, PlotPositions))));
    UpperHMin = LowerHMin = 0;
    // A lattice without length gets an axis of 1 m, because the horizontal range must not be zero.
    UpperHMax = LowerHMax = UnitLength[UnitCount + 1] > 0 ? UnitLength[UnitCount + 1] : 1.0;
    UpperVMax = NiceAxisStep(b);
    LowerVMax = NiceAxisStep(dm);
    ScaleLayout = 0;
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    LayoutGraphWindow();
    KeepPointerIn(TwissTranWnd);
}

// The caption tells what the next press will do, so it reads "Off(D)" while the dispersion is
// shown. Both caption entries of the touch are written, the second with a leading blank.
void TTwissTranWnd::HandleTouch3U() {
    if (WithoutDispersion()) return;
    ShowDispersion = !ShowDispersion;
    TouchCaption[2 * TouchU(3)] = ShowDispersion ? "Off(D)" : "On(D)";
    TouchCaption[2 * TouchU(3) + 1] = " " + TouchCaption[2 * TouchU(3)];
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Selects planes, not frames: in this window ShowUpper stands for the horizontal curves and
// ShowLower for the vertical ones, in the beta and dispersion frames alike.
void TTwissTranWnd::HandleTouch4U() { CyclePlanes(TouchU(4), {"Horiz.", "Vert.", "Hor+Vert"}); }

void TTwissTranWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTwissTranWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (EpsChosen()) ReportEps(WriteEps(ShowWall, ShowDispersion));
}

// The path length starts at s0 and grows by one element length per step, so N elements join N + 1
// table values.
void TTwissTranWnd::DrawTwissCurve(TCanvas& canvas, const TPenSpec& pen, double s0, const PosTable& table,
                                   const TPlotFrame& f, int halfHeight, double hMin, double hMax, double vMax,
                                   int dash) {
    SelectPen(canvas, pen);
    double s = s0;
    int x = 0, y = 0;
    // f.X is the left edge here, so the extent to its right is the full width of the frame.
    const int width = f.Right;
    GraphToPixel(f.X, width, s, table[RangeFirst], f.Y, halfHeight, hMin, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int k = RangeFirst; k <= RangeLast; ++k) {
        s += UnitLength[k];
        // The dashed line needs explicit end points, so the pen position is read before the new
        // point replaces it.
        const TPoint from = canvas.PenPos();
        GraphToPixel(f.X, width, s, table[k + 1], f.Y, halfHeight, hMin, hMax, vMax, x, y);
        // The points after element ClipLast are dropped. Its own exit, table[ClipLast + 1], is
        // still joined.
        if (k > ClipLast) return;
        // Before the clip range the pen moves without drawing, which leaves it at the entry of
        // ClipFirst. With RangeFirst 1 and ClipFirst 3, steps 1 and 2 move, and step 3 draws from
        // table[3] to table[4].
        if (k < ClipFirst) canvas.MoveTo(x, y);
        else if (dash > 0) {
            // The pen is set to the end point explicitly, so the next segment starts there
            // wherever the dashes ended.
            DrawDashedLine(canvas, from.X, from.Y, x, y, dash, dash);
            canvas.MoveTo(x, y);
        } else {
            canvas.LineTo(x, y);
        }
    }
}

// The beta frame is drawn in any case, the dispersion frame with its labels, titles and bar just
// when ShowDispersion is set. That flag must be tested alike at each step, or parts of an absent
// frame would appear.
bool TTwissTranWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool printer = p.Printer;
    const TPlotFrame beta = p.MainFrame(), disp = p.LowerFrame();
    DrawFrameGrid(p, beta);
    if (ShowDispersion) DrawFrameGrid(p, disp);
    DrawFrameLabels(p, beta, AmplitudeLabels(UpperHMin, UpperHMax, UpperVMax));
    if (ShowDispersion) {
        TFrameLabels l = AlongS("[m]", LowerHMin, LowerHMax, LowerVMax);
        l.VTitleRows = 3;
        DrawFrameLabels(p, disp, l);
    }
    const std::string_view code = DisplayCode.view();
    if (!printer) {
        const int u = GraphUnit10;
        const std::string h1 = code == "GZ" ? "Coupled 1" : code == "GB" ? "Horiz. bunch" : "Horizontal";
        const std::string v1 = code == "GZ" ? "Coupled 2" : code == "GB" ? "Vert. bunch" : "Vertical";
        // Each box names its curve by the colour and line the curve is drawn with.
        const int g = std::clamp(AllGraphs ? 1 : CurrentGraph, 1, 4);
        // With several graphs on show the boxes take the pens of graph 1. The number is held to
        // 1..4 because ScreenPen does not check its index.
        const TPenSpec& hKey = ScreenPen(g, true);
        const TPenSpec& vKey = ScreenPen(g, false);
        if (ShowUpper) {
            DrawTitleBox(c, GraphFontBold, h1, "betatron", "function", PlotLeft, UpperAxisY - HalfFrameHeight, 1,
                         &hKey);
            if (ShowDispersion)
                DrawTitleBox(c, GraphFontBold, h1, "dispersion", "function", PlotLeft, LowerAxisY - HalfFrameHeight, 1,
                             &hKey);
        }
        if (ShowLower) {
            DrawTitleBox(c, GraphFontBold, v1, "betatron", "function", PlotLeft, UpperAxisY - u, 1, &vKey);
            if (ShowDispersion)
                DrawTitleBox(c, GraphFontBold, v1, "dispersion", "function", PlotLeft, LowerAxisY - u, 1, &vKey);
        }
    } else {
        const std::string upper = code == "GZ"   ? "Teng-Edwards betatron amplitude functions"
                                  : code == "GB" ? "Bunched betatron amplitude functions"
                                                 : "Betatron amplitude functions";
        const std::string lower = !ShowDispersion ? "" : code == "GZ" ? "Coupled dispersion functions"
                                                                      : "Dispersion functions";
        DrawPrinterTitles(*this, c, PrintFont30, upper, lower, PrntX1, beta.Y - beta.Above / 2, beta.Above / 2,
                          PrntX1, disp.Y, disp.Above);
    }
    DrawLatticeBar(c, p.BarColour1, p.Left, p.Width, beta.Y, p.BarHeight, p.BarDash, p.BarGap);
    if (ShowDispersion) DrawLatticeBar(c, p.BarColour1, p.Left, p.Width, disp.Y, p.BarHeight, p.BarDash, p.BarGap);
    return ForEachShownGraph(printer, [&](int g, const TPenSpec&) {
        const TPenSpec* hp[4] = {&PrinterPenLine1, &PrinterPenLine3, &PrinterPenLine5, &PrinterPenLine7};
        const TPenSpec* vp[5] = {&PrinterPenLine2, &PrinterPenLine4, &PrinterPenLine6, &PrinterPenLine8,
                                 &PrinterPenGeneral};
        const TPenSpec& hPen = printer ? (MonochromeOutput ? PrinterBlackPen : *hp[std::min(g, 4) - 1])
                                       : ScreenPen(std::min(g, 4), true);
        const TPenSpec& vPen = printer ? (MonochromeOutput ? PrinterBlackPen : *vp[std::min(g, 5) - 1])
                                       : ScreenPen(std::min(g, 4), false);
        // On black-and-white paper the vertical curves are dashed.
        const int dash = printer && MonochromeOutput ? PrntLen1 : 0;
        // Draws the beta and dispersion curves of one plane with the same pen, so that they can be
        // matched across the two frames.
        auto curves = [&](const TPenSpec& pen, const PosTable& betas, const PosTable& disps, int curveDash) {
            DrawInFrame(c, beta, [&] {
                DrawTwissCurve(c, pen, UpperHMin, betas, beta, beta.Above, UpperHMin, UpperHMax, UpperVMax, curveDash);
            });
            if (ShowDispersion)
                DrawInFrame(c, disp, [&] {
                    DrawTwissCurve(c, pen, LowerHMin, disps, disp, disp.Above, LowerHMin, LowerHMax, LowerVMax,
                                   curveDash);
                });
        };
        if (ShowUpper) curves(hPen, BetaX, DispX, 0);
        if (ShowLower) curves(vPen, BetaZ, DispZ, dash);
    });
}

// g must lie in 1..4; it is used as an index without a check, and the callers limit it beforehand.
const TPenSpec& TTwissTranWnd::ScreenPen(int g, bool horizontal) {
    static const TPenSpec* h[4] = {&ScreenPenLine1, &ScreenPenLine3, &ScreenPenLine5, &ScreenPenLine7};
    static const TPenSpec* v[4] = {&ScreenPenLine2, &ScreenPenLine4, &ScreenPenLine6, &ScreenPenLine8};
    return *(horizontal ? h : v)[g - 1];
}

void TTwissTranWnd::PaintFooter() {
    PaintLegendFooter("H,V Twiss", 2);
}

TGraphWindow::TPlotPage TTwissTranWnd::PrinterPage() {
    TPlotPage p = TGraphWindow::PrinterPage();
    p.HLabelWidth = 2 * PrntLen10;
    p.VLabelWidth = PrntLen10;
    return p;
}

// The legend height depends on whether the dispersion frame takes up its part of the page.
void TTwissTranWnd::FinishPrintedPage(const TPlotPage& p) {
    DrawPlaneLegend(*this, *p.Canvas, PrintFont20, PrinterColourTitles,
                    ShowDispersion ? PrntY63 + PrntLen18 : PrntY37 + 4 * PrntLen1);
}

}  // namespace latticor
