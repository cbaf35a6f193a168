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
// The larger magnitude of the extremes of one member of both planes' pairs over positions 1..n + 1.
double Extent(int n, int column) {
    // Starting from zero makes the result zero or more, and taking both tables together gives the
    // two planes a common extent.
    double m = 0;
    for (const PosPairTable* t : {&ResultPairsX, &ResultPairsZ})
        m = std::max({m, std::fabs(PairArrayMax(*t, 1, n, column)), std::fabs(PairArrayMin(*t, 1, n, column))});
    return m;
}
}  // namespace

TWVectorWnd::TWVectorWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-wvector.html");
    OnCreate = [this](TObject*) { OnCreate_WVec(); };
}

void TWVectorWnd::OnCreate_WVec() {
    // The graph family and count are set before GraphWindowCreate, the order to keep when changing
    // this method.
    StoreBase = WVectorGraphFamily;
    GraphCount = WVectorGraphCount;
    GraphWindowCreate();
    SetCaption("CHROMATIC  VARIABLES  W-VECTOR");
    ClearTouches({TouchU(2), TouchL(3), TouchU(11), TouchL(11), TouchU(12)});
    SetTouch(TouchU(3), "Horiz.");
    const int n = PlotPositions;
    // Member 1 of a pair is the horizontal coordinate and member 2 the vertical one. Both panels
    // take the same scales, so the curves of the two planes can be compared directly.
    UpperHMax = LowerHMax = NiceAxisStep(Extent(n, 1));
    UpperVMax = LowerVMax = NiceAxisStep(Extent(n, 2));
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    Panel1->SetVisible(true);
    KeepPointerIn(WVectorWnd);
}

void TWVectorWnd::HandleTouch3U() { CyclePlanes(TouchU(3), {"Horiz.", "Vert.", "Hor+Vert"}); }

void TWVectorWnd::DrawWVectorCurve(TCanvas& canvas, const TPenSpec& pen, int first, int last, char plane, int x0,
                                   int axisY, int halfWidth, int halfHeight, double hMax, double vMax) {
    const PosPairTable& pairs = plane == 'H' ? ResultPairsX : ResultPairsZ;
    SelectPen(canvas, pen);
    int x = 0, y = 0;
    // The pairs lie flat and are counted from 1: position i has its first member at 2i - 1 and its
    // second at 2i, so position 3 uses entries 5 and 6. The first position just places the pen.
    GraphToPixel(x0, halfWidth, pairs[2 * first - 1], pairs[2 * first], axisY, halfHeight, 0, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    // A range of units has one more position than units, so the curve goes on to last + 1: units 1
    // to 4 give five points.
    for (int i = first + 1; i <= last + 1; ++i) {
        GraphToPixel(x0, halfWidth, pairs[2 * i - 1], pairs[2 * i], axisY, halfHeight, 0, hMax, vMax, x, y);
        canvas.LineTo(x, y);
    }
}

bool TWVectorWnd::DrawPage(const TPlotPage& p) {
    DrawFrames(p, true, PhaseSpace("b-x", "a-x", UpperHMax, UpperVMax), PhaseSpace("b-z", "a-z", LowerHMax, LowerVMax));
    DrawFrameTitles(p, true, {"Horizontal W-vector", "W=b+ja", "", "Horizontal W-vector: W=b+ja"},
                    {"Vertical W-vector", "W=b+ja", "", "Vertical W-vector: W=b+ja"});
    TCanvas& c = *p.Canvas;
    const int h = p.HalfSide, Y = p.PanelAxis;
    // The callback ignores the graph number, and the curves are read from ResultPairsX and
    // ResultPairsZ, so those tables have to hold the graph being visited. The returned flag tells
    // PaintPlot whether to fill the readout.
    return ForEachShownGraph(p.Printer, [&](int, const TPenSpec& pen) {
        if (ShowUpper)
            DrawInFrame(c, p.Panel(true), [&] {
                DrawWVectorCurve(c, pen, ClipFirst, ClipLast, 'H', p.LeftCentre, Y, h, h, UpperHMax, UpperVMax);
            });
        if (ShowLower)
            DrawInFrame(c, p.Panel(false), [&] {
                DrawWVectorCurve(c, pen, ClipFirst, ClipLast, 'V', p.RightCentre, Y, h, h, LowerHMax, LowerVMax);
            });
    });
}

void TWVectorWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    if (DrawPage(ScreenPage()) && GraphCount > 0) {
        // Records are counted from 1, so the chosen index is checked against both ends before it
        // is used; outside them the readout shows a deviation of zero.
        const double dpp =
            OffAxisCurrent >= 1 && OffAxisCurrent <= OffAxisCount ? OffAxisOrbits[OffAxisCurrent].DpP : 0.0;
        SetReadoutRows(Panel1, {{"Chromatic variables based on:", ""},
                                {"Central orbit", ""},
                                {"dp/p =", "0.0"},
                                {"Off-axis orbit", ""},
                                {"dp/p =", FixedText(dpp, 8, 5)}});
    }
    PaintFooter();
}

void TWVectorWnd::PaintFooter() { PaintLegendFooter("Graph ", 1); }

void TWVectorWnd::HandleTouch14U() {
    // The common handler runs first, because the decision to print rests on OutputConfirmed as it
    // stands afterwards.
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TWVectorWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (EpsChosen()) ReportEps(WriteEps(false, false));
}

TGraphWindow::TPlotPage TWVectorWnd::PrinterPage() {
    TPlotPage p = TGraphWindow::PrinterPage();
    // The common printer page is taken over unchanged except for the label widths, which are set
    // to twice PrntLen10.
    p.HLabelWidth = p.VLabelWidth = 2 * PrntLen10;
    return p;
}

}  // namespace latticor
