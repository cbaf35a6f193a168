// The W-vector plot window.
#include "graphs/Plt_WVec.h"

#include <algorithm>
#include <cmath>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
std::string Num(double x) { return FixedText(x, 8, 4); }
// The larger magnitude of the extremes of one member of both planes' pairs over positions 1..n + 1.
double Extent(int n, int column) {
    double m = 0;
    for (const PosPairTable* t : {&ResultPairsX, &ResultPairsZ})
        m = std::max({m, std::fabs(PairArrayMax(*t, 1, n, column)), std::fabs(PairArrayMin(*t, 1, n, column))});
    return m;
}
}  // namespace

struct TWVectorWnd::TPage {
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    int LeftX = 0, RightX = 0, AxisY = 0, Half = 0, Unit = 10, LabelWidth = 100;
    const TFont* Font = nullptr;
    TColor TitleColour = 0;
    const TPenSpec* Grid = nullptr;
    const TPenSpec* Axis = nullptr;
};

TWVectorWnd::TWVectorWnd(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_WVec(); };
}

void TWVectorWnd::OnCreate_WVec() {
    StoreBase = WVectorGraphFamily;
    GraphCount = WVectorGraphCount;
    GraphWindowCreate();
    SetCaption("CHROMATIC  VARIABLES  W-VECTOR");
    auto caption = [this](int index, const std::string& text) {
        TouchCaption[2 * index] = text;
        TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    };
    for (int t : {TouchU(2), TouchL(3), TouchU(11), TouchL(11), TouchU(12)}) caption(t, "");
    caption(TouchU(3), "Horiz.");
    const int n = PlotPositions;
    UpperHMax = LowerHMax = NiceAxisStep(Extent(n, 1));
    UpperVMax = LowerVMax = NiceAxisStep(Extent(n, 2));
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    Panel1->SetVisible(true);
    WVectorWnd = this;
}

void TWVectorWnd::HandleTouch3U() {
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
    TouchCaption[2 * TouchU(3)] = next;
    TouchCaption[2 * TouchU(3) + 1] = " " + next;
    RepaintPlot();
}

void TWVectorWnd::DrawWVectorCurve(TCanvas& canvas, const TPenSpec& pen, int first, int last, char plane, int x0,
                                   int axisY, int halfWidth, int halfHeight, double hMax, double vMax) {
    const PosPairTable& pairs = plane == 'H' ? ResultPairsX : ResultPairsZ;
    SelectPen(canvas, pen);
    int x = 0, y = 0;
    GraphToPixel(x0, halfWidth, pairs[2 * first - 1], pairs[2 * first], axisY, halfHeight, 0, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int i = first + 1; i <= last + 1; ++i) {
        GraphToPixel(x0, halfWidth, pairs[2 * i - 1], pairs[2 * i], axisY, halfHeight, 0, hMax, vMax, x, y);
        canvas.LineTo(x, y);
    }
}

bool TWVectorWnd::DrawPage(const TPage& p, bool printer) {
    TCanvas& c = *p.Canvas;
    const int h = p.Half, Y = p.AxisY;
    if (ShowUpper)
        DrawGraphGrid(c, *p.Grid, *p.Axis, false, false, p.LeftX, Y, h, h, h, h, HorzGridIntervals, VertGridIntervals);
    if (ShowLower)
        DrawGraphGrid(c, *p.Grid, *p.Axis, false, false, p.RightX, Y, h, h, h, h, HorzGridIntervals, VertGridIntervals);
    DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "b-x", Num(UpperHMax), Num(-UpperHMax), "b-z",
                             Num(LowerHMax), Num(-LowerHMax), p.LeftX, Y, h, h, p.RightX, Y, h, h, p.LabelWidth,
                             p.Unit);
    DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "a-x", Num(UpperVMax), Num(-UpperVMax), "a-z",
                           Num(LowerVMax), Num(-LowerVMax), p.LeftX, Y, h, h, p.RightX, Y, h, h, p.LabelWidth,
                           p.Unit);
    if (!printer) {
        const int ty = Y - h - GraphUnit30;
        if (ShowUpper) DrawTitleBox(c, GraphFontBold, "Horizontal W-vector", "W=b+ja", "", p.LeftX, ty, 2);
        if (ShowLower) DrawTitleBox(c, GraphFontBold, "Vertical W-vector", "W=b+ja", "", p.RightX, ty, 2);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30, ShowUpper ? "Horizontal W-vector: W=b+ja" : "",
                          ShowLower ? "Vertical W-vector: W=b+ja" : "", p.LeftX, Y, h, p.RightX, Y, h);
    }
    if (GraphCount <= 0) return true;
    const TPenSpec* printerPens[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                      &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        if (!LoadShownGraph(g)) return false;
        const TPenSpec& pen = !printer           ? GraphPen(g)
                              : MonochromeOutput ? PrinterBlackPen
                              : g <= 8           ? *printerPens[g - 1]
                                                 : PrinterPenGeneral;
        if (ShowUpper) DrawWVectorCurve(c, pen, ClipFirst, ClipLast, 'H', p.LeftX, Y, h, h, UpperHMax, UpperVMax);
        if (ShowLower) DrawWVectorCurve(c, pen, ClipFirst, ClipLast, 'V', p.RightX, Y, h, h, LowerHMax, LowerVMax);
    }
    return true;
}

void TWVectorWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.LeftX = LeftPanelX;
    p.RightX = RightPanelX;
    p.AxisY = MainAxisY;
    p.Half = PanelHalfSide;
    p.Unit = GraphUnit10;
    p.LabelWidth = GraphUnit100;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.Grid = &ScreenPenGrid;
    p.Axis = &ScreenPenAxis;
    if (!DrawPage(p, false) || GraphCount <= 0) {
        PaintFooter();
        return;
    }
    const double dpp =
        OffAxisCurrent >= 1 && OffAxisCurrent <= OffAxisCount ? OffAxisOrbits[OffAxisCurrent].DpP : 0.0;
    SetReadoutRows(Panel1, {{"Chromatic variables based on:", ""},
                            {"Central orbit", ""},
                            {"dp/p =", "0.0"},
                            {"Off-axis orbit", ""},
                            {"dp/p =", FixedText(dpp, 8, 5)}});
    PaintFooter();
}

void TWVectorWnd::PaintFooter() { PaintLegendFooter("Graph ", 1); }

void TWVectorWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TWVectorWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, false, Settings.EpsPath, false,
              ShowUpper, ShowLower, false, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

bool TWVectorWnd::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TPage p;
    p.Canvas = &printer.Canvas();
    p.OnScreen = false;
    p.LeftX = PrntX24;
    p.RightX = PrntX76;
    p.AxisY = PrntY37;
    p.Half = PrntLen24;
    p.Unit = PrntLen1;
    p.LabelWidth = 2 * PrntLen10;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    p.Grid = &PrinterPenGrid;
    p.Axis = &PrinterPenAxis;
    p.Canvas->SetBkMode(TRANSPARENT);
    const bool ok = DrawPage(p, true);
    printer.EndDoc();
    return ok;
}

}  // namespace latticor
