// The dispersion plot window.
#include "graphs/Plt_Disp.h"

#include <algorithm>
#include <cmath>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// Plots the dispersion of both planes, either along the lattice or as slope against dispersion,
// plain or normalised by the Twiss functions. OnCreate_Disp works out and stores the scales, and
// RestoreScales copies the set that fits the current view into the axis limits. The touches that
// change the view let the base class act first, then restore the scales and repaint. DrawPage
// draws frames and titles, then lets CDispGraph or PDispGraph trace each shown graph, and both
// take their points from Value, so the normalisation lives in one place.
double MaxMagnitude(const PosTable& a, const PosTable& b, int n) {
    return std::max(std::max(std::fabs(ArrayMax(a, 1, n)), std::fabs(ArrayMin(a, 1, n))),
                    std::max(std::fabs(ArrayMax(b, 1, n)), std::fabs(ArrayMin(b, 1, n))));
}
}  // namespace

TDispWnd::TDispWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-dispersion.html");
    OnCreate = [this](TObject*) { OnCreate_Disp(); };
}

void TDispWnd::OnCreate_Disp() {
    StoreBase = 400;
    GraphCount = TwissGraphCount;
    GraphWindowCreate();
    SetCaption("DISPERSION PLOTS");
    ClearTouches({TouchU(2), TouchU(12)});
    SetTouch(TouchL(3), "");
    SetTouch(TouchU(4), "Horiz.");
    SetTouch(TouchU(11), "Real Sp.");
    const int n = PlotPositions;
    // One scale serves both planes, so their curves can be compared by height. The magnitude
    // counts both signs: a table running from -2.5 to 1 gives 2.5.
    const double ds = NiceAxisStep(MaxMagnitude(DispX, DispZ, n));
    const double dps = NiceAxisStep(MaxMagnitude(DispPrimeX, DispPrimeZ, n));
    double nm = 0;
    for (int i = 1; i <= n + 1; ++i)
        for (bool h : {true, false}) {
            double d = 0, dp = 0;
            if (Value(h, i, d, dp)) nm = std::max({nm, std::fabs(d), std::fabs(dp)});
        }
    const double ns = NiceAxisStep(nm);
    // All four slots share one value, because normalised dispersion and slope have the same unit,
    // m1/2.
    NormScaleMemory = {ns, ns, ns, ns};
    // Slot order is upper dispersion, upper slope, lower dispersion, lower slope; RestoreScales
    // relies on it.
    ScaleMemory[0] = ScaleMemory[2] = ds;
    ScaleMemory[1] = ScaleMemory[3] = dps;
    // The entry after the last element gives the end of the s axis; 1 stands in when it is not
    // positive, so that the axis never has zero width.
    RealSpaceHRange = {0, UnitLength[UnitCount + 1] > 0 ? UnitLength[UnitCount + 1] : 1.0};
    RealSpaceGrid = {10, 4};
    PhaseSpaceGrid = {10, 10};
    // The window opens in the phase-space view, with dispersion across and slope upwards, so these
    // limits must agree with RealSpaceView being false.
    UpperHMax = LowerHMax = ds;
    UpperVMax = LowerVMax = dps;
    RealSpaceView = false;
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    KeepPointerIn(DispWnd);
}

// Gives dispersion and slope at position i, in the form the current view needs. A false result
// means there is no normalised point; d and dp then still hold the plain values, which callers
// must not draw.
bool TDispWnd::Value(bool horizontal, int i, double& d, double& dp) const {
    d = horizontal ? DispX[i] : DispZ[i];
    dp = horizontal ? DispPrimeX[i] : DispPrimeZ[i];
    if (!NormalisedView) return true;
    const double beta = horizontal ? BetaX[i] : BetaZ[i], alpha = horizontal ? AlphaX[i] : AlphaZ[i];
    // Written as a negated comparison so that a beta that is not a number is refused along with
    // zero and negative ones.
    if (!(beta > 0)) return false;  // no normalised value where beta is not positive: the curve has a gap
    const double r = std::sqrt(beta);
    // The slope comes first because it needs the plain d. With beta 4, alpha 1, d 2 and dp 0.5,
    // the root is 2, dp becomes 1 + 1 = 2 and d becomes 1; dividing d first would give dp = 1.5.
    dp = dp * r + alpha * d / r;
    d = d / r;
    return true;
}

void TDispWnd::RestoreScales() {
    // The plain scales are copied into an array so that both choices have one type; the const
    // reference keeps that temporary alive to the end of the function.
    const auto& m = NormalisedView ? NormScaleMemory : std::array<double, 4>{ScaleMemory[0], ScaleMemory[1],
                                                                            ScaleMemory[2], ScaleMemory[3]};
    // Along the lattice, dispersion is on the vertical axis, so only slots 0 and 2 apply and the s
    // range is left alone. In phase space, dispersion moves to the horizontal axis and all four
    // slots are used.
    if (RealSpaceView) {
        UpperVMax = m[0];
        LowerVMax = m[2];
    } else {
        UpperHMax = m[0];
        UpperVMax = m[1];
        LowerHMax = m[2];
        LowerVMax = m[3];
    }
}

void TDispWnd::HandleTouch3L() {
    // The touch has no caption in the phase-space view, so a press there is ignored.
    if (RealSpaceView) TGraphWindow::HandleTouch3L();
}

void TDispWnd::HandleTouch4U() { CyclePlanes(TouchU(4), {"Horiz.", "Vert.", "Hor+Vert"}); }

void TDispWnd::HandleTouch11U() {
    // The base handler comes first; the branches below act on RealSpaceView as it stands
    // afterwards.
    TGraphWindow::HandleTouch11U();
    if (RealSpaceView) {
        // Each touch has two neighbouring caption entries, 2t and 2t + 1, and both must change
        // together. The touch is redrawn by RefreshTouch at the end.
        TouchCaption[2 * TouchL(3)] = "Show";
        TouchCaption[2 * TouchL(3) + 1] = " Show";
        ScaleLayout = 2;
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        SetDisplayCode("DC");
        // Puts the s range back, since the phase-space view uses the same horizontal limits for
        // dispersion.
        UpperHMin = LowerHMin = RealSpaceHRange[0];
        UpperHMax = LowerHMax = RealSpaceHRange[1];
    } else {
        TouchCaption[2 * TouchL(3)].clear();
        TouchCaption[2 * TouchL(3) + 1].clear();
        ScaleLayout = 1;
        HorzGridIntervals = PhaseSpaceGrid[0];
        VertGridIntervals = PhaseSpaceGrid[1];
        SetDisplayCode("DP");
    }
    // Must follow the branches, because it depends on the view and, in phase space, replaces the
    // horizontal maxima left from the s axis.
    RestoreScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchL(3));
}

void TDispWnd::HandleTouch11L() {
    TGraphWindow::HandleTouch11L();
    // Only the dispersion and slope scales differ between plain and normalised, so the s range and
    // the grid stay as they are.
    RestoreScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TDispWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TDispWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (EpsChosen()) ReportEps(WriteEps(false, ShowDispersion));
}

// Traces dispersion against s, where element k runs from position k to k + 1, so the tables are
// read up to last + 1. s0 is the s value at the entry of first.
void TDispWnd::CDispGraph(TCanvas& canvas, const TPenSpec& pen, int first, int last, int clipFirst, int clipLast,
                          double s0, bool horizontal, int frameLeft, int axisY, int frameWidth, int halfHeight,
                          double hMin, double hMax, double vMax) {
    SelectPen(canvas, pen);
    double s = s0, d = 0, dp = 0;
    int x = 0, y = 0;
    bool valid = Value(horizontal, first, d, dp);
    GraphToPixel(frameLeft, frameWidth, s, valid ? d : 0, axisY, halfHeight, hMin, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int k = first; k <= last; ++k) {
        // The length is added even for elements outside the clip range, or the visible part would
        // shift. Starting from 0 with lengths 1 and 2 before the first visible element, its curve
        // begins at s = 3.
        s += UnitLength[k];
        const bool prevValid = valid;
        valid = Value(horizontal, k + 1, d, dp);
        GraphToPixel(frameLeft, frameWidth, s, valid ? d : 0, axisY, halfHeight, hMin, hMax, vMax, x, y);
        // A segment needs both ends valid, so one bad point opens a gap of two segments. The zero
        // used above for a bad point only places the pen and is never joined by a line.
        if (k < clipFirst || k > clipLast || !valid || !prevValid) canvas.MoveTo(x, y);
        else canvas.LineTo(x, y);
    }
}

// Traces slope against dispersion from position to position. No path length is needed, so callers
// pass the clip range itself as first and last.
void TDispWnd::PDispGraph(TCanvas& canvas, const TPenSpec& pen, int first, int last, bool horizontal, int centreX,
                          int centreY, int halfWidth, int halfHeight, double hMax, double vMax) {
    SelectPen(canvas, pen);
    double d = 0, dp = 0;
    int x = 0, y = 0;
    bool valid = Value(horizontal, first, d, dp);
    GraphToPixel(centreX, halfWidth, d, dp, centreY, halfHeight, 0, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int i = first; i <= last; ++i) {
        const bool prevValid = valid;
        valid = Value(horizontal, i + 1, d, dp);
        GraphToPixel(centreX, halfWidth, d, dp, centreY, halfHeight, 0, hMax, vMax, x, y);
        // Moving without drawing at a bad point, and again at the next good one, keeps the curve
        // from bridging the gap.
        if (valid && prevValid) canvas.LineTo(x, y);
        else canvas.MoveTo(x, y);
    }
}

bool TDispWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool n = NormalisedView;
    if (RealSpaceView) {
        // Dispersion in metres divided by the root of beta in metres leaves m1/2.
        const std::string unit = n ? "[m1/2]" : "[m]";
        DrawFrames(p, false, AlongS(unit, UpperHMin, UpperHMax, UpperVMax),
                   AlongS(unit, LowerHMin, LowerHMax, LowerVMax));
        const std::string l2 = n ? "normalised" : "dispersion", l3 = n ? "dispersion" : "function";
        DrawFrameTitles(p, false,
                        {"Horizontal", l2, l3,
                         n ? "Horizontal normalised dispersion" : "Horizontal dispersion function"},
                        {"Vertical", l2, l3, n ? "Vertical normalised dispersion" : "Vertical dispersion function"});
        DrawPlaneBars(p, false);
    } else {
        DrawFrames(p, true,
                   PhaseSpace(n ? "Dn x [m1/2]" : "Dx [m]", n ? "Dn'x [m1/2]" : "D'x [rad]", UpperHMax, UpperVMax),
                   PhaseSpace(n ? "Dn z [m1/2]" : "Dz [m]", n ? "Dn'z [m1/2]" : "D'z [rad]", LowerHMax, LowerVMax));
        DrawFrameTitles(p, true,
                        {n ? "Horizontal, normalised" : "Horizontal", n ? "dispersion" : "dispersion function", "",
                         n ? "Horizontal normalised dispersion" : "Horizontal dispersion function"},
                        {n ? "Vertical, normalised" : "Vertical", n ? "dispersion" : "dispersion function", "",
                         n ? "Vertical normalised dispersion" : "Vertical dispersion function"});
    }
    // Frames and titles are already down, so the curves lie over them. The callback runs for each
    // shown graph with its own pen, and its overall result becomes the result of the page.
    return ForEachShownGraph(p.Printer, [&](int, const TPenSpec& pen) {
        if (RealSpaceView) {
            if (ShowUpper)
                DrawInFrame(c, p.UpperFrame(), [&] {
                    CDispGraph(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, true, p.Left,
                               p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
                });
            if (ShowLower)
                DrawInFrame(c, p.LowerFrame(), [&] {
                    CDispGraph(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, false, p.Left,
                               p.LowerAxis, p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
                });
        } else {
            if (ShowUpper)
                DrawInFrame(c, p.Panel(true), [&] {
                    PDispGraph(c, pen, ClipFirst, ClipLast, true, p.LeftCentre, p.PanelAxis, p.HalfSide, p.HalfSide,
                               UpperHMax, UpperVMax);
                });
            if (ShowLower)
                DrawInFrame(c, p.Panel(false), [&] {
                    PDispGraph(c, pen, ClipFirst, ClipLast, false, p.RightCentre, p.PanelAxis, p.HalfSide,
                               p.HalfSide, LowerHMax, LowerVMax);
                });
        }
    });
}

void TDispWnd::PaintFooter() {
    PaintLegendFooter("Graph ", 1);
}

}  // namespace latticor
