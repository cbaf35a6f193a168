// The transverse Twiss plot window.
#include "graphs/PltTwis1.h"

#include <algorithm>
#include <cmath>

#include "beam/Envelopes.h"
#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
std::string Num(double x) { return FixedText(x, 8, 4); }
}  // namespace

TTwissTranWnd::TTwissTranWnd(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Twiss(); };
}

void TTwissTranWnd::OnCreate_Twiss() {
    StoreBase = 400;
    GraphCount = TwissGraphCount;
    GraphWindowCreate();
    const std::string_view code = DisplayCode.view();
    SetCaption(code == "GZ"   ? "TRANSVERSE  TENG-EDWARDS  TWISS  PLOTS"
               : code == "GB" ? "TRANSVERSE  BUNCHED  TWISS  PLOTS"
                              : "TRANSVERSE  TWISS PLOTS");
    auto caption = [this](int index, const std::string& text) {
        TouchCaption[2 * index] = text;
        TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    };
    caption(TouchU(3), code == "GB" ? "" : "Off(D)");
    caption(TouchU(4), "Horiz.");
    caption(TouchU(11), "");
    caption(TouchL(11), "");
    caption(TouchU(12), "");
    if (code == "GB") {
        const int n = UnitCount + 1;
        for (int i = 1; i <= n; ++i) {
            EnvelopeCentreX[i] = BetaX[i];
            EnvelopeCentreZ[i] = BetaZ[i];
        }
        for (int i = 1; i <= n; ++i) {
            if (BetaLong[i] <= 0) continue;  // no bunch length there: the betatron beta is kept
            const double s2 = (1 + AlphaLong[i] * AlphaLong[i]) * EmittanceLong[i] * 1e-6 / BetaLong[i];
            double ex = EmittanceX[i] * 1e-6, bx = BetaX[i], ax = AlphaX[i];
            double ez = EmittanceZ[i] * 1e-6, bz = BetaZ[i], az = AlphaZ[i];
            EffectiveTwiss(ex, bx, ax, s2, DispPrimeZ[i], DispZ[i], DispPrimeX[i], DispX[i], az, bz, ez);
            if (std::isfinite(bx) && bx > 0) BetaX[i] = bx;
            if (std::isfinite(bz) && bz > 0) BetaZ[i] = bz;
        }
        ShowDispersion = false;
        SaveGraph(GraphCount);
    }
    const double b = std::max(ArrayMax(BetaX, 1, PlotPositions), ArrayMax(BetaZ, 1, PlotPositions));
    const double dm = std::max(std::max(std::fabs(ArrayMax(DispX, 1, PlotPositions)),
                                        std::fabs(ArrayMin(DispX, 1, PlotPositions))),
                               std::max(std::fabs(ArrayMax(DispZ, 1, PlotPositions)),
                                        std::fabs(ArrayMin(DispZ, 1, PlotPositions))));
    UpperHMin = LowerHMin = 0;
    UpperHMax = LowerHMax = UnitLength[UnitCount + 1] > 0 ? UnitLength[UnitCount + 1] : 1.0;
    UpperVMax = NiceAxisStep(b);
    LowerVMax = NiceAxisStep(dm);
    ScaleLayout = 0;
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    LayoutGraphWindow();
    TwissTranWnd = this;
}

void TTwissTranWnd::HandleTouch3U() {
    if (DisplayCode.view() == "GB") return;
    ShowDispersion = !ShowDispersion;
    TouchCaption[2 * TouchU(3)] = ShowDispersion ? "Off(D)" : "On(D)";
    TouchCaption[2 * TouchU(3) + 1] = " " + TouchCaption[2 * TouchU(3)];
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TTwissTranWnd::HandleTouch4U() {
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
    TouchCaption[2 * TouchU(4)] = next;
    TouchCaption[2 * TouchU(4) + 1] = " " + next;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TTwissTranWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTwissTranWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, ShowWall, Settings.EpsPath, false,
              ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

void TTwissTranWnd::DrawTwissCurve(TCanvas& canvas, const TPenSpec& pen, int first, int last, int clipFirst,
                                   int clipLast, double s0, const PosTable& table, int frameLeft, int axisY,
                                   int frameWidth, int frameHeight, double hMin, double hMax, double vMax,
                                   bool dashed, int dash) {
    SelectPen(canvas, pen);
    TPlotClip clip(canvas, {frameLeft, axisY - frameHeight, frameLeft + frameWidth, axisY + frameHeight});
    double s = s0;
    int x = 0, y = 0;
    GraphToPixel(frameLeft, frameWidth, s, table[first], axisY, frameHeight, hMin, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int k = first; k <= last; ++k) {
        s += UnitLength[k];
        const TPoint from = canvas.PenPos();
        GraphToPixel(frameLeft, frameWidth, s, table[k + 1], axisY, frameHeight, hMin, hMax, vMax, x, y);
        if (k > clipLast) return;
        if (k < clipFirst) canvas.MoveTo(x, y);
        else if (dashed) {
            DrawDashedLine(canvas, from.X, from.Y, x, y, dash, dash);
            canvas.MoveTo(x, y);
        } else {
            canvas.LineTo(x, y);
        }
    }
}

bool TTwissTranWnd::DrawTwissPage(const TPage& p, bool printer) {
    TCanvas& c = *p.Canvas;
    const TPenSpec& grid = printer ? PrinterPenGrid : ScreenPenGrid;
    const TPenSpec& axis = printer ? PrinterPenAxis : ScreenPenAxis;
    DrawGraphGrid(c, grid, axis, false, false, p.Left, p.BetaAxisY, 0, p.Width, 0, p.BetaHeight, HorzGridIntervals,
                  VertGridIntervals);
    if (ShowDispersion)
        DrawGraphGrid(c, grid, axis, false, false, p.Left, p.DispAxisY, 0, p.Width, p.DispHalfHeight,
                      p.DispHalfHeight, HorzGridIntervals, VertGridIntervals);
    // Axis labels.
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    const TColor back = p.OnScreen ? TColor(ScreenColourBackground) : clWhite;
    const int a = p.Unit;
    auto horizontal = [&](int y0, double hMax, double hMin, int box) {
        const int xr = p.Left + p.Width;
        DrawLabel(c, "Dist. [m]", {xr - box, y0 - 5 * a, xr, y0 - 2 * a}, DT_RIGHT, back);
        DrawLabel(c, Num(hMax), {xr - box, y0 + 2 * a, xr, y0 + 4 * a}, DT_RIGHT, back);
        DrawLabel(c, Num(hMin), {p.Left, y0 + 2 * a, p.Left + box, y0 + 4 * a}, DT_LEFT, back);
    };
    horizontal(p.BetaAxisY, UpperHMax, UpperHMin, p.HorzBox);
    if (ShowDispersion) horizontal(p.DispAxisY, LowerHMax, LowerHMin, p.HorzBox);
    auto vertical = [&](const std::string& t, int top, int bottom) {
        DrawLabel(c, t, {p.Left - p.VertBox - a, top, p.Left - a, bottom}, DT_RIGHT, back);
    };
    {
        const int y0 = p.BetaAxisY, h = p.BetaHeight, yt = y0 - h;
        vertical(Num(UpperVMax), yt, yt + 2 * a);
        vertical("[m]", yt + 2 * a, yt + 4 * a);
        vertical(Num(0.5 * UpperVMax), y0 - h / 2 - a, y0 - h / 2 + a);
        vertical("0", y0, y0 + 2 * a);
    }
    if (ShowDispersion) {
        const int y1 = p.DispAxisY, yt = y1 - p.DispHalfHeight, yb = y1 + p.DispHalfHeight;
        vertical(Num(LowerVMax), yt, yt + 2 * a);
        vertical("[m]", yt + 2 * a, yt + 5 * a);
        vertical(Num(-LowerVMax), yb - 2 * a, yb);
        vertical("0", y1, y1 + 2 * a);
    }
    const std::string_view code = DisplayCode.view();
    if (!printer) {
        const int u = GraphUnit10;
        const std::string h1 = code == "GZ" ? "Coupled 1" : code == "GB" ? "Horiz. bunch" : "Horizontal";
        const std::string v1 = code == "GZ" ? "Coupled 2" : code == "GB" ? "Vert. bunch" : "Vertical";
        // Each box names its curve by the colour and line the curve is drawn with.
        const TPenSpec* hs[4] = {&ScreenPenLine1, &ScreenPenLine3, &ScreenPenLine5, &ScreenPenLine7};
        const TPenSpec* vs[4] = {&ScreenPenLine2, &ScreenPenLine4, &ScreenPenLine6, &ScreenPenLine8};
        const int g = std::clamp(AllGraphs ? 1 : CurrentGraph, 1, 4);
        if (ShowUpper) {
            DrawTitleBox(c, GraphFontBold, h1, "betatron", "function", PlotLeft, UpperAxisY - HalfFrameHeight, 1,
                         hs[g - 1]);
            if (ShowDispersion)
                DrawTitleBox(c, GraphFontBold, h1, "dispersion", "function", PlotLeft, LowerAxisY - HalfFrameHeight, 1,
                             hs[g - 1]);
        }
        if (ShowLower) {
            DrawTitleBox(c, GraphFontBold, v1, "betatron", "function", PlotLeft, UpperAxisY - u, 1, vs[g - 1]);
            if (ShowDispersion)
                DrawTitleBox(c, GraphFontBold, v1, "dispersion", "function", PlotLeft, LowerAxisY - u, 1, vs[g - 1]);
        }
    } else {
        const std::string upper = code == "GZ"   ? "Teng-Edwards betatron amplitude functions"
                                  : code == "GB" ? "Bunched betatron amplitude functions"
                                                 : "Betatron amplitude functions";
        const std::string lower = !ShowDispersion ? "" : code == "GZ" ? "Coupled dispersion functions"
                                                                      : "Dispersion functions";
        DrawPrinterTitles(*this, c, PrintFont30, upper, lower, PrntX1, p.BetaAxisY - p.BetaHeight / 2,
                          p.BetaHeight / 2, PrntX1, p.DispAxisY, p.DispHalfHeight);
    }
    DrawLatticeBar(c, p.BarColour, p.Left, p.Width, p.BetaAxisY, p.BarHeight, p.BarDash, p.BarGap);
    if (ShowDispersion) DrawLatticeBar(c, p.BarColour, p.Left, p.Width, p.DispAxisY, p.BarHeight, p.BarDash, p.BarGap);
    if (GraphCount <= 0) return true;
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        if (!LoadShownGraph(g)) return false;
        const TPenSpec* hs[4] = {&ScreenPenLine1, &ScreenPenLine3, &ScreenPenLine5, &ScreenPenLine7};
        const TPenSpec* vs[4] = {&ScreenPenLine2, &ScreenPenLine4, &ScreenPenLine6, &ScreenPenLine8};
        const TPenSpec* hp[4] = {&PrinterPenLine1, &PrinterPenLine3, &PrinterPenLine5, &PrinterPenLine7};
        const TPenSpec* vp[5] = {&PrinterPenLine2, &PrinterPenLine4, &PrinterPenLine6, &PrinterPenLine8,
                                 &PrinterPenGeneral};
        const TPenSpec& hPen = printer ? (MonochromeOutput ? PrinterBlackPen : *hp[std::min(g, 4) - 1])
                                       : *hs[std::min(g, 4) - 1];
        const TPenSpec& vPen = printer ? (MonochromeOutput ? PrinterBlackPen : *vp[std::min(g, 5) - 1])
                                       : *vs[std::min(g, 4) - 1];
        const bool dashed = printer && MonochromeOutput;
        if (ShowUpper) {
            DrawTwissCurve(c, hPen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, BetaX, p.Left, p.BetaAxisY,
                           p.Width, p.BetaHeight, UpperHMin, UpperHMax, UpperVMax, false, 0);
            if (ShowDispersion)
                DrawTwissCurve(c, hPen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, DispX, p.Left,
                               p.DispAxisY, p.Width, p.DispHalfHeight, LowerHMin, LowerHMax, LowerVMax, false, 0);
        }
        if (ShowLower) {
            DrawTwissCurve(c, vPen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, BetaZ, p.Left, p.BetaAxisY,
                           p.Width, p.BetaHeight, UpperHMin, UpperHMax, UpperVMax, dashed, p.CurveDash);
            if (ShowDispersion)
                DrawTwissCurve(c, vPen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, DispZ, p.Left,
                               p.DispAxisY, p.Width, p.DispHalfHeight, LowerHMin, LowerHMax, LowerVMax, dashed,
                               p.CurveDash);
        }
    }
    return true;
}

void TTwissTranWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.OnScreen = true;
    p.Left = PlotLeft;
    p.Width = PlotWidth;
    p.BetaAxisY = MainAxisY;
    p.BetaHeight = 2 * HalfFrameHeight;
    p.DispAxisY = LowerAxisY;
    p.DispHalfHeight = HalfFrameHeight;
    p.Unit = GraphUnit10;
    p.HorzBox = p.VertBox = GraphUnit100;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.BarColour = ScreenColourBar1;
    p.BarHeight = GraphUnit20;
    p.BarDash = GraphUnit4 + GraphUnit2;
    p.BarGap = GraphUnit10;
    DrawTwissPage(p, false);
    PaintFooter();
}

void TTwissTranWnd::PaintFooter() {
    PaintLegendFooter("H,V Twiss", 2);
}

bool TTwissTranWnd::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    c.SetBkMode(TRANSPARENT);
    TPage p;
    p.Canvas = &c;
    p.OnScreen = false;
    p.Left = PrntX1;
    p.Width = PrntLen90;
    p.BetaAxisY = PrntY37;
    p.BetaHeight = 2 * PrntLen18;
    p.DispAxisY = PrntY63;
    p.DispHalfHeight = PrntLen18;
    p.Unit = PrntLen1;
    p.HorzBox = 2 * PrntLen10;
    p.VertBox = PrntLen10;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    p.BarColour = PrinterColourBar1;
    p.BarHeight = 2 * PrntLen1;
    p.BarDash = PrntLen1;
    p.BarGap = PrntLenHalf;
    p.CurveDash = PrntLen1;
    if (!DrawTwissPage(p, true)) {
        printer.EndDoc();
        return false;
    }
    DrawPlaneLegend(*this, c, PrintFont20, PrinterColourTitles,
                    ShowDispersion ? PrntY63 + PrntLen18 : PrntY37 + 4 * PrntLen1);
    printer.EndDoc();
    return true;
}

}  // namespace latticor
