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
std::string Num(double x) { return FixedText(x, 8, 4); }
double MaxMagnitude(const PosTable& a, const PosTable& b, int n) {
    return std::max(std::max(std::fabs(ArrayMax(a, 1, n)), std::fabs(ArrayMin(a, 1, n))),
                    std::max(std::fabs(ArrayMax(b, 1, n)), std::fabs(ArrayMin(b, 1, n))));
}
}  // namespace

struct TDispWnd::TPage {
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    // Real space: frame left, width, the two axes and the half height; phase space: the two panel centres on
    // one axis and the half side.
    int Left = 0, Width = 0, UpperAxis = 0, LowerAxis = 0, HalfHeight = 0;
    int LeftCentre = 0, RightCentre = 0, PanelAxis = 0, HalfSide = 0;
    int Unit = 10, LabelWidth = 100;
    const TFont* Font = nullptr;
    TColor TitleColour = 0, BarColour = 0;
    int BarHeight = 20, BarDash = 6, BarGap = 10;
};

TDispWnd::TDispWnd(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Disp(); };
}

void TDispWnd::OnCreate_Disp() {
    StoreBase = 400;
    GraphCount = TwissGraphCount;
    GraphWindowCreate();
    SetCaption("DISPERSION PLOTS");
    auto caption = [this](int index, const std::string& text) {
        TouchCaption[2 * index] = text;
        TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
    };
    caption(TouchU(2), "");
    caption(TouchL(3), "");
    caption(TouchU(12), "");
    caption(TouchU(4), "Horiz.");
    caption(TouchU(11), "Real Sp.");
    const int n = PlotPositions;
    const double ds = NiceAxisStep(MaxMagnitude(DispX, DispZ, n));
    const double dps = NiceAxisStep(MaxMagnitude(DispPrimeX, DispPrimeZ, n));
    double nm = 0;
    for (int i = 1; i <= n + 1; ++i)
        for (bool h : {true, false}) {
            double d = 0, dp = 0;
            if (Value(h, i, d, dp)) nm = std::max({nm, std::fabs(d), std::fabs(dp)});
        }
    const double ns = NiceAxisStep(nm);
    NormScaleMemory = {ns, ns, ns, ns};
    ScaleMemory[0] = ScaleMemory[2] = ds;
    ScaleMemory[1] = ScaleMemory[3] = dps;
    RealSpaceHRange = {0, UnitLength[UnitCount + 1] > 0 ? UnitLength[UnitCount + 1] : 1.0};
    RealSpaceGrid = {10, 4};
    PhaseSpaceGrid = {10, 10};
    UpperHMax = LowerHMax = ds;
    UpperVMax = LowerVMax = dps;
    RealSpaceView = false;
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    DispWnd = this;
}

bool TDispWnd::Value(bool horizontal, int i, double& d, double& dp) const {
    d = horizontal ? DispX[i] : DispZ[i];
    dp = horizontal ? DispPrimeX[i] : DispPrimeZ[i];
    if (!NormalisedView) return true;
    const double beta = horizontal ? BetaX[i] : BetaZ[i], alpha = horizontal ? AlphaX[i] : AlphaZ[i];
    if (!(beta > 0)) return false;  // no normalised value where beta is not positive: the curve has a gap
    const double r = std::sqrt(beta);
    dp = dp * r + alpha * d / r;
    d = d / r;
    return true;
}

void TDispWnd::RestoreScales() {
    const auto& m = NormalisedView ? NormScaleMemory : std::array<double, 4>{ScaleMemory[0], ScaleMemory[1],
                                                                            ScaleMemory[2], ScaleMemory[3]};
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
    if (RealSpaceView) TGraphWindow::HandleTouch3L();
}

void TDispWnd::HandleTouch4U() {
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

void TDispWnd::HandleTouch11U() {
    TGraphWindow::HandleTouch11U();
    if (RealSpaceView) {
        TouchCaption[2 * TouchL(3)] = "Show";
        TouchCaption[2 * TouchL(3) + 1] = " Show";
        ScaleLayout = 2;
        HorzGridIntervals = RealSpaceGrid[0];
        VertGridIntervals = RealSpaceGrid[1];
        SetDisplayCode("DC");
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
    RestoreScales();
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
    RefreshTouch(TouchL(3));
}

void TDispWnd::HandleTouch11L() {
    TGraphWindow::HandleTouch11L();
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
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, false, Settings.EpsPath,
              NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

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
        s += UnitLength[k];
        const bool prevValid = valid;
        valid = Value(horizontal, k + 1, d, dp);
        GraphToPixel(frameLeft, frameWidth, s, valid ? d : 0, axisY, halfHeight, hMin, hMax, vMax, x, y);
        if (k < clipFirst || k > clipLast || !valid || !prevValid) canvas.MoveTo(x, y);
        else canvas.LineTo(x, y);
    }
}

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
        if (valid && prevValid) canvas.LineTo(x, y);
        else canvas.MoveTo(x, y);
    }
}

bool TDispWnd::DrawPage(const TPage& p, bool printer) {
    TCanvas& c = *p.Canvas;
    const TPenSpec& grid = printer ? PrinterPenGrid : ScreenPenGrid;
    const TPenSpec& axis = printer ? PrinterPenAxis : ScreenPenAxis;
    const int a = p.Unit, b = p.LabelWidth;
    if (RealSpaceView) {
        if (ShowUpper)
            DrawGraphGrid(c, grid, axis, false, false, p.Left, p.UpperAxis, 0, p.Width, p.HalfHeight, p.HalfHeight,
                          HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, grid, axis, false, false, p.Left, p.LowerAxis, 0, p.Width, p.HalfHeight, p.HalfHeight,
                          HorzGridIntervals, VertGridIntervals);
        DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "Dist. [m]", Num(UpperHMax), Num(UpperHMin),
                                 "Dist. [m]", Num(LowerHMax), Num(LowerHMin), p.Left, p.UpperAxis, 0, p.Width, p.Left,
                                 p.LowerAxis, 0, p.Width, b, a);
        const std::string unit = NormalisedView ? "[m1/2]" : "[m]";
        DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, unit, Num(UpperVMax), Num(-UpperVMax), unit,
                               Num(LowerVMax), Num(-LowerVMax), p.Left, p.UpperAxis, p.HalfHeight, p.HalfHeight,
                               p.Left, p.LowerAxis, p.HalfHeight, p.HalfHeight, b, a);
        if (!printer) {
            const std::string l2 = NormalisedView ? "normalised" : "dispersion";
            const std::string l3 = NormalisedView ? "dispersion" : "function";
            if (ShowUpper) DrawTitleBox(c, GraphFontBold, "Horizontal", l2, l3, PlotLeft, UpperAxisY - HalfFrameHeight, 1);
            if (ShowLower) DrawTitleBox(c, GraphFontBold, "Vertical", l2, l3, PlotLeft, LowerAxisY - HalfFrameHeight, 1);
        } else {
            DrawPrinterTitles(*this, c, PrintFont30,
                              NormalisedView ? "Horizontal normalised dispersion" : "Horizontal dispersion function",
                              NormalisedView ? "Vertical normalised dispersion" : "Vertical dispersion function",
                              p.Left, p.UpperAxis, p.HalfHeight, p.Left, p.LowerAxis, p.HalfHeight);
        }
        // Each bar shows the monitors and correctors of its own plane.
        const bool hm = ShowHMonitors, vm = ShowVMonitors, hc = ShowHCorrectors, vc = ShowVCorrectors;
        double s = UpperHMin;
        for (int k = RangeFirst; k <= RangeLast && k <= UnitCount; ++k) {
            const int x1 = static_cast<int>(std::nearbyint((s - UpperHMin) * p.Width / (UpperHMax - UpperHMin)));
            s += UnitLength[k];
            const int x2 = static_cast<int>(std::nearbyint((s - UpperHMin) * p.Width / (UpperHMax - UpperHMin)));
            if (ShowUpper) {
                ShowVMonitors = ShowVCorrectors = false;
                DrawLatticeBarSymbol(c, p.BarColour, x1, x2, p.Left, p.UpperAxis, p.BarHeight, p.BarDash, p.BarGap, k);
                ShowVMonitors = vm;
                ShowVCorrectors = vc;
            }
            if (ShowLower) {
                ShowHMonitors = ShowHCorrectors = false;
                DrawLatticeBarSymbol(c, p.BarColour, x1, x2, p.Left, p.LowerAxis, p.BarHeight, p.BarDash, p.BarGap, k);
                ShowHMonitors = hm;
                ShowHCorrectors = hc;
            }
        }
    } else {
        if (ShowUpper)
            DrawGraphGrid(c, grid, axis, false, false, p.LeftCentre, p.PanelAxis, p.HalfSide, p.HalfSide, p.HalfSide,
                          p.HalfSide, HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, grid, axis, false, false, p.RightCentre, p.PanelAxis, p.HalfSide, p.HalfSide, p.HalfSide,
                          p.HalfSide, HorzGridIntervals, VertGridIntervals);
        const bool n = NormalisedView;
        DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, n ? "Dn x [m1/2]" : "Dx [m]", Num(UpperHMax),
                                 Num(-UpperHMax), n ? "Dn z [m1/2]" : "Dz [m]", Num(LowerHMax), Num(-LowerHMax),
                                 p.LeftCentre, p.PanelAxis, p.HalfSide, p.HalfSide, p.RightCentre, p.PanelAxis,
                                 p.HalfSide, p.HalfSide, b, a);
        DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, n ? "Dn'x [m1/2]" : "D'x [rad]",
                               Num(UpperVMax), Num(-UpperVMax), n ? "Dn'z [m1/2]" : "D'z [rad]", Num(LowerVMax),
                               Num(-LowerVMax), p.LeftCentre, p.PanelAxis, p.HalfSide, p.HalfSide, p.RightCentre,
                               p.PanelAxis, p.HalfSide, p.HalfSide, b, a);
        if (!printer) {
            const int y = MainAxisY - PanelHalfSide - GraphUnit30;
            if (ShowUpper)
                DrawTitleBox(c, GraphFontBold, n ? "Horizontal, normalised" : "Horizontal",
                             n ? "dispersion" : "dispersion function", "", LeftPanelX, y, 2);
            if (ShowLower)
                DrawTitleBox(c, GraphFontBold, n ? "Vertical, normalised" : "Vertical",
                             n ? "dispersion" : "dispersion function", "", RightPanelX, y, 2);
        } else {
            DrawPrinterTitles(*this, c, PrintFont30,
                              n ? "Horizontal normalised dispersion" : "Horizontal dispersion function",
                              n ? "Vertical normalised dispersion" : "Vertical dispersion function", p.LeftCentre,
                              p.PanelAxis, p.HalfSide, p.RightCentre, p.PanelAxis, p.HalfSide);
        }
    }
    if (GraphCount <= 0) return true;
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    const TPenSpec* printerPens[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                      &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    for (int g = first; g <= last; ++g) {
        if (!LoadShownGraph(g)) return false;
        const TPenSpec& pen = !printer ? GraphPen(g)
                              : MonochromeOutput ? PrinterBlackPen
                              : g <= 8 ? *printerPens[g - 1] : PrinterPenGeneral;
        if (RealSpaceView) {
            if (ShowUpper)
                CDispGraph(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, true, p.Left, p.UpperAxis,
                           p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
            if (ShowLower)
                CDispGraph(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, false, p.Left, p.LowerAxis,
                           p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
        } else {
            if (ShowUpper)
                PDispGraph(c, pen, ClipFirst, ClipLast, true, p.LeftCentre, p.PanelAxis, p.HalfSide, p.HalfSide,
                           UpperHMax, UpperVMax);
            if (ShowLower)
                PDispGraph(c, pen, ClipFirst, ClipLast, false, p.RightCentre, p.PanelAxis, p.HalfSide, p.HalfSide,
                           LowerHMax, LowerVMax);
        }
    }
    return true;
}

void TDispWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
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
    p.BarColour = ScreenColourBar1;
    p.BarHeight = GraphUnit20;
    p.BarDash = GraphUnit4 + GraphUnit2;
    p.BarGap = GraphUnit10;
    DrawPage(p, false);
    PaintFooter();
}

void TDispWnd::PaintFooter() {
    PaintLegendFooter("Graph ", 1);
}

bool TDispWnd::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TPage p;
    p.Canvas = &printer.Canvas();
    p.OnScreen = false;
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
    p.BarColour = PrinterColourBar1;
    p.BarHeight = 2 * PrntLen1;
    p.BarDash = PrntLen1;
    p.BarGap = PrntLenHalf;
    p.Canvas->SetBkMode(TRANSPARENT);
    const bool ok = DrawPage(p, true);
    printer.EndDoc();
    return ok;
}

}  // namespace latticor
