// The common part of the orbit plots along s.
#include "graphs/OrbitGraphs.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
std::string Num(double x) { return FixedText(x, 8, 4); }
}  // namespace

TOrbitGraphWindow::TPage TOrbitGraphWindow::ScreenPage() {
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.Left = PlotLeft;
    p.Width = PlotWidth;
    p.UpperAxis = UpperAxisY;
    p.LowerAxis = LowerAxisY;
    p.HalfHeight = HalfFrameHeight;
    p.LeftCentre = LeftPanelX;
    p.RightCentre = RightPanelX;
    p.PanelAxis = MainAxisY;
    p.HalfSide = PanelHalfSide;
    p.Unit = GraphUnit10;
    p.LabelWidth = GraphUnit100;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.BarColour1 = ScreenColourBar1;
    p.BarColour2 = ScreenColourBar2;
    p.BarHeight = GraphUnit20;
    p.BarDash = GraphUnit4 + GraphUnit2;
    p.BarGap = GraphUnit10;
    return p;
}

TOrbitGraphWindow::TPage TOrbitGraphWindow::PrinterPage() {
    TPage p;
    p.Printer = true;
    p.Left = PrntX1;
    p.Width = PrntLen90;
    p.UpperAxis = PrntY19;
    p.LowerAxis = PrntY63;
    p.HalfHeight = PrntLen18;
    p.LeftCentre = PrntX24;
    p.RightCentre = PrntX76;
    p.PanelAxis = PrntY37;
    p.HalfSide = PrntLen24;
    p.Unit = PrntLen1;
    p.LabelWidth = RealSpaceView ? PrntLen10 : 2 * PrntLen10;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    p.BarColour1 = PrinterColourBar1;
    p.BarColour2 = PrinterColourBar2;
    p.BarHeight = 2 * PrntLen1;
    p.BarDash = PrntLen1;
    p.BarGap = PrntLenHalf;
    return p;
}

void TOrbitGraphWindow::SetTouch(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    RefreshTouch(index);
}

void TOrbitGraphWindow::CyclePlanes(int index, const std::string (&captions)[3]) {
    if (ShowUpper && ShowLower) {
        ShowLower = false;
        SetTouch(index, captions[1]);
    } else if (ShowUpper) {
        ShowUpper = false;
        ShowLower = true;
        SetTouch(index, captions[2]);
    } else {
        ShowUpper = ShowLower = true;
        SetTouch(index, captions[0]);
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TOrbitGraphWindow::DrawRealSpaceFrame(const TPage& p, const std::string& upperUnit,
                                           const std::string& lowerUnit, double lowerFactor) {
    TCanvas& c = *p.Canvas;
    const TPenSpec& grid = p.Printer ? PrinterPenGrid : ScreenPenGrid;
    const TPenSpec& axis = p.Printer ? PrinterPenAxis : ScreenPenAxis;
    if (ShowUpper)
        DrawGraphGrid(c, grid, axis, false, false, p.Left, p.UpperAxis, 0, p.Width, p.HalfHeight, p.HalfHeight,
                      HorzGridIntervals, VertGridIntervals);
    if (ShowLower)
        DrawGraphGrid(c, grid, axis, false, false, p.Left, p.LowerAxis, 0, p.Width, p.HalfHeight, p.HalfHeight,
                      HorzGridIntervals, VertGridIntervals);
    const std::string upperTitle = ShowUpper ? "Dist. [m]" : "", lowerTitle = ShowLower ? "Dist. [m]" : "";
    DrawHorizontalAxisLabels(c, !p.Printer, *p.Font, p.TitleColour, upperTitle,
                             ShowUpper ? Num(UpperHMax) : "", ShowUpper ? Num(UpperHMin) : "", lowerTitle,
                             ShowLower ? Num(LowerHMax) : "", ShowLower ? Num(LowerHMin) : "", p.Left, p.UpperAxis,
                             0, p.Width, p.Left, p.LowerAxis, 0, p.Width, p.LabelWidth, p.Unit);
    DrawVerticalAxisLabels(c, !p.Printer, *p.Font, p.TitleColour, ShowUpper ? upperUnit : "",
                           ShowUpper ? Num(UpperVMax) : "", ShowUpper ? Num(-UpperVMax) : "",
                           ShowLower ? lowerUnit : "", ShowLower ? Num(lowerFactor * LowerVMax) : "",
                           ShowLower ? Num(-lowerFactor * LowerVMax) : "", p.Left, p.UpperAxis, p.HalfHeight,
                           p.HalfHeight, p.Left, p.LowerAxis, p.HalfHeight, p.HalfHeight, p.LabelWidth, p.Unit);
}

void TOrbitGraphWindow::DrawPlaneBars(const TPage& p) {
    TCanvas& c = *p.Canvas;
    const bool hm = ShowHMonitors, vm = ShowVMonitors, hc = ShowHCorrectors, vc = ShowVCorrectors;
    const double span = UpperHMax - UpperHMin;
    if (!(span > 0)) return;
    double s = UpperHMin;
    for (int i = RangeFirst; i <= RangeLast; ++i) {
        const int o = TurnOffset(i), k = i - o;
        if (k < 1 || k > UnitCount) continue;
        const TColor colour = (UnitCount > 0 && (o / UnitCount) % 2 == 1) ? p.BarColour2 : p.BarColour1;
        const int x1 = static_cast<int>(std::nearbyint((s - UpperHMin) * p.Width / span));
        s += UnitLength[k];
        const int x2 = static_cast<int>(std::nearbyint((s - UpperHMin) * p.Width / span));
        if (ShowUpper) {
            ShowVMonitors = ShowVCorrectors = false;
            DrawLatticeBarSymbol(c, colour, x1, x2, p.Left, p.UpperAxis, p.BarHeight, p.BarDash, p.BarGap, k);
            ShowVMonitors = vm;
            ShowVCorrectors = vc;
        }
        if (ShowLower) {
            ShowHMonitors = ShowHCorrectors = false;
            DrawLatticeBarSymbol(c, colour, x1, x2, p.Left, p.LowerAxis, p.BarHeight, p.BarDash, p.BarGap, k);
            ShowHMonitors = hm;
            ShowHCorrectors = hc;
        }
    }
}

void TOrbitGraphWindow::DrawLinearOpticsNote(TCanvas& canvas) {
    canvas.Font().Assign(DataFontItalic);
    canvas.Font().SetColor(ScreenColourText);
    DrawLabel(canvas, "Note: Linear optics",
              {CentrePanelX, MainAxisY, CentrePanelX + 2 * GraphUnit200, MainAxisY + GraphUnit20}, DT_CENTER,
              clNone);
}

bool TOrbitGraphWindow::ForEachShownGraph(bool printer, const std::function<void(int, const TPenSpec&)>& draw) {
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
        draw(g, pen);
    }
    return true;
}

int TOrbitGraphWindow::TrajectoryStart() {
    const double s = OrbitX[2 * 5003 - 1];
    return std::isfinite(s) ? std::max(1, static_cast<int>(std::nearbyint(std::clamp(s, 1.0, 5003.0)))) : 1;
}

int TOrbitGraphWindow::WriteEps(bool wall) {
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, wall, Settings.EpsPath,
              NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    return result;
}

void TOrbitGraphWindow::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    DrawPage(ScreenPage());
    PaintFooter();
}

void TOrbitGraphWindow::PaintFooter() { PaintLegendFooter("Graph ", 1); }

bool TOrbitGraphWindow::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TPage p = PrinterPage();
    p.Canvas = &printer.Canvas();
    p.Canvas->SetBkMode(TRANSPARENT);
    const bool ok = DrawPage(p);
    printer.EndDoc();
    return ok;
}

}  // namespace latticor
