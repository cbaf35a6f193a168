// The transverse trajectory plot window.
#include "graphs/PltTrck1.h"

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

TTrackTranWnd::TTrackTranWnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    SetHelpPage("plot-trajectory.html");
    OnCreate = [this](TObject*) { OnCreate_Track(); };
}

// Takes the scales from the trajectory now in OrbitX and OrbitZ. The scale memories hold upper
// position, upper slope, lower position and lower slope at 0 to 3, the order ApplyScales reads
// them in.
void TTrackTranWnd::OnCreate_Track() {
    StoreBase = 200;
    GraphCount = TrackGraphCount;
    GraphWindowCreate();
    SetCaption("TRANSVERSE  TRAJECTORY  PLOTS");
    // Normalising needs the beta functions. Without valid Twiss results touch 11L stays blank,
    // HandleTouch11L does nothing and NormScaleMemory is not filled here.
    const bool twiss = StatusFlags[TwissValid];
    SetTouch(TouchU(3), "Horiz.");
    if (!twiss) SetTouch(TouchL(11), "");
    const int n = PlotPositions;
    double l1 = 0, l2 = 0;
    OrbitPlotLimit(l1, OrbitX, OrbitZ, 1, n, 1, false);
    OrbitPlotLimit(l2, OrbitX, OrbitZ, 1, n, 2, false);
    // Both planes enter each limit, so the horizontal and vertical frames open with equal scales
    // and can be compared by eye.
    ScaleMemory[0] = ScaleMemory[2] = l1;
    ScaleMemory[1] = ScaleMemory[3] = l2;
    if (twiss) {
        double n1 = 0, n2 = 0;
        OrbitPlotLimit(n1, OrbitX, OrbitZ, 1, n, 1, true);
        OrbitPlotLimit(n2, OrbitX, OrbitZ, 1, n, 2, true);
        // Normalised position and slope have the same unit, m1/2, so one scale serves both axes
        // and a circle is drawn as a circle. Limits of 0.004 and 0.003 give 0.004 four times.
        const double m = std::max(n1, n2);
        NormScaleMemory = {m, m, m, m};
    }
    PhaseSpaceGrid = {10, 10};
    OpenAlongS(StoredTurns * UnitLength[UnitCount + 1], TrajectoryStart(), ScaleMemory[0], ScaleMemory[2]);
    KeepPointerIn(TrackTranWnd);
}

// In real space the horizontal axis is the path length and the vertical one the position. In phase
// space the position moves to the horizontal axis and the slope takes the vertical one. HMin is
// left alone there, since the phase-space drawing uses just the maxima.
void TTrackTranWnd::ApplyScales() {
    const bool n = NormalisedView;
    const auto m = [&](int k) { return n ? NormScaleMemory[k] : ScaleMemory[k]; };
    if (RealSpaceView) {
        UpperHMin = LowerHMin = RealSpaceHRange[0];
        UpperHMax = LowerHMax = RealSpaceHRange[1];
        UpperVMax = m(0);
        LowerVMax = m(2);
    } else {
        UpperHMax = m(0);
        LowerHMax = m(2);
        UpperVMax = m(1);
        LowerVMax = m(3);
    }
}

void TTrackTranWnd::StartAtTrajectory() {
    // A stored graph keeps the clip range of its opening; its trajectory is joined only from its own start on,
    // in every view and on paper, so the clip range only grows.
    StartPosition = TrajectoryStart();
    // With a start position of 40, a ClipFirst of 1 becomes 40 while a ClipFirst of 60 stays.
    // Calling this again for the same graph changes nothing.
    ClipFirst = std::max(ClipFirst, StartPosition);
}

void TTrackTranWnd::HandleTouch3U() { CyclePlanes(TouchU(3), {"Horiz.", "Vert.", "Hor+Vert"}); }

// Does nothing in phase space, where HandleTouch11U blanks this touch.
void TTrackTranWnd::HandleTouch3L() {
    if (RealSpaceView) TGraphWindow::HandleTouch3L();
}

// The base handler runs first, and the branch then goes by the RealSpaceView it leaves behind.
// Captions, scale layout, grid intervals and display code change together, so that the drawing and
// the EPS output agree on the view.
void TTrackTranWnd::HandleTouch11U() {
    TGraphWindow::HandleTouch11U();
    if (RealSpaceView) {
        SetTouch(TouchL(3), "Show");
        SetTouch(TouchU(12), ShowWall ? "NoWall" : "Wall");
        ScaleLayout = 2;
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        SetDisplayCode("GH");
    } else {
        SetTouch(TouchL(3), "");
        SetTouch(TouchU(12), "");
        ScaleLayout = 1;
        HorzGridIntervals = PhaseSpaceGrid[0];
        VertGridIntervals = PhaseSpaceGrid[1];
        SetDisplayCode("GI");
    }
    // The axis limits still belong to the view just left, so they must be replaced before the
    // repaint.
    ApplyScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchU(11));
}

void TTrackTranWnd::HandleTouch11L() {
    if (!StatusFlags[TwissValid]) return;
    TGraphWindow::HandleTouch11L();
    ApplyScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchL(11));
}

// Showing the wall widens the position scales until the aperture fits. They can grow here but not
// shrink, so hiding the wall again leaves the wider scale in place. In phase space the touch is
// blank and ignored.
void TTrackTranWnd::HandleTouch12U() {
    if (!RealSpaceView) return;
    TGraphWindow::HandleTouch12U();
    if (ShowWall) {
        // The normalised aperture depends on the beta functions, so its scales are touched just
        // when Twiss results are valid.
        if (StatusFlags[TwissValid]) {
            double hxn = 0, hzn = 0;
            NormalisedApertureExtent(hxn, hzn);
            const double m = std::max(std::max(NormScaleMemory[0], hxn), std::max(NormScaleMemory[2], hzn));
            NormScaleMemory[0] = NormScaleMemory[2] = m;
        }
        double hx = 0, hz = 0;
        ApertureExtent(hx, hz);
        // The larger value goes to both planes to keep their scales equal: a scale of 0.02 with
        // half apertures 0.05 and 0.03 gives 0.05 for both. This is done in the normalised view
        // too, so the plain view is ready when the user returns to it.
        const double m = std::max(std::max(ScaleMemory[0], hx), std::max(ScaleMemory[2], hz));
        ScaleMemory[0] = ScaleMemory[2] = m;
        // The slope scales follow the widened position scales, which keeps the normalised phase
        // space at equal scales on both axes.
        if (NormalisedView) {
            NormScaleMemory[1] = NormScaleMemory[0];
            NormScaleMemory[3] = NormScaleMemory[2];
        }
        ApplyScales();
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchU(12));
}

void TTrackTranWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTrackTranWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!EpsChosen()) return;
    // DrawPage does the same before it draws each graph, so the EPS file and the screen start the
    // curve at the same position.
    StartAtTrajectory();
    ReportEps(WriteEps(ShowWall, ShowDispersion));
}

// Draws either the two frames along s or the two phase-space panels. Frames, titles and bars come
// once; the curves are repeated for each graph shown, and the result of that loop is returned.
bool TTrackTranWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool n = NormalisedView, printer = p.Printer;
    if (RealSpaceView) {
        const std::string unit = n ? "[m1/2]" : "[m]";
        DrawRealSpaceFrame(p, unit, unit, 1);
        DrawFrameTitles(p, false,
                        {"Horizontal", n ? "normalised" : "beam", "track",
                         n ? "Horizontal normalised trajectory" : "Horizontal trajectory"},
                        {"Vertical", n ? "normalised" : "beam", "track",
                         n ? "Vertical normalised trajectory" : "Vertical trajectory"});
        DrawPlaneBars(p, true);
        // On paper neither the wall nor the linear-optics note is drawn by this method.
        if (ShowWall && !printer)
            DrawWallCurves(c, ScreenPenWall, RangeFirst, RangeLast, UpperHMin, n, p.Left, p.UpperAxis, p.Width,
                           p.HalfHeight, UpperHMin, UpperHMax, UpperVMax, p.Left, p.LowerAxis, p.Width, p.HalfHeight,
                           LowerHMin, LowerHMax, LowerVMax);
        if (LinearTrajectory && !printer) DrawLinearOpticsNote(c);
        return ForEachShownGraph(printer, [&](int, const TPenSpec& pen) {
            // Inside the loop because the start position belongs to the graph just read, not to
            // the window.
            StartAtTrajectory();
            if (ShowUpper)
                DrawInFrame(c, p.UpperFrame(), [&] {
                    DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, 'X', n, p.Left,
                                     p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
                });
            if (ShowLower)
                DrawInFrame(c, p.LowerFrame(), [&] {
                    DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, 'Z', n, p.Left,
                                     p.LowerAxis, p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
                });
        });
    }
    // The printed titles leave out the blank before the unit; otherwise they match those on the
    // screen.
    const std::string xp = printer ? (n ? "Xn'[m1/2]" : "x'[rad]") : (n ? "Xn' [m1/2]" : "x' [rad]");
    const std::string zp = printer ? (n ? "Zn'[m1/2]" : "z'[rad]") : (n ? "Zn' [m1/2]" : "z' [rad]");
    DrawFrames(p, true, PhaseSpace(n ? "Xn [m1/2]" : "x [m]", xp, UpperHMax, UpperVMax),
               PhaseSpace(n ? "Zn [m1/2]" : "z [m]", zp, LowerHMax, LowerVMax));
    DrawFrameTitles(p, true,
                    {n ? "Horizontal, normalised" : "Horizontal phase-space", n ? "phase-space" : "trajectory",
                     n ? "trajectory" : "",
                     n ? "Horizontal normalised phase-space trajectory" : "Horizontal phase-space trajectory"},
                    {n ? "Vertical, normalised" : "Vertical phase-space", n ? "phase-space" : "trajectory",
                     n ? "trajectory" : "",
                     n ? "Vertical normalised phase-space trajectory" : "Vertical phase-space trajectory"});
    return ForEachShownGraph(printer, [&](int, const TPenSpec& pen) {
        // Needed here as well as in real space: the phase-space curve is joined over ClipFirst to
        // ClipLast, so this decides its first point.
        StartAtTrajectory();
        if (ShowUpper)
            DrawInFrame(c, p.Panel(true), [&] {
                DrawPhaseSpaceCurve(c, pen, ClipFirst, ClipLast, 'X', n, p.LeftCentre, p.PanelAxis, p.HalfSide,
                                    p.HalfSide, UpperHMax, UpperVMax);
            });
        if (ShowLower)
            DrawInFrame(c, p.Panel(false), [&] {
                DrawPhaseSpaceCurve(c, pen, ClipFirst, ClipLast, 'Z', n, p.RightCentre, p.PanelAxis, p.HalfSide,
                                    p.HalfSide, LowerHMax, LowerVMax);
            });
    });
}

}  // namespace latticor
