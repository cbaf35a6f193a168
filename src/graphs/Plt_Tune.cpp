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
constexpr TColor PointYellow = 0x00FFFF;

int RoundInt(double x) { return static_cast<int>(std::nearbyint(x)); }
double Int(double x) { return std::trunc(x); }
std::string Limit(double v) { return FixedText(v, 9, 4); }
std::string Num(double v) { return FixedText(v, 8, 4); }

// The screen pen and width of an order's lines; difference lines are order 2 with difference set.
TPenSpec& ScreenOrderPen(int n, bool difference, int& width) {
    width = n <= 2 ? 2 : 1;
    switch (n) {
        case 7: return ScreenPenLine4;
        case 6: return ScreenPenLine7;
        case 5: return ScreenPenLine5;
        case 4: return ScreenPenLine2;
        case 3: return ScreenPenLine3;
        case 2: return difference ? ScreenPenLine8 : ScreenPenLine3;
        case 1: return ScreenPenLine6;
        default: width = 1; return ScreenPenGeneral;
    }
}

TPenSpec& PrinterOrderPen(int n, bool difference, int& width) {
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

// The geometry and tools of one drawing of the window: on screen or on the printed page.
struct TTuneWindow::TPage {
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    int SquareX = 0, SquareY = 0, SquareHalf = 0;          // tune diagram square: centre and half side
    int LeftX = 0, RightX = 0, PanelY = 0, PanelHalf = 0;  // dp/p panels: centres and half side
    int Unit = 10, LabelWidth = 100;
    const TFont* Font = nullptr;
    TColor TitleColour = 0;
    int PointSize = 4, BigPoint = 5;
    TColor PointColour = PointYellow, PanelPointColour = 0;
    const TPenSpec* GridPen = nullptr;
    const TPenSpec* AxisPen = nullptr;
    const TPenSpec* JoinPen = nullptr;
    const TPenSpec* FootprintPen = nullptr;
    const TBrush* FootprintBrush = nullptr;
};

TTuneWindow::TTuneWindow(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Tune(); };
    OnClose = [this](TObject*, TCloseAction& action) { OnClose_Tune(action); };
}

bool TTuneWindow::ResonanceKind() {
    const std::string_view w = WorkingWindow.view();
    return w == "main" || (w == "ring" && ClosedRing);
}

void TTuneWindow::SetTouchCaption(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
}

void TTuneWindow::OnCreate_Tune() {
    GraphCount = -1;
    GraphWindowCreate();
    for (int t : {TouchU(2), TouchL(2), TouchL(3), TouchU(8), TouchL(8), TouchU(11), TouchL(11), TouchU(12),
                  TouchL(12)})
        SetTouchCaption(t, "");
    SetTouchCaption(TouchU(6), "Q-dp/p");
    const bool resonances = ResonanceKind();
    SetTouchCaption(TouchU(7), resonances ? "Reson +" : "");
    SetTouchCaption(TouchL(7), resonances ? "Reson -" : "");
    SavedGraphLineWidth = GraphLineWidth;
    SavedAxisLineWidth = AxisLineWidth;
    SavedGridLineWidth = GridLineWidth;
    SetCaption(resonances ? "TUNE DIAGRAM" : "BETATRON PHASE DIAGRAM");
    RealSpaceGrid = {1, 1};
    PhaseSpaceGrid = {10, 10};
    ShowTunePlane = true;
    MaxResonanceOrder = 6;
    HorzGridIntervals = RealSpaceGrid[0];
    VertGridIntervals = RealSpaceGrid[1];
    SetDefaultLimits();
    LayoutGraphWindow();
    TuneWindow = this;
}

void TTuneWindow::SetDefaultLimits() {
    const std::string_view w = WorkingWindow.view();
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
    const TOrbitRecord& r1 = OffAxisOrbits[1];
    const double D1 = r1.DpP, X1 = r1.PhaseX, Z1 = r1.PhaseZ;
    const bool tunes = ResonanceKind();
    // The chart spans the half-integer band of the tune (or the pi band of the phase) and its neighbour.
    auto band = [&](double mu, double& lo, double& hi) {
        const double k = Int(mu / Pi);
        const double unit = tunes ? 0.5 : Pi;
        if (k >= 1) {
            lo = (k - 1) * unit;
            hi = (k + 1) * unit;
        } else {
            lo = 0;
            hi = tunes ? 1 : Pi;
        }
    };
    band(MuX[N + 1], QxMin, QxMax);
    band(MuZ[N + 1], QzMin, QzMax);
    if (spaceCharge) {
        QxMax = tunes ? Int(X1 / Pi) * 0.5 + 0.5 : Int(X1 / Pi) * Pi + Pi;
        QzMax = tunes ? Int(Z1 / Pi) * 0.5 + 0.5 : Int(Z1 / Pi) * Pi + Pi;
    }
    double dMin = D1, dMax = D1, xMin = X1, xMax = X1, zMin = Z1, zMax = Z1;
    auto widen = [](double v, double& lo, double& hi) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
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
    const double m = std::max(std::fabs(dMin), std::fabs(dMax));
    UpperHMax = m == 0 ? 0.02 : NiceAxisStep(m);
    LowerHMax = UpperHMax;
    UpperHMin = LowerHMin = 0;
    if (tunes)
        for (double* v : {&xMin, &xMax, &zMin, &zMax}) *v *= 0.5 / Pi;
    auto round = [](double mx, double mn, double& top, double& bottom) {
        if (mx == mn) {
            top = mx + 0.005;
            bottom = mn - 0.005;
            return;
        }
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
    for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                        &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
        p->Width = SavedGraphLineWidth;
    ScreenPenAxis.Width = SavedAxisLineWidth;
    ScreenPenGrid.Width = SavedGridLineWidth;
}

void TTuneWindow::HandleTouch1U() {
    const bool tunes = ResonanceKind();
    const int mode = (tunes ? 1 : 3) + (ShowTunePlane ? 0 : 1);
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
            UpperHMax = LowerHMax = dpp;
            UpperHMin = LowerHMin = 0;
            UpperVMax = a;
            UpperVMin = b;
            LowerVMax = c;
            LowerVMin = d;
        }
        if (line != GraphLineWidth) {
            GraphLineWidth = line;
            for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                                &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
                p->Width = line;
        }
        if (axis != AxisLineWidth) ScreenPenAxis.Width = AxisLineWidth = axis;
        if (grid != GridLineWidth) ScreenPenGrid.Width = GridLineWidth = grid;
        HorzGridIntervals = h;
        VertGridIntervals = v;
    }
    RepaintPlot();
}

void TTuneWindow::RefreshViewTouches() {
    for (int t : {TouchU(3), TouchU(6), TouchU(7), TouchL(7)}) RefreshTouch(t);
}

void TTuneWindow::HandleTouch6U() {
    const bool resonances = ResonanceKind();
    if (ShowTunePlane) {
        ShowTunePlane = false;
        SetTouchCaption(TouchU(6), "Qh-Qv");
        SetTouchCaption(TouchU(7), "");
        SetTouchCaption(TouchL(7), "");
        SetTouchCaption(TouchU(3), ShowUpper && ShowLower ? "Horiz." : ShowUpper ? "Vert." : "Hor+Vert");
        HorzGridIntervals = PhaseSpaceGrid[0];
        VertGridIntervals = PhaseSpaceGrid[1];
        SetDisplayCode("QP");
    } else {
        ShowTunePlane = true;
        SetTouchCaption(TouchU(3), "");
        SetTouchCaption(TouchU(6), "Q-dp/p");
        SetTouchCaption(TouchU(7), resonances ? "Reson +" : "");
        SetTouchCaption(TouchL(7), resonances ? "Reson -" : "");
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        SetDisplayCode("GQ");
    }
    RepaintPlot();
    RefreshViewTouches();
}

void TTuneWindow::HandleTouch3U() {
    if (ShowTunePlane) return;
    std::string next;
    if (ShowUpper && ShowLower) {
        ShowLower = false;
        next = "Vert.";
    } else if (ShowUpper) {
        ShowUpper = false;
        ShowLower = true;
        next = "Hor+Vert";
    } else {
        ShowUpper = ShowLower = true;
        next = "Horiz.";
    }
    SetTouchCaption(TouchU(3), next);
    RepaintPlot();
    RefreshTouch(TouchU(3));
}

void TTuneWindow::HandleTouch7U() {
    if (!ShowTunePlane || !ResonanceKind()) return;
    if (MaxResonanceOrder < 9) ++MaxResonanceOrder;
    RepaintPlot();
}

void TTuneWindow::HandleTouch7L() {
    if (!ShowTunePlane || !ResonanceKind()) return;
    if (MaxResonanceOrder > 0) --MaxResonanceOrder;
    RepaintPlot();
}

void TTuneWindow::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintTuneWindow();
}

void TTuneWindow::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 3;
    const bool momentum = DisplayCode.view() == "QP";
    // The tune diagram hands its chart limits in the places of the vertical limits and its highest order as
    // the graph number; the dp/p view its tune axes and the dp/p range.
    if (const TGraphEpsWriter& write = GraphEpsWriter()) {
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
    return {x0 + RoundInt((qx - QxMin) * L / (QxMax - QxMin)), y0 - RoundInt((qz - QzMin) * L / (QzMax - QzMin))};
}

void TTuneWindow::DrawSumResonances(TCanvas& canvas, const TPenSpec& pen, int n, int L, int y0, int x0) {
    SelectPen(canvas, pen);
    std::vector<TResonanceSegment> lines;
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

void TTuneWindow::DrawResonanceLines(const TPage& p) {
    const TTuneChart chart{QxMin, QxMax, QzMin, QzMax};
    if (!chart.Valid()) return;
    TCanvas& c = *p.Canvas;
    const int L = 2 * p.SquareHalf, x0 = p.SquareX - p.SquareHalf, y0 = p.SquareY + p.SquareHalf;
    for (int n = std::min(MaxResonanceOrder, 9); n >= 1; --n) {
        int width = 1;
        if (n == 2) {
            TPenSpec& dpen = p.OnScreen ? ScreenOrderPen(2, true, width) : PrinterOrderPen(2, true, width);
            dpen.Width = width;
            const int dash = p.OnScreen ? GraphUnit10 : 3 * PrntLen1;
            const int gap = p.OnScreen ? GraphUnit4 + GraphUnit2 : 2 * PrntLen1;
            DrawDifferenceResonances(c, dpen, dash, gap, L, y0, x0);
        }
        TPenSpec& pen = p.OnScreen ? ScreenOrderPen(n, false, width) : PrinterOrderPen(n, false, width);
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
        canvas.Pen().SetWidth(width);
        const int x1 = xOffset + RoundInt(((m - 1) * 0.08 + 0.03) * GraphWidth);
        const int x2 = xOffset + RoundInt(((m - 1) * 0.08 + 0.04) * GraphWidth);
        sample(x1, x2);
        label("Order" + StrInt(m, 2), x2 + GraphUnit2);
        if (m == 2) {
            SelectPen(canvas, ScreenPenLine8);
            canvas.Pen().SetWidth(2);
            const int d1 = xOffset + RoundInt(0.75 * GraphWidth), d2 = xOffset + RoundInt(0.76 * GraphWidth);
            sample(d1, d2);
            label("2nd Dif.", d2 + GraphUnit4);
        }
    }
}

void TTuneWindow::DrawTuneDiagramView(const TPage& p) {
    TCanvas& c = *p.Canvas;
    const bool tunes = ResonanceKind();
    const int h = p.SquareHalf, L = 2 * h, x0 = p.SquareX - h, y0 = p.SquareY + h;
    DrawGraphGrid(c, *p.GridPen, *p.GridPen, false, false, x0, y0, 0, L, 0, L, HorzGridIntervals,
                  HorzGridIntervals);
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    auto text = [&](const std::string& t, TRect r) { DrawLabel(c, t, r, DT_CENTER, clNone); };
    const int cx = p.SquareX, cy = p.SquareY;
    if (p.OnScreen) {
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
        const int top = cy - (tunes ? 3 : 2) * u;
        text("Vertical", {left, top, right, top + 3 * u});
        text(tunes ? "Tune" : "Phase [rad]", {left, top + 3 * u, right, top + 6 * u});
        text(Limit(QzMax), {left, cy - h, left + t10, cy - h + 2 * u});
        text(Limit(QzMin), {left, cy + h - 2 * u, left + t10, cy + h});
        text(Limit(QxMin), {PrntX50 - h, cy + h, PrntX50 - h + t10, cy + h + 2 * u});
        text(Limit(QxMax), {PrntX50 + h - t10, cy + h, PrntX50 + h, cy + h + 2 * u});
    }
    const bool chartValid = QxMax != QxMin && QzMax != QzMin;
    if (tunes) DrawResonanceLines(p);
    if (WorkingWindow.view() == "main" || !chartValid) return;
    const int N = UnitCount;
    std::vector<TPoint> points;
    for (int i = 1; i <= OffAxisCount; ++i) {
        const TOrbitRecord& r = OffAxisOrbits[i];
        const TPoint q = ChartPixel(Shown(r.PhaseX, tunes), Shown(r.PhaseZ, tunes), L, y0, x0);
        DrawGraphPoint(c, r.DpP == 0 ? p.BigPoint : p.PointSize, q.X, q.Y, p.PointColour);
        points.push_back(q);
    }
    SortByX(points);
    if (points.size() > 1) {
        SelectPen(c, *p.JoinPen);
        c.Polyline(points);
    }
    const TPoint C = ChartPixel(Shown(MuX[N + 1], tunes), Shown(MuZ[N + 1], tunes), L, y0, x0);
    if (IncoherentSpaceChargeOn && !OffAxisOrbitOn) {
        const TOrbitRecord& r1 = OffAxisOrbits[1];
        const double ax = Shown(r1.PhaseX, tunes), az = Shown(r1.PhaseZ, tunes);
        const double cxq = Shown(MuX[N + 1], tunes), czq = Shown(MuZ[N + 1], tunes);
        const double dqx = cxq - ax, dqz = czq - az;
        // One factor 0.6 for each plane: 0.4 = 1 - 0.6 and 0.1 = 0.25 (1 - 0.6).
        const TPoint A = ChartPixel(ax, az, L, y0, x0);
        const TPoint B = ChartPixel(cxq - 0.1 * dqx, czq - 0.4 * dqz, L, y0, x0);
        const TPoint D = ChartPixel(cxq - 0.4 * dqx, czq - 0.1 * dqz, L, y0, x0);
        for (const TPoint& q : {A, C, B, D}) DrawGraphPoint(c, p.PointSize, q.X, q.Y, p.PointColour);
        c.Brush().Assign(*p.FootprintBrush);
        SelectPen(c, *p.FootprintPen);
        c.Polygon({A, B, C, D});
    } else if (CoherentSpaceChargeOn) {
        DrawGraphPoint(c, p.PointSize, C.X, C.Y, p.PointColour);
        if (!points.empty()) {
            SelectPen(c, *p.JoinPen);
            c.MoveTo(points.front().X, points.front().Y);
            c.LineTo(C.X, C.Y);
        }
    }
}

void TTuneWindow::DrawMomentumView(const TPage& p) {
    TCanvas& c = *p.Canvas;
    const bool tunes = ResonanceKind();
    const int S = p.PanelHalf, Y = p.PanelY;
    if (ShowUpper)
        DrawGraphGrid(c, *p.GridPen, *p.AxisPen, false, false, p.LeftX, Y, S, S, S, S, HorzGridIntervals,
                      VertGridIntervals);
    if (ShowLower)
        DrawGraphGrid(c, *p.GridPen, *p.AxisPen, false, false, p.RightX, Y, S, S, S, S, HorzGridIntervals,
                      VertGridIntervals);
    DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "dp/p", Num(UpperHMax), Num(-UpperHMax), "dp/p",
                             Num(LowerHMax), Num(-LowerHMax), p.LeftX, Y, S, S, p.RightX, Y, S, S, p.LabelWidth,
                             p.Unit);
    DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, tunes ? "Qx" : "mux", Num(UpperVMax),
                           Num(UpperVMin), tunes ? "Qz" : "muz", Num(LowerVMax), Num(LowerVMin), p.LeftX, Y, S, S,
                           p.RightX, Y, S, S, p.LabelWidth, p.Unit);
    // The mean of each tune axis stands in place of the origin's "0".
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    const TColor back = p.OnScreen ? TColor(ScreenColourBackground) : clWhite;
    auto centre = [&](int x, double mx, double mn) {
        const int u = p.Unit;
        const TRect r = p.OnScreen ? TRect{x - GraphUnit100 - GraphUnit10, Y, x - GraphUnit10, Y + GraphUnit20}
                                   : TRect{x - PrntLen10 - u, Y, x - u, Y + 2 * u};
        DrawLabel(c, Num((mx + mn) / 2), r, DT_RIGHT, back);
    };
    if (ShowUpper) centre(p.LeftX, UpperVMax, UpperVMin);
    if (ShowLower) centre(p.RightX, LowerVMax, LowerVMin);
    const std::string what = tunes ? " tune versus" : " phase versus";
    if (p.OnScreen) {
        const int ty = Y - S - GraphUnit30;
        if (ShowUpper) DrawTitleBox(c, GraphFontBold, "Horizontal" + what, "momentum deviation", "", p.LeftX, ty, 2);
        if (ShowLower) DrawTitleBox(c, GraphFontBold, "Vertical" + what, "momentum deviation", "", p.RightX, ty, 2);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30, "Horizontal" + what + " momentum deviation",
                          "Vertical" + what + " momentum deviation", p.LeftX, Y, S, p.RightX, Y, S);
    }
    if (WorkingWindow.view() == "main") return;
    const int N = UnitCount;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    auto panel = [&](int X, double hMax, double vMax, double vMin, bool horizontal) {
        // An axis of zero width leaves the panel with its frame and labels.
        if (hMax == 0 || vMax == vMin) return;
        auto pixel = [&](double dpp, double q) {
            return TPoint{X + RoundInt(S * dpp / hMax), Y + S - RoundInt((q - vMin) * 2 * S / (vMax - vMin))};
        };
        std::vector<TPoint> points;
        for (int i = 1; i <= OffAxisCount; ++i) {
            const TOrbitRecord& r = OffAxisOrbits[i];
            points.push_back(pixel(r.DpP, Shown(horizontal ? r.PhaseX : r.PhaseZ, tunes)));
        }
        SortByX(points);
        if (spaceCharge) {
            if (OffAxisCount < 1) return;
            points.resize(std::max<std::size_t>(points.size(), 2));
            points[1] = pixel(OffAxisOrbits[OffAxisCount].DpP, Shown(horizontal ? MuX[N + 1] : MuZ[N + 1], tunes));
            points.resize(2);
            for (const TPoint& q : points) DrawGraphPoint(c, p.PointSize, q.X, q.Y, p.PanelPointColour);
        } else {
            for (const TPoint& q : points)
                DrawGraphPoint(c, q.X == X ? p.BigPoint : p.PointSize, q.X, q.Y, p.PanelPointColour);
        }
        if (points.size() > 1) {
            SelectPen(c, *p.JoinPen);
            c.Polyline(points);
        }
    };
    if (ShowUpper) panel(p.LeftX, UpperHMax, UpperVMax, UpperVMin, true);
    if (ShowLower) panel(p.RightX, LowerHMax, LowerVMax, LowerVMin, false);
}

void TTuneWindow::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.SquareX = CentrePanelX;
    p.SquareY = MainAxisY;
    p.SquareHalf = CentrePanelHalfSide;
    p.LeftX = LeftPanelX;
    p.RightX = RightPanelX;
    p.PanelY = MainAxisY;
    p.PanelHalf = PanelHalfSide;
    p.Unit = GraphUnit10;
    p.LabelWidth = GraphUnit100;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.PointSize = GraphUnit4;
    p.BigPoint = GraphUnit4 + 1;
    p.PanelPointColour = ScreenColourLine1;
    p.GridPen = &ScreenPenGrid;
    p.AxisPen = &ScreenPenAxis;
    p.JoinPen = &ScreenPenLine5;
    p.FootprintPen = &ScreenPenLine1;
    p.FootprintBrush = &WhiteBrush;
    if (ShowTunePlane) DrawTuneDiagramView(p);
    else DrawMomentumView(p);
    PaintFooter();
}

void TTuneWindow::PaintFooter() {
    ClearBox(*GraphFooter, ScreenColourBackground);
    if (ShowTunePlane)
        DrawOrderLegend(GraphFooter->Canvas(), GraphFont, MaxResonanceOrder, -GraphUnit10, 0, ScreenColourText);
}

void TTuneWindow::PrintTuneWindow() {
    if (!StartGraphPrint()) return;
    TPrinter& printer = *Printer();
    TPage p;
    p.Canvas = &printer.Canvas();
    p.OnScreen = false;
    p.SquareX = PrntX50;
    p.SquareY = PrntY37;
    p.SquareHalf = PrntLen36;
    p.LeftX = PrntX24;
    p.RightX = PrntX76;
    p.PanelY = PrntY37;
    p.PanelHalf = PrntLen24;
    p.Unit = PrntLen1;
    p.LabelWidth = PrntLen10;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    const int b = RoundInt(0.5 * PrntLen1);
    p.PointSize = PrntLen1;
    p.BigPoint = PrntLen1 + b;
    p.PointColour = p.PanelPointColour = MonochromeOutput ? TColor(clBlack) : TColor(PrinterColourLine1);
    p.GridPen = &PrinterPenGrid;
    p.AxisPen = ShowTunePlane ? &PrinterPenGrid : &PrinterPenAxis;
    p.JoinPen = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine5;
    p.FootprintPen = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine1;
    p.FootprintBrush = MonochromeOutput ? &BlackBrush : &LavenderBrush;
    TCanvas& c = printer.Canvas();
    c.SetBkMode(TRANSPARENT);
    if (ShowTunePlane) {
        DrawTuneDiagramView(p);
        // On paper a note of the highest order replaces the legend.
        c.Font().Assign(PrintFont20);
        c.Font().SetColor(PrinterColourTitles);
        const int left = PrntX50 + PrntLen36, right = left + PrntLen10 + 2 * PrntLen1;
        const int top = PrntY37 - 3 * PrntLen1, hgt = 2 * PrntLen1;
        const std::string lines[3] = {"Up to", "order", StrInt(MaxResonanceOrder, 3)};
        for (int k = 0; k < 3; ++k)
            DrawLabel(c, lines[k], {left, top + k * hgt, right, top + (k + 1) * hgt}, DT_CENTER, clNone);
    } else {
        DrawMomentumView(p);
    }
    printer.EndDoc();
}

}  // namespace latticor
