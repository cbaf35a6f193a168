// The closed-orbit plot window and its entry to the orbit correction.
#include "graphs/PltCOrbt.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/EpsResults.h"
#include "core/ShellServices.h"
#include "errorsui/Dlg_COCO.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// Shows the closed orbit along s, horizontal in the upper frame and vertical in the lower, and
// leads to the orbit correction. Opening the window fills two scale memories, one for the orbit in
// metres and one for the normalised orbit, and ApplyScales copies the pair of the current view
// into the fields used for drawing. The touch handlers change the view flags or the memories and
// then repaint, and DrawPage draws from that state. A measured orbit is a special case throughout:
// it is shown in one plane only and as bars at the monitors.
constexpr TColor MarkGreen = 0x00FF00, MarkGrey = 0xC0C0C0, MarkRed = 0x0000FF, MarkYellow = 0x00FFFF;
}  // namespace

TCO_Wnd::TCO_Wnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    SetHelpPage("plot-orbit.html");
    OnCreate = [this](TObject*) { OnCreate_CO(); };
}

void TCO_Wnd::OnCreate_CO() {
    StoreBase = 250;
    GraphCount = OrbitGraphCount;
    GraphWindowCreate();
    SetCaption("CLOSED-ORBIT  PLOTS");
    // With a measured orbit the touches for the plane choice and the pickup display stay blank,
    // and their handlers return at once.
    const bool measured = StatusFlags[MonitorOrbitValid];
    SetTouch(TouchU(3), measured ? "" : "Horiz.");
    SetTouch(TouchL(12), measured ? "" : "Pu-Cr");
    SetTouch(TouchU(4), "COCorr.");
    ClearTouches({TouchU(11)});
    InitPickupCorrectorLists(Lists);
    MinCorrectors = 1;
    MaxCorrectors = 2;
    CorrectionMethod = 1;
    FindMonitorsAndCorrectors('H', Lists);
    double l = 0, ln = 0;
    OrbitPlotLimit(l, OrbitX, OrbitZ, 1, PlotPositions, 1, false);
    // One limit found over both planes serves both frames, so that their curves can be compared
    // directly.
    ScaleMemory[0] = ScaleMemory[1] = l;
    if (StatusFlags[TwissValid]) OrbitPlotLimit(ln, OrbitX, OrbitZ, 1, PlotPositions, 1, true);
    // Without valid Twiss data ln stays 0, and 1.0 then keeps the full scale from being zero.
    NormScaleMemory[0] = NormScaleMemory[1] = ln > 0 ? ln : 1.0;
    RealSpaceView = true;
    NormalisedView = ShowWall = ShowPickupsCorrectors = false;
    StartPosition = 1;
    if (measured) {
        MeasuredOrbitHorizontal = false;
        // A single non-zero horizontal value makes the measured orbit horizontal; a column of
        // zeros makes it vertical. Exactly one frame is shown as a result.
        for (int i = 1; i <= UnitCount; ++i)
            if (OrbitX[2 * i - 1] != 0) MeasuredOrbitHorizontal = true;
        ShowUpper = MeasuredOrbitHorizontal;
        ShowLower = !MeasuredOrbitHorizontal;
    }
    // The entry after the last element serves here as the total length.
    OpenAlongS(UnitLength[UnitCount + 1], 1, ScaleMemory[0], ScaleMemory[1]);
    KeepPointerIn(CO_Wnd);
}

// Must run after a change of NormalisedView or of either scale memory, or the axes keep their old
// full scale.
void TCO_Wnd::ApplyScales() {
    UpperVMax = NormalisedView ? NormScaleMemory[0] : ScaleMemory[0];
    LowerVMax = NormalisedView ? NormScaleMemory[1] : ScaleMemory[1];
}

void TCO_Wnd::HandleTouch3U() {
    if (StatusFlags[MonitorOrbitValid]) return;
    CyclePlanes(TouchU(3), {"Horiz.", "Vert.", "Hor+Vert"});
}

void TCO_Wnd::HandleTouch11L() {
    TGraphWindow::HandleTouch11L();
    // The base handler runs first, so that the scales are picked for the view state it leaves
    // behind.
    ApplyScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchL(11));
}

void TCO_Wnd::HandleTouch12U() {
    TGraphWindow::HandleTouch12U();
    if (ShowWall) {
        double hxn = 0, hzn = 0, hx = 0, hz = 0;
        NormalisedApertureExtent(hxn, hzn);
        // The scales only grow here, and both planes take the same value: with 0.01 remembered for
        // each and a wall at 0.03 and 0.02, both become 0.03. Hiding the wall again does not
        // reduce them.
        const double n = std::max(std::max(NormScaleMemory[0], hxn), std::max(NormScaleMemory[1], hzn));
        NormScaleMemory[0] = NormScaleMemory[1] = n;
        ApertureExtent(hx, hz);
        const double m = std::max(std::max(ScaleMemory[0], hx), std::max(ScaleMemory[1], hz));
        ScaleMemory[0] = ScaleMemory[1] = m;
        ApplyScales();
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchU(12));
}

void TCO_Wnd::HandleTouch12L() {
    if (StatusFlags[MonitorOrbitValid]) return;
    // One selected monitor or corrector in either plane is enough; the request is refused only
    // when all four counts are zero.
    const bool any = Lists.Count('H', PuRole::Monitor, true) > 0 || Lists.Count('V', PuRole::Monitor, true) > 0 ||
                     Lists.Count('H', PuRole::Corrector, true) > 0 ||
                     Lists.Count('V', PuRole::Corrector, true) > 0;
    if (!any) {
        MessageBox("Lattice has no monitors or correctors selected.", "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowPickupsCorrectors = !ShowPickupsCorrectors;
    SetTouch(TouchL(12), ShowPickupsCorrectors ? "NoPu-Cr" : "Pu-Cr");
    RepaintPlot();
}

void TCO_Wnd::HandleTouch4U() {
    if (AllGraphs) {
        MessageBox("Multiple graphs are selected:\r\nPlease select a single orbit for correction.", "INFORMATION",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Distortion in one plane is enough to go on, so both spans must be zero before the correction
    // is refused.
    if (PairArraySpan(OrbitX, 1, UnitCount, 1) == 0 && PairArraySpan(OrbitZ, 1, UnitCount, 1) == 0) {
        MessageBox("There is no orbit distortion to correct.", "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A measured orbit fixes the plane to correct, so it is entered in the lists before the dialog
    // receives them.
    if (StatusFlags[MonitorOrbitValid]) Lists.Plane = MeasuredOrbitHorizontal ? 'H' : 'V';
    int result = 0;
    ExecCor_CO_Dlg(this, result, Lists, MinCorrectors, MaxCorrectors, CorrectionMethod);
    StoreNewGraph();
    GraphSaved = false;
    RepaintPlot();
}

void TCO_Wnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TCO_Wnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!EpsChosen()) return;
    const int result = WriteEps(ShowWall, ShowDispersion);
    // Result 1 ends without a message, 2 and 3 are reported as error codes 100 and 1012, and other
    // values are shown as text.
    if (result == 1) return;
    if (result == 2 || result == 3) ShowErrorCode("ABORTING", result == 2 ? 100 : 1012);
    else MessageBox(EpsResultText(result), "ABORTING", MB_OK);
}

// Draws a line from the zero axis to the orbit value at each monitor of the plane inside the clip
// limits. Positions from start to end may run over several turns; TurnOffset brings them back to
// the element k whose family is tested.
void TCO_Wnd::DrawMonitorBars(TCanvas& canvas, const TPenSpec& pen, char code, bool normalised, int x0, int axisY,
                              int width, int halfHeight, double hMin, double hMax, double vMax, int start, int end,
                              int clipFirst, int clipLast) {
    SelectPen(canvas, pen);
    const char plane = code == 'X' ? 'H' : 'V';
    double s = hMin;
    for (int i = start; i <= end + 1; ++i) {
        const int k = i - TurnOffset(i);
        // The position is advanced before the tests below, because skipped elements still take up
        // length. Starting at element 1 with hMin = 0, lengths of 1, 2 and 0.5 m put the third
        // element at s = 3.
        if (i > start) s += UnitLength[(i - 1) - TurnOffset(i - 1)];
        if (i < clipFirst || i > clipLast || k < 1 || k > UnitCount) continue;
        if (!InPickupFamily(k, plane, PuRole::Monitor, true)) continue;
        const double v = ProfileValue(code, i, k, normalised);
        // A NaN or infinite value has no pixel position, so that monitor gets no bar.
        if (!std::isfinite(v)) continue;
        int xa = 0, ya = 0, xb = 0, yb = 0;
        GraphToPixel(x0, width, s, 0, axisY, halfHeight, hMin, hMax, vMax, xa, ya);
        GraphToPixel(x0, width, s, v, axisY, halfHeight, hMin, hMax, vMax, xb, yb);
        canvas.MoveTo(xa, ya);
        canvas.LineTo(xb, yb);
    }
}

// Draws pickups as lines from the axis upwards and correctors as lines downwards, with the
// horizontal families in the upper frame and the vertical ones in the lower. Each family gets its
// caption at its first member only.
void TCO_Wnd::DrawMarkers(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    c.Font().Assign(DataFontItalic);
    c.SetBkMode(TRANSPARENT);
    // The lines stop this far from the frame edge, which leaves room for the two caption rows.
    const int inset = GraphUnit20 + GraphUnit10 + GraphUnit4;
    const double span = UpperHMax - UpperHMin;
    if (!(span > 0)) return;
    auto xOf = [&](int pos) {
        double s = UpperHMin;
        // Only the lengths before pos are added, so a marker stands at the entry of its element.
        // With Left = 50, 10 m over 500 pixels and 2.5 m before the element, x is 175.
        for (int j = 1; j < pos; ++j) s += UnitLength[j];
        return p.Left + static_cast<int>(std::nearbyint((s - UpperHMin) * p.Width / span));
    };
    auto text = [&](const std::string& t, TColor colour, int x, int y) {
        c.Font().SetColor(colour);
        c.TextOut(x, y, t);
    };
    for (const char plane : {'H', 'V'}) {
        const int axis = plane == 'H' ? p.UpperAxis : p.LowerAxis;
        const int top = axis - p.HalfHeight, bottom = axis + p.HalfHeight;
        if (Lists.UseTypes(plane, PuRole::Monitor)) {
            const TCorrectionInts& status = Lists.Status(plane, PuRole::Monitor, true);
            const int count = Lists.Count(plane, PuRole::Monitor, true);
            int k = 0;
            for (int i = 1; i <= UnitCount && k < count; ++i) {
                if (!InPickupFamily(i, plane, PuRole::Monitor, true)) continue;
                // The counter k numbers the members of the family while i numbers the lattice
                // elements. The status list is indexed by k, so k must advance for each member
                // before the list is read; the kicks further down are indexed by i.
                ++k;
                const int x = xOf(i);
                if (k == 1) {
                    text("Pickups", MarkGreen, x, top + GraphUnit2);
                    text("(Grey=Set zero)", MarkGrey, x, top + GraphUnit2 + GraphUnit10 + GraphUnit4);
                }
                c.Pen().SetWidth(1);
                c.Pen().SetColor(status[k] == 0 ? MarkGrey : MarkGreen);
                c.MoveTo(x, axis);
                c.LineTo(x, top + inset);
            }
        }
        if (Lists.UseTypes(plane, PuRole::Corrector)) {
            const int count = Lists.Count(plane, PuRole::Corrector, true);
            int k = 0;
            for (int i = 1; i <= UnitCount && k < count; ++i) {
                if (!InPickupFamily(i, plane, PuRole::Corrector, true)) continue;
                ++k;
                const int x = xOf(i);
                if (k == 1) {
                    text("Correctors", MarkRed, x, bottom - 2 * (GraphUnit10 + GraphUnit4) - GraphUnit2);
                    text("(Active=yellow)", MarkYellow, x, bottom - GraphUnit10 - GraphUnit4 - GraphUnit2);
                }
                // Kicks lie in pairs per element, horizontal first. A non-zero kick makes the
                // corrector active, hence yellow.
                const double kick = plane == 'H' ? KickMemory[2 * i - 1] : KickMemory[2 * i];
                c.Pen().Assign(kick != 0 ? YellowPen : RedPen);
                c.MoveTo(x, axis);
                c.LineTo(x, bottom - inset);
            }
        }
    }
}

// Builds the page from back to front: axes and titles, lattice bars, wall, curves, then markers.
// The returned value is that of the loop over the shown graphs.
bool TCO_Wnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool n = NormalisedView, printer = p.Printer;
    const std::string unit = n ? "[m1/2]" : "[m]";
    DrawRealSpaceFrame(p, unit, unit, 1);
    DrawFrameTitles(p, false,
                    {"Horizontal", n ? "normalised" : "closed", n ? "closed orbit" : "orbit",
                     n ? "Horizontal normalised closed orbit" : "Horizontal closed orbit"},
                    {"Vertical", n ? "normalised" : "closed", n ? "closed orbit" : "orbit",
                     n ? "Vertical normalised closed orbit" : "Vertical closed orbit"});
    DrawPlaneBars(p, false);
    // The wall and the note belong to the screen only and are left out on the printer.
    if (!printer) {
        if (ShowWall)
            DrawWallCurves(c, ScreenPenWall, RangeFirst, RangeLast, UpperHMin, n, p.Left, p.UpperAxis, p.Width,
                           p.HalfHeight, UpperHMin, UpperHMax, UpperVMax, p.Left, p.LowerAxis, p.Width, p.HalfHeight,
                           LowerHMin, LowerHMax, LowerVMax);
        DrawLinearOpticsNote(c);
    }
    // Curve and bars are decided separately, so a page can carry one, both or neither, depending
    // on the status flags.
    const bool curve = StatusFlags[ClosedOrbitValid] || StatusFlags[OffAxisOrbitValid] ||
                       StatusFlags[DistortedOrbitValid];
    const bool measured = StatusFlags[MonitorOrbitValid];
    const bool ok = ForEachShownGraph(printer, [&](int, const TPenSpec& pen) {
        for (const char code : {'X', 'Z'}) {
            // A hidden plane is skipped before its frame and scales are used.
            if (code == 'X' ? !ShowUpper : !ShowLower) continue;
            const int axis = code == 'X' ? p.UpperAxis : p.LowerAxis;
            const double hMin = code == 'X' ? UpperHMin : LowerHMin, hMax = code == 'X' ? UpperHMax : LowerHMax;
            const double vMax = code == 'X' ? UpperVMax : LowerVMax;
            DrawInFrame(c, code == 'X' ? p.UpperFrame() : p.LowerFrame(), [&] {
                if (curve)
                    DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, hMin, code, n, p.Left, axis,
                                     p.Width, p.HalfHeight, hMin, hMax, vMax);
                if (measured) {
                    // The bars use a copy of the pen at three times its width, which sets them off
                    // from the curve. The graph's own pen is selected again afterwards for
                    // whatever is drawn next.
                    TPenSpec wide = pen;
                    wide.Width = 3 * pen.Width;
                    DrawMonitorBars(c, wide, code, n, p.Left, axis, p.Width, p.HalfHeight, hMin, hMax, vMax,
                                    RangeFirst, RangeLast, ClipFirst, ClipLast);
                    SelectPen(c, pen);
                }
            });
        }
    });
    // Markers come last so that they lie over the curves, and they are dropped when the loop over
    // the graphs reports failure.
    if (ok && !printer && ShowPickupsCorrectors) DrawMarkers(p);
    return ok;
}

}  // namespace latticor
