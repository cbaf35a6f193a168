// The tune diagram window: creation and default limits, touches, resonance lines, both views on screen and on
// paper.
#include "graphs/Plt_Tune.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "graphs/DlgTScal.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "optics/ResonanceLines.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {

constexpr double Pi = std::numbers::pi;
// The colour value keeps red in its low byte, so 0x00FFFF is full red plus full green, which is
// yellow.
constexpr TColor PointYellow = 0x00FFFF;

// Truncates toward zero, so Int(2.6) is 2 and Int(-0.5) is 0. SetDefaultLimits counts whole
// half-integer bands and cuts values to hundredths with it.
double Int(double x) { return std::trunc(x); }
std::string Limit(double v) { return FixedText(v, 9, 4); }
std::string Num(double v) { return FixedText(v, 8, 4); }

// The screen pen and width of an order's lines; difference lines are order 2 with difference set.
TPenSpec& ScreenOrderPen(int n, bool difference, int& width) {
    // The width comes back separately because the returned pen is a shared object whose own Width
    // may still belong to another order. Order 3 and the order 2 sum lines both use ScreenPenLine3
    // and differ just in width, 1 against 2, so a caller must apply the width before it draws.
    width = n <= 2 ? 2 : 1;
    switch (n) {
        case 7: return ScreenPenLine4;
        case 6: return ScreenPenLine7;
        case 5: return ScreenPenLine5;
        case 4: return ScreenPenLine2;
        case 3: return ScreenPenLine3;
        case 2: return difference ? ScreenPenLine8 : ScreenPenLine3;
        case 1: return ScreenPenLine6;
        // Orders 8 and 9 have no pen of their own and share the general one. Setting the width
        // again also covers n below 1, for which the first line chose 2.
        default: width = 1; return ScreenPenGeneral;
    }
}

TPenSpec& PrinterOrderPen(int n, bool difference, int& width) {
    // Low orders get the heavier lines: 6, then 4, then 2 for the rest. In monochrome output one
    // black pen serves all orders, so this width and the dashes of the difference lines are what
    // still tell them apart.
    width = n == 1 ? 6 : n == 2 ? 4 : 2;
    if (MonochromeOutput) return PrinterBlackPen;
    switch (n) {
        case 7: return PrinterPenLine8;
        case 6: return PrinterPenLine6;
        case 5: return PrinterPenLine7;
        case 4: return PrinterPenLine1;
        case 3: return PrinterPenLine4;
        case 2: return difference ? PrinterPenLine3 : PrinterPenLine4;
        case 1: return PrinterPenLine2;
        default: return PrinterPenGeneral;
    }
}

// A phase advance [rad] as shown: the tune mu / (2 pi) in the resonance view, else the phase itself.
double Shown(double mu, bool tunes) { return tunes ? 0.5 * mu / Pi : mu; }

// The x-sorted list of points (stable, so equal x keep their record order).
void SortByX(std::vector<TPoint>& points) {
    std::stable_sort(points.begin(), points.end(), [](const TPoint& a, const TPoint& b) { return a.X < b.X; });
}

}  // namespace

// What one drawing of the window adds to its page: the tune diagram square, the points and the pens.
struct TTuneWindow::TTuneStyle {
    // These three numbers fix the chart square for both media. The drawing code derives the side
    // as 2 * SquareHalf and the bottom-left corner as (SquareX - SquareHalf, SquareY +
    // SquareHalf).
    int SquareX = 0, SquareY = 0, SquareHalf = 0;  // tune diagram square: centre and half side
    // BigPoint marks the orbit without momentum deviation, PointSize the other points.
    int PointSize = 4, BigPoint = 5;
    TColor PointColour = PointYellow, PanelPointColour = 0;
    // Borrowed pointers to shared pens and a brush; the style does not own them. The tune diagram
    // view dereferences the grid, join and footprint entries directly, so a function that builds a
    // style has to fill them in.
    const TPenSpec* GridPen = nullptr;
    const TPenSpec* AxisPen = nullptr;
    const TPenSpec* JoinPen = nullptr;
    const TPenSpec* FootprintPen = nullptr;
    const TBrush* FootprintBrush = nullptr;
};

// The handlers capture this and run later, when the window is created and closed. OnClose_Tune
// calls OnClose_Graph itself, so the common closing work still takes place.
TTuneWindow::TTuneWindow(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-tune.html");
    OnCreate = [this](TObject*) { OnCreate_Tune(); };
    OnClose = [this](TObject*, TCloseAction& action) { OnClose_Tune(action); };
}

// The answer is worked out from the shared window state at each call and is not stored. It decides
// the unit of the stored limits, the scaling in Shown and the captions, so it has to stay the same
// from SetDefaultLimits on while the window is open; otherwise points in one unit would meet
// limits in the other.
bool TTuneWindow::ResonanceKind() {
    const std::string_view w = WorkingWindow.view();
    return w == "main" || (w == "ring" && ClosedRing);
}

void TTuneWindow::OnCreate_Tune() {
    GraphCount = -1;
    GraphWindowCreate();
    ClearTouches({TouchU(2), TouchL(2), TouchL(3), TouchU(8), TouchL(8), TouchU(11), TouchL(11), TouchU(12),
                  TouchL(12)});
    // The touch names the view that a press leads to, not the one on show. HandleTouch6U swaps the
    // two names.
    SetTouch(TouchU(6), "Q-dp/p");
    const bool resonances = ResonanceKind();
    SetTouch(TouchU(7), resonances ? "Reson +" : "");
    SetTouch(TouchL(7), resonances ? "Reson -" : "");
    // The widths are kept here because the scaling dialog can change them through SetLineWidths;
    // OnClose_Tune puts them back.
    SavedGraphLineWidth = GraphLineWidth;
    SavedAxisLineWidth = AxisLineWidth;
    SavedGridLineWidth = GridLineWidth;
    SetCaption(resonances ? "TUNE DIAGRAM" : "BETATRON PHASE DIAGRAM");
    // One pair of grid intervals is kept for each view: RealSpaceGrid for the tune diagram and
    // PhaseSpaceGrid for the dp/p view. HandleTouch6U copies the matching pair into the working
    // intervals.
    RealSpaceGrid = {1, 1};
    PhaseSpaceGrid = {10, 10};
    ShowTunePlane = true;
    MaxResonanceOrder = 6;
    HorzGridIntervals = RealSpaceGrid[0];
    VertGridIntervals = RealSpaceGrid[1];
    SetDefaultLimits();
    LayoutGraphWindow();
    KeepPointerIn(TuneWindow);
}

void TTuneWindow::SetDefaultLimits() {
    const std::string_view w = WorkingWindow.view();
    // The main window gets a fixed chart from 1 to 2 in both tunes. Returning here means that no
    // orbit record or phase array is read, which matches the drawing code, where this window shows
    // no points.
    if (w == "main") {
        QxMin = QzMin = 1.0;
        QxMax = QzMax = 2.0;
        UpperHMax = LowerHMax = 0.02;
        UpperHMin = LowerHMin = 0;
        UpperVMax = LowerVMax = 2.15;
        UpperVMin = LowerVMin = 2.1;
        return;
    }
    const int N = UnitCount;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    // Records are counted from 1. The first one seeds the extremes below and is the orbit compared
    // with the central phases when space charge is on.
    const TOrbitRecord& r1 = OffAxisOrbits[1];
    const double D1 = r1.DpP, X1 = r1.PhaseX, Z1 = r1.PhaseZ;
    const bool tunes = ResonanceKind();
    // The chart spans the half-integer band of the tune (or the pi band of the phase) and its neighbour.
    auto band = [&](double mu, double& lo, double& hi) {
        // k counts the whole multiples of pi in the phase. A tune of 1.3 is mu = 2.6 pi, so k = 2
        // and the chart runs from 0.5 to 1.5; shown as a phase it runs from pi to 3 pi.
        const double k = Int(mu / Pi);
        const double unit = tunes ? 0.5 : Pi;
        if (k >= 1) {
            lo = (k - 1) * unit;
            hi = (k + 1) * unit;
        } else {
            // Below one multiple of pi there is no lower neighbour, so the chart starts at zero
            // and a negative lower limit is avoided.
            lo = 0;
            hi = tunes ? 1 : Pi;
        }
    };
    band(MuX[N + 1], QxMin, QxMax);
    band(MuZ[N + 1], QzMin, QzMax);
    if (spaceCharge) {
        // With space charge the upper ends follow the first orbit record instead of the central
        // phase: X1 = 2.6 pi gives 2 * 0.5 + 0.5 = 1.5. The lower ends stay those that band found.
        QxMax = tunes ? Int(X1 / Pi) * 0.5 + 0.5 : Int(X1 / Pi) * Pi + Pi;
        QzMax = tunes ? Int(Z1 / Pi) * 0.5 + 0.5 : Int(Z1 / Pi) * Pi + Pi;
    }
    double dMin = D1, dMax = D1, xMin = X1, xMax = X1, zMin = Z1, zMax = Z1;
    auto widen = [](double v, double& lo, double& hi) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    // With space charge the dp/p view joins one orbit record to the central phase at the end of
    // the structure, so that phase widens the range and the other records are left out. Otherwise
    // the loop starts at 2 because record 1 is already the seed.
    if (spaceCharge) {
        widen(MuX[N + 1], xMin, xMax);
        widen(MuZ[N + 1], zMin, zMax);
    } else {
        for (int i = 2; i <= OffAxisCount; ++i) {
            widen(OffAxisOrbits[i].DpP, dMin, dMax);
            widen(OffAxisOrbits[i].PhaseX, xMin, xMax);
            widen(OffAxisOrbits[i].PhaseZ, zMin, zMax);
        }
    }
    // The dp/p axis is symmetric about zero, so the larger magnitude of the two extremes sets its
    // scale. When that is zero, 0.02 is used instead, since DrawMomentumView leaves a panel empty
    // if its scale is zero.
    const double m = std::max(std::fabs(dMin), std::fabs(dMax));
    UpperHMax = m == 0 ? 0.02 : NiceAxisStep(m);
    LowerHMax = UpperHMax;
    UpperHMin = LowerHMin = 0;
    // The extremes were gathered as phases in radians and are turned into tunes here, before
    // rounding, so that the vertical limits have the unit that Shown gives the points.
    if (tunes)
        for (double* v : {&xMin, &xMax, &zMin, &zMax}) *v *= 0.5 / Pi;
    auto round = [](double mx, double mn, double& top, double& bottom) {
        // A single value has no spread to scale by, so it is placed in the middle of a band 0.01
        // high. Without this the top and bottom would coincide and the panel would stay without
        // points.
        if (mx == mn) {
            top = mx + 0.005;
            bottom = mn - 0.005;
            return;
        }
        // The centre is the mean cut to hundredths: extremes 1.314 and 1.309 have the mean 1.3115
        // and give 1.31. The half height is cut the same way and raised to at least 0.01, because
        // a small spread could otherwise become zero.
        const double c = Int(100 * (mx + mn) / 2) * 0.01;
        double h = Int(100 * NiceAxisStep(mx - mn)) * 0.01;
        if (h < 0.01) h = 0.01;
        top = c + h;
        bottom = c - h;
    };
    round(xMax, xMin, UpperVMax, UpperVMin);
    round(zMax, zMin, LowerVMax, LowerVMin);
}

void TTuneWindow::OnClose_Tune(TCloseAction& action) {
    OnClose_Graph(action);
    GraphLineWidth = SavedGraphLineWidth;
    AxisLineWidth = SavedAxisLineWidth;
    GridLineWidth = SavedGridLineWidth;
    // The pens are shared with the rest of the program. DrawResonanceLines writes an order's width
    // into several of them, so restoring the three general widths alone would leave those pens
    // altered.
    for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                        &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
        p->Width = SavedGraphLineWidth;
    ScreenPenAxis.Width = SavedAxisLineWidth;
    ScreenPenGrid.Width = SavedGridLineWidth;
}

void TTuneWindow::HandleTouch1U() {
    const bool tunes = ResonanceKind();
    // The mode tells the dialog which quantities it edits: 1 tune diagram, 2 tunes against dp/p, 3
    // phase diagram, 4 phases against dp/p.
    const int mode = (tunes ? 1 : 3) + (ShowTunePlane ? 0 : 1);
    // The dialog works on local copies, and the members change only when it returns 1. After a
    // cancel the plot is repainted with its old limits.
    double a = ShowTunePlane ? QxMax : UpperVMax, b = ShowTunePlane ? QxMin : UpperVMin;
    double c = ShowTunePlane ? QzMax : LowerVMax, d = ShowTunePlane ? QzMin : LowerVMin;
    double dpp = UpperHMax;
    int line = GraphLineWidth, axis = AxisLineWidth, grid = GridLineWidth;
    int h = HorzGridIntervals, v = VertGridIntervals;
    if (ExecTuneScaleDlg(this, mode, a, b, c, d, dpp, line, axis, grid, h, v) == 1) {
        if (ShowTunePlane) {
            QxMax = a;
            QxMin = b;
            QzMax = c;
            QzMin = d;
        } else {
            // One dp/p value serves both panels, with zero at the centre of each. In the tune
            // diagram branch the value is left unused.
            UpperHMax = LowerHMax = dpp;
            UpperHMin = LowerHMin = 0;
            UpperVMax = a;
            UpperVMin = b;
            LowerVMax = c;
            LowerVMin = d;
        }
        SetLineWidths(line, axis, grid);
        // The new intervals go into the working pair alone. HandleTouch6U loads the pair stored
        // for the view it opens, so these values last until the next change of view.
        HorzGridIntervals = h;
        VertGridIntervals = v;
    }
    RepaintPlot();
}

// Redraws the four touches whose text HandleTouch6U changes with the view.
void TTuneWindow::RefreshViewTouches() {
    for (int t : {TouchU(3), TouchU(6), TouchU(7), TouchL(7)}) RefreshTouch(t);
}

void TTuneWindow::HandleTouch6U() {
    const bool resonances = ResonanceKind();
    if (ShowTunePlane) {
        ShowTunePlane = false;
        SetTouch(TouchU(6), "Qh-Qv");
        SetTouch(TouchU(7), "");
        SetTouch(TouchL(7), "");
        // The text names the choice that comes next in the cycle: with both panels shown it offers
        // the horizontal one, with the horizontal one alone it offers the vertical, and otherwise
        // both. It is derived from the present state because the tune diagram leaves this touch
        // blank.
        SetTouch(TouchU(3), ShowUpper && ShowLower ? "Horiz." : ShowUpper ? "Vert." : "Hor+Vert");
        HorzGridIntervals = PhaseSpaceGrid[0];
        VertGridIntervals = PhaseSpaceGrid[1];
        // HandleTouch14L reads this code to decide which set of limits goes to the EPS writer, so
        // it has to change together with ShowTunePlane.
        SetDisplayCode("QP");
    } else {
        ShowTunePlane = true;
        SetTouch(TouchU(3), "");
        SetTouch(TouchU(6), "Q-dp/p");
        SetTouch(TouchU(7), resonances ? "Reson +" : "");
        SetTouch(TouchL(7), resonances ? "Reson -" : "");
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        SetDisplayCode("GQ");
    }
    RepaintPlot();
    RefreshViewTouches();
}

void TTuneWindow::HandleTouch3U() {
    // The tune diagram uses both planes as the axes of one chart, so there is nothing to choose
    // between there.
    if (!ShowTunePlane) CyclePlanes(TouchU(3), {"Horiz.", "Vert.", "Hor+Vert"});
}

void TTuneWindow::HandleTouch7U() {
    if (!ShowTunePlane || !ResonanceKind()) return;
    // The highest order stops at 9, the same bound DrawResonanceLines applies. At the other end
    // HandleTouch7L goes down to 0, which leaves the chart without resonance lines.
    if (MaxResonanceOrder < 9) ++MaxResonanceOrder;
    RepaintPlot();
}

void TTuneWindow::HandleTouch7L() {
    if (!ShowTunePlane || !ResonanceKind()) return;
    if (MaxResonanceOrder > 0) --MaxResonanceOrder;
    RepaintPlot();
}

void TTuneWindow::HandleTouch14U() {
    // The common handler has to run first, because OutputConfirmed is tested straight after it.
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTuneWindow::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    // The starting value stands when no writer is installed, so the user then gets the message for
    // result 3. A result of 1 ends silently, and other results are reported.
    int result = 3;
    const bool momentum = DisplayCode.view() == "QP";
    // The tune diagram hands its chart limits in the places of the vertical limits and its highest order as
    // the graph number; the dp/p view its tune axes and the dp/p range.
    if (const TGraphEpsWriter& write = GraphEpsWriter()) {
        // The two calls fill the four limit places in different orders. The dp/p view gives both
        // maxima and then both minima, while the tune diagram gives maximum and minimum of the
        // horizontal axis and then those of the vertical axis.
        if (momentum)
            write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, UpperVMin, LowerVMin, UpperHMax, LowerHMax,
                  UpperHMin, LowerHMin, CurrentGraph, PlotPositions, AllGraphs, ShowWall, Settings.EpsPath,
                  NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
        else
            write(result, RangeFirst, RangeLast, QxMax, QxMin, QzMax, QzMin, UpperHMax, LowerHMax, UpperHMin,
                  LowerHMin, MaxResonanceOrder, PlotPositions, AllGraphs, ShowWall, Settings.EpsPath,
                  NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    }
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

TPoint TTuneWindow::ChartPixel(double qx, double qz, int L, int y0, int x0) const {
    // Pixel rows grow downward, hence the subtraction from y0. With limits 1 to 2 on both axes, L
    // = 400 and the corner at (100, 500), the tunes (1.25, 1.5) land on (200, 300). Both ranges
    // must differ from zero, and values beyond the limits give pixels outside the square.
    return {x0 + RoundInt((qx - QxMin) * L / (QxMax - QxMin)), y0 - RoundInt((qz - QzMin) * L / (QzMax - QzMin))};
}

void TTuneWindow::DrawSumResonances(TCanvas& canvas, const TPenSpec& pen, int n, int L, int y0, int x0) {
    SelectPen(canvas, pen);
    std::vector<TResonanceSegment> lines;
    // The segments come back in tune units, within the limits passed here, and are turned into
    // pixels one end at a time.
    SumResonanceSegments(lines, {QxMin, QxMax, QzMin, QzMax}, n);
    for (const TResonanceSegment& s : lines) {
        const TPoint p1 = ChartPixel(s.X1, s.Z1, L, y0, x0), p2 = ChartPixel(s.X2, s.Z2, L, y0, x0);
        canvas.MoveTo(p1.X, p1.Y);
        canvas.LineTo(p2.X, p2.Y);
    }
}

void TTuneWindow::DrawDifferenceResonances(TCanvas& canvas, const TPenSpec& pen, int dash, int gap, int L, int y0,
                                           int x0) {
    SelectPen(canvas, pen);
    std::vector<TResonanceSegment> lines;
    DifferenceResonanceSegments(lines, {QxMin, QxMax, QzMin, QzMax});
    for (const TResonanceSegment& s : lines) {
        const TPoint p1 = ChartPixel(s.X1, s.Z1, L, y0, x0), p2 = ChartPixel(s.X2, s.Z2, L, y0, x0);
        DrawDashedLine(canvas, p1.X, p1.Y, p2.X, p2.Y, dash, gap);
    }
}

void TTuneWindow::DrawResonanceLines(const TPlotPage& p, const TTuneStyle& t) {
    const TTuneChart chart{QxMin, QxMax, QzMin, QzMax};
    // ChartPixel divides by the width of each range, so nothing is drawn for an invalid chart.
    if (!chart.Valid()) return;
    TCanvas& c = *p.Canvas;
    const int L = 2 * t.SquareHalf, x0 = t.SquareX - t.SquareHalf, y0 = t.SquareY + t.SquareHalf;
    // Counting down paints the high orders first, so the lines of low order end up on top where
    // they cross.
    for (int n = std::min(MaxResonanceOrder, 9); n >= 1; --n) {
        int width = 1;
        if (n == 2) {
            TPenSpec& dpen = p.OnScreen() ? ScreenOrderPen(2, true, width) : PrinterOrderPen(2, true, width);
            // The pen is a reference to the shared object, so this changes it for later users too.
            // It must happen before the pen is selected for drawing; otherwise the lines would
            // take the width left by the order drawn before.
            dpen.Width = width;
            const int dash = p.OnScreen() ? GraphUnit10 : 3 * PrntLen1;
            const int gap = p.OnScreen() ? GraphUnit4 + GraphUnit2 : 2 * PrntLen1;
            DrawDifferenceResonances(c, dpen, dash, gap, L, y0, x0);
        }
        TPenSpec& pen = p.OnScreen() ? ScreenOrderPen(n, false, width) : PrinterOrderPen(n, false, width);
        pen.Width = width;
        DrawSumResonances(c, pen, n, L, y0, x0);
    }
}

void TTuneWindow::DrawOrderLegend(TCanvas& canvas, const TFont& font, int highestOrder, int xOffset, int y,
                                  TColor colour) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    canvas.Brush().SetStyle(bsClear);
    canvas.SetBkMode(TRANSPARENT);
    // A sample is two nested hollow rectangles in the order's pen, the inner one set in by
    // GraphUnit2 on all sides.
    auto sample = [&](int x1, int x2) {
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(x1, y, x2, y + GraphUnit20);
        canvas.Rectangle(x1 + GraphUnit2, y + GraphUnit2, x2 - GraphUnit2, y + GraphUnit20 - GraphUnit2);
    };
    auto label = [&](const std::string& text, int left) {
        DrawLabel(canvas, text, {left, y, left + GraphUnit60 + GraphUnit10, y + GraphUnit20}, DT_LEFT, clNone);
    };
    for (int m = 1; m <= highestOrder; ++m) {
        int width = 1;
        const TPenSpec& pen = ScreenOrderPen(m, false, width);
        SelectPen(canvas, pen);
        // The order's width is set on the canvas after the pen is selected, which leaves the
        // shared pen itself unchanged.
        canvas.Pen().SetWidth(width);
        // Entries follow one another at 8 percent of the graph width. With a width of 1000 and no
        // offset, the sample of order 3 spans 190 to 200.
        const int x1 = xOffset + RoundInt(((m - 1) * 0.08 + 0.03) * GraphWidth);
        const int x2 = xOffset + RoundInt(((m - 1) * 0.08 + 0.04) * GraphWidth);
        sample(x1, x2);
        label("Order" + StrInt(m, 2), x2 + GraphUnit2);
        if (m == 2) {
            // The difference lines exist for order 2 alone, so their sample appears as soon as
            // that order is listed. It starts at 75 percent of the width, to the right of the
            // sample of order 9, which ends at 68 percent.
            SelectPen(canvas, ScreenPenLine8);
            canvas.Pen().SetWidth(2);
            const int d1 = xOffset + RoundInt(0.75 * GraphWidth), d2 = xOffset + RoundInt(0.76 * GraphWidth);
            sample(d1, d2);
            label("2nd Dif.", d2 + GraphUnit4);
        }
    }
}

void TTuneWindow::DrawTuneDiagramView(const TPlotPage& p, const TTuneStyle& t) {
    TCanvas& c = *p.Canvas;
    const bool tunes = ResonanceKind();
    const int h = t.SquareHalf, L = 2 * h, x0 = t.SquareX - h, y0 = t.SquareY + h;
    DrawGraphGrid(c, *t.GridPen, *t.GridPen, false, false, x0, y0, 0, L, 0, L, HorzGridIntervals,
                  HorzGridIntervals);
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    auto text = [&](const std::string& t, TRect r) { DrawLabel(c, t, r, DT_CENTER, clNone); };
    const int cx = t.SquareX, cy = t.SquareY;
    if (p.OnScreen()) {
        text(tunes ? "Horizontal Tune" : "Horizontal Phase [rad]",
             {cx - GraphUnit100, cy + h, cx + GraphUnit100, cy + h + GraphUnit40});
        const int left = cx - h - GraphUnit100, right = cx - h;
        text("Vertical", {left, cy - GraphUnit40, right, cy});
        text(tunes ? "Tune" : "Phase [rad]", {left, cy, right, cy + GraphUnit40});
        const int lw = GraphUnit60, lh = GraphUnit40;
        const int lx = cx - h - GraphUnit80;
        text(Limit(QzMax), {lx, cy - h - GraphUnit20, lx + lw, cy - h - GraphUnit20 + lh});
        text(Limit(QzMin), {lx, cy + h - GraphUnit20, lx + lw, cy + h - GraphUnit20 + lh});
        text(Limit(QxMin), {cx - h - GraphUnit20, cy + h, cx - h - GraphUnit20 + lw, cy + h + lh});
        text(Limit(QxMax), {cx + h - GraphUnit40, cy + h, cx + h - GraphUnit40 + lw, cy + h + lh});
    } else {
        const int u = PrntLen1, t10 = PrntLen10;
        text(tunes ? "Horizontal Tune" : "Horizontal Phase [rad]",
             {PrntX50 - 2 * t10, cy + h + u, PrntX50 + 2 * t10, cy + h + 4 * u});
        const int left = PrntX50 - h - t10, right = PrntX50 - h;
        // Each of the two text lines is 3 units high, so for tunes a start 3 units above the
        // centre puts the pair evenly about it.
        const int top = cy - (tunes ? 3 : 2) * u;
        text("Vertical", {left, top, right, top + 3 * u});
        text(tunes ? "Tune" : "Phase [rad]", {left, top + 3 * u, right, top + 6 * u});
        text(Limit(QzMax), {left, cy - h, left + t10, cy - h + 2 * u});
        text(Limit(QzMin), {left, cy + h - 2 * u, left + t10, cy + h});
        text(Limit(QxMin), {PrntX50 - h, cy + h, PrntX50 - h + t10, cy + h + 2 * u});
        text(Limit(QxMax), {PrntX50 + h - t10, cy + h, PrntX50 + h, cy + h + 2 * u});
    }
    // ChartPixel needs two ranges that are not zero. DrawResonanceLines makes its own test, so
    // this one guards the points.
    const bool chartValid = QxMax != QxMin && QzMax != QzMin;
    // The lines and points stay inside the square.
    DrawInFrame(c, {x0, y0, 0, L, 0, L}, [&] {
        if (tunes) DrawResonanceLines(p, t);
        if (WorkingWindow.view() == "main" || !chartValid) return;
        const int N = UnitCount;
        std::vector<TPoint> points;
        for (int i = 1; i <= OffAxisCount; ++i) {
            const TOrbitRecord& r = OffAxisOrbits[i];
            const TPoint q = ChartPixel(Shown(r.PhaseX, tunes), Shown(r.PhaseZ, tunes), L, y0, x0);
            // The record with exactly zero momentum deviation gets the larger mark.
            DrawGraphPoint(c, r.DpP == 0 ? t.BigPoint : t.PointSize, q.X, q.Y, t.PointColour);
            points.push_back(q);
        }
        // The connecting line runs from left to right across the chart, whatever the order of the
        // records.
        SortByX(points);
        if (points.size() > 1) {
            SelectPen(c, *t.JoinPen);
            c.Polyline(points);
        }
        // N units have N + 1 positions, so this is the central phase advance at the end of the
        // last unit.
        const TPoint C = ChartPixel(Shown(MuX[N + 1], tunes), Shown(MuZ[N + 1], tunes), L, y0, x0);
        if (IncoherentSpaceChargeOn && !OffAxisOrbitOn) {
            const TOrbitRecord& r1 = OffAxisOrbits[1];
            const double ax = Shown(r1.PhaseX, tunes), az = Shown(r1.PhaseZ, tunes);
            const double cxq = Shown(MuX[N + 1], tunes), czq = Shown(MuZ[N + 1], tunes);
            // The footprint has the first record at A, the central value at C and two side
            // corners. With A = (1.10, 1.20) and C = (1.30, 1.40) both differences are 0.20, which
            // gives B = (1.28, 1.32) and D = (1.22, 1.38).
            const double dqx = cxq - ax, dqz = czq - az;
            // One factor 0.6 for each plane: 0.4 = 1 - 0.6 and 0.1 = 0.25 (1 - 0.6).
            const TPoint A = ChartPixel(ax, az, L, y0, x0);
            const TPoint B = ChartPixel(cxq - 0.1 * dqx, czq - 0.4 * dqz, L, y0, x0);
            const TPoint D = ChartPixel(cxq - 0.4 * dqx, czq - 0.1 * dqz, L, y0, x0);
            for (const TPoint& q : {A, C, B, D}) DrawGraphPoint(c, t.PointSize, q.X, q.Y, t.PointColour);
            c.Brush().Assign(*t.FootprintBrush);
            SelectPen(c, *t.FootprintPen);
            // The corners have to go round the outline with C opposite A; listing A and C next to
            // each other would make the sides cross.
            c.Polygon({A, B, C, D});
        } else if (CoherentSpaceChargeOn) {
            DrawGraphPoint(c, t.PointSize, C.X, C.Y, t.PointColour);
            if (!points.empty()) {
                // After the sort the front point is the leftmost one; it is joined to the central
                // value.
                SelectPen(c, *t.JoinPen);
                c.MoveTo(points.front().X, points.front().Y);
                c.LineTo(C.X, C.Y);
            }
        }
    });
}

void TTuneWindow::DrawMomentumView(const TPlotPage& p, const TTuneStyle& t) {
    TCanvas& c = *p.Canvas;
    const bool tunes = ResonanceKind();
    const int S = p.HalfSide, Y = p.PanelAxis;
    auto labels = [&](const std::string& unit, double hMax, double vMax, double vMin) {
        TFrameLabels l = PhaseSpace("dp/p", unit, hMax, vMax);
        // The vertical axis runs between two free limits such as 2.1 and 2.15 and not
        // symmetrically about zero, so the bottom label is replaced by the real minimum.
        l.VBottom = Num(vMin);
        return l;
    };
    DrawFrames(p, true, labels(tunes ? "Qx" : "mux", UpperHMax, UpperVMax, UpperVMin),
               labels(tunes ? "Qz" : "muz", LowerHMax, LowerVMax, LowerVMin));
    // The mean of each tune axis stands in place of the origin's "0".
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    const TColor back = p.OnScreen() ? TColor(ScreenColourBackground) : clWhite;
    auto centre = [&](int x, double mx, double mn) {
        const int u = p.Unit;
        const TRect r = p.OnScreen() ? TRect{x - GraphUnit100 - GraphUnit10, Y, x - GraphUnit10, Y + GraphUnit20}
                                   : TRect{x - PrntLen10 - u, Y, x - u, Y + 2 * u};
        // This must follow DrawFrames, which draws the label it replaces. Limits of 2.15 and 2.1
        // give 2.125 here.
        DrawLabel(c, Num((mx + mn) / 2), r, DT_RIGHT, back);
    };
    if (ShowUpper) centre(p.LeftCentre, UpperVMax, UpperVMin);
    if (ShowLower) centre(p.RightCentre, LowerVMax, LowerVMin);
    const std::string what = tunes ? " tune versus" : " phase versus";
    DrawFrameTitles(p, true,
                    {"Horizontal" + what, "momentum deviation", "", "Horizontal" + what + " momentum deviation"},
                    {"Vertical" + what, "momentum deviation", "", "Vertical" + what + " momentum deviation"});
    // The main window keeps the frames, labels and titles but has no orbit points to add.
    if (WorkingWindow.view() == "main") return;
    const int N = UnitCount;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    auto panel = [&](int X, double hMax, double vMax, double vMin, bool horizontal) {
        // An axis of zero width leaves the panel with its frame and labels.
        if (hMax == 0 || vMax == vMin) return;
        auto pixel = [&](double dpp, double q) {
            // Zero dp/p falls on the panel's centre column, and the vertical limits fall on Y + S
            // and Y - S. With S = 200 and hMax = 0.02, a deviation of 0.01 lies 100 pixels right
            // of the centre.
            return TPoint{X + RoundInt(S * dpp / hMax), Y + S - RoundInt((q - vMin) * 2 * S / (vMax - vMin))};
        };
        std::vector<TPoint> points;
        for (int i = 1; i <= OffAxisCount; ++i) {
            const TOrbitRecord& r = OffAxisOrbits[i];
            points.push_back(pixel(r.DpP, Shown(horizontal ? r.PhaseX : r.PhaseZ, tunes)));
        }
        SortByX(points);
        if (spaceCharge) {
            // Without a record there is no first point to keep and no valid index for the last
            // record used below.
            if (OffAxisCount < 1) return;
            // With a single record the list is enlarged first so that index 1 exists. The leftmost
            // point is then kept, the second becomes the central phase at the last record's dp/p,
            // and the rest are dropped.
            points.resize(std::max<std::size_t>(points.size(), 2));
            points[1] = pixel(OffAxisOrbits[OffAxisCount].DpP, Shown(horizontal ? MuX[N + 1] : MuZ[N + 1], tunes));
            points.resize(2);
            for (const TPoint& q : points) DrawGraphPoint(c, t.PointSize, q.X, q.Y, t.PanelPointColour);
        } else {
            // Here the larger mark goes to points on the centre column, so a deviation small
            // enough to round to that pixel is marked like zero.
            for (const TPoint& q : points)
                DrawGraphPoint(c, q.X == X ? t.BigPoint : t.PointSize, q.X, q.Y, t.PanelPointColour);
        }
        if (points.size() > 1) {
            SelectPen(c, *t.JoinPen);
            c.Polyline(points);
        }
    };
    // The upper flag and limits belong to the horizontal plane in the left panel, the lower ones
    // to the vertical plane in the right panel.
    if (ShowUpper) DrawInFrame(c, p.Panel(true), [&] { panel(p.LeftCentre, UpperHMax, UpperVMax, UpperVMin, true); });
    if (ShowLower)
        DrawInFrame(c, p.Panel(false), [&] { panel(p.RightCentre, LowerHMax, LowerVMax, LowerVMin, false); });
}

TTuneWindow::TTuneStyle TTuneWindow::ScreenStyle() {
    TTuneStyle t;
    // The layout values are read afresh for each drawing, so a changed layout takes effect at the
    // next repaint.
    t.SquareX = CentrePanelX;
    t.SquareY = MainAxisY;
    t.SquareHalf = CentrePanelHalfSide;
    t.PointSize = GraphUnit4;
    t.BigPoint = GraphUnit4 + 1;
    t.PanelPointColour = ScreenColourLine1;
    t.GridPen = &ScreenPenGrid;
    t.AxisPen = &ScreenPenAxis;
    t.JoinPen = &ScreenPenLine5;
    t.FootprintPen = &ScreenPenLine1;
    t.FootprintBrush = &WhiteBrush;
    return t;
}

TTuneWindow::TTuneStyle TTuneWindow::PrinterStyle() const {
    TTuneStyle t;
    t.SquareX = PrntX50;
    t.SquareY = PrntY37;
    t.SquareHalf = PrntLen36;
    // The larger mark is one and a half units: PrntLen1 = 20 gives 20 for ordinary points and 30
    // for the larger one.
    const int b = RoundInt(0.5 * PrntLen1);
    t.PointSize = PrntLen1;
    t.BigPoint = PrntLen1 + b;
    t.PointColour = t.PanelPointColour = MonochromeOutput ? TColor(clBlack) : TColor(PrinterColourLine1);
    t.GridPen = &PrinterPenGrid;
    t.AxisPen = ShowTunePlane ? &PrinterPenGrid : &PrinterPenAxis;
    t.JoinPen = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine5;
    t.FootprintPen = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine1;
    t.FootprintBrush = MonochromeOutput ? &BlackBrush : &LavenderBrush;
    return t;
}

bool TTuneWindow::DrawPage(const TPlotPage& p) {
    // The style is chosen from the page's target, and both views then run the same drawing code
    // for screen and paper.
    const TTuneStyle t = p.Printer ? PrinterStyle() : ScreenStyle();
    if (ShowTunePlane) DrawTuneDiagramView(p, t);
    else DrawMomentumView(p, t);
    return true;
}

void TTuneWindow::PaintFooter() {
    // The strip is cleared in both views, so the legend disappears when the dp/p view opens.
    ClearBox(*GraphFooter, ScreenColourBackground);
    if (ShowTunePlane)
        DrawOrderLegend(GraphFooter->Canvas(), GraphFont, MaxResonanceOrder, -GraphUnit10, 0, ScreenColourText);
}

TGraphWindow::TPlotPage TTuneWindow::PrinterPage() {
    TPlotPage p = TGraphWindow::PrinterPage();
    p.HLabelWidth = p.VLabelWidth = PrntLen10;
    return p;
}

void TTuneWindow::FinishPrintedPage(const TPlotPage& p) {
    if (!ShowTunePlane) return;
    // On paper a note of the highest order replaces the legend.
    TCanvas& c = *p.Canvas;
    c.Font().Assign(PrintFont20);
    c.Font().SetColor(PrinterColourTitles);
    // The note starts at the right edge of the printed square. Its three lines of 2 units each
    // begin 3 units above the square's centre, so the block is centred on it.
    const int left = PrntX50 + PrntLen36, right = left + PrntLen10 + 2 * PrntLen1;
    const int top = PrntY37 - 3 * PrntLen1, hgt = 2 * PrntLen1;
    const std::string lines[3] = {"Up to", "order", StrInt(MaxResonanceOrder, 3)};
    for (int k = 0; k < 3; ++k)
        DrawLabel(c, lines[k], {left, top + k * hgt, right, top + (k + 1) * hgt}, DT_CENTER, clNone);
}

}  // namespace latticor
