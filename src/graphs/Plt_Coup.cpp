// The linear coupling plot window.
#include "graphs/Plt_Coup.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Dlg_GoTo.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
std::string Num(double x) { return FixedText(x, 8, 4); }
std::string Value(double x) { return FixedText(x, 8, 5); }
}  // namespace

// One drawing of the two panels, on screen or on paper.
struct TCouplingWnd::TPage {
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    int LeftX = 0, RightX = 0, AxisY = 0, Half = 0, Unit = 10, LabelWidth = 100;
    const TFont* Font = nullptr;
    const TFont* VectorFont = nullptr;
    TColor TitleColour = 0, TextColour = 0, ChainTextColour = 0;
    TPenSpec Grid, Axis, Initial, Chain, Final;
};

TCouplingWnd::TCouplingWnd(TComponent* owner) : TGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Coup(); };
}

bool TCouplingWnd::FitMode() { return DisplayCode.view() == "FJ"; }

void TCouplingWnd::SetTouchCaption(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
}

void TCouplingWnd::OnCreate_Coup() {
    StoreBase = 0;
    GraphCount = -1;
    GraphWindowCreate();
    SetCaption("LINEAR  COUPLING");
    const bool fit = FitMode();
    for (int t : {TouchU(2), TouchL(2), TouchL(3), TouchU(7), TouchL(7), TouchU(8), TouchL(8), TouchU(11),
                  TouchL(11), TouchU(12)})
        SetTouchCaption(t, "");
    SetTouchCaption(TouchU(3), "Diff");
    SetTouchCaption(TouchL(4), fit ? "" : "GoTo");
    SetTouchCaption(TouchU(5), fit ? "" : "Step +");
    SetTouchCaption(TouchL(5), fit ? "" : "Step -");
    SetTouchCaption(TouchU(6), fit ? "Tag" : "");
    SetTouchCaption(TouchL(6), fit ? "Vectors" : "");
    const TCouplingData& d = CouplingData;
    if (DisplayCode.view() == "JR") {
        double first = 0, second = 0;
        OrbitPlotLimit(first, OrbitX, OrbitZ, 1, PlotPositions, 1, false);
        OrbitPlotLimit(second, OrbitX, OrbitZ, 1, PlotPositions, 2, false);
        FullScale = std::max(first, second);
    } else {
        double m = 0;
        for (double v : {d.InitialReC, d.InitialImC, d.InitialReK, d.InitialImK, d.FinalReC, d.FinalImC, d.FinalReK,
                         d.FinalImK})
            m = std::max(m, std::fabs(v));
        FullScale = NiceAxisStep(m);
    }
    ScaleLayout = 1;
    UpperHMax = UpperVMax = LowerHMax = LowerVMax = FullScale;
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    Panel1->SetVisible(true);
    ObserverBox->SetVisible(true);
    Panel3->SetVisible(true);
    Panel2->SetVisible(fit);
    CurrentElement = d.CoupPosition;
    CorrectionsPending = true;
    ShowCorrections = false;
    CouplingData.ShowTags = true;
    HandleTouch6L();
    CouplingWnd = this;
}

void TCouplingWnd::HandleTouch3U() {
    std::string next;
    if (ShowUpper && ShowLower) {
        ShowLower = false;
        next = "Sum";
    } else if (ShowUpper) {
        ShowUpper = false;
        ShowLower = true;
        next = "Both";
    } else {
        ShowUpper = ShowLower = true;
        next = "Diff";
    }
    SetTouchCaption(TouchU(3), next);
    RepaintPlot();
}

void TCouplingWnd::HandleTouch4L() {
    if (FitMode()) return;
    int result = 0, line = 1;
    ExecLineDialog(this, result, line);
    if (result != mrOk) return;
    if (line < 1 || line > UnitCount + 1) {
        ShowErrorCode("PLEASE RE-EDIT", 1003);
        return;
    }
    CurrentElement = line;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch5U() {
    if (FitMode()) return;
    CurrentElement = CurrentElement < UnitCount ? CurrentElement + 1 : 1;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch5L() {
    if (FitMode()) return;
    CurrentElement = CurrentElement < 2 ? UnitCount : CurrentElement - 1;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch6U() {
    if (!FitMode()) return;
    CouplingData.ShowTags = !CouplingData.ShowTags;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch6L() {
    if (!FitMode()) return;
    TCouplingData& d = CouplingData;
    if (CorrectionsPending) {
        for (int k = 1; k <= 6; ++k)
            for (int j = 1; j <= 6; ++j) d.FitContribution[k][j] = d.FitStrength[k] * d.FitResponse[j][k];
        // The scale takes in every point of the chain, so that the whole chain stays in the panels.
        double m = FullScale;
        const double initial[4] = {d.InitialReC, d.InitialImC, d.InitialReK, d.InitialImK};
        for (int j = 1; j <= 4; ++j) {
            double sum = initial[j - 1];
            for (int k = 1; k <= 6; ++k) {
                sum += d.FitContribution[k][j];
                m = std::max(m, std::fabs(sum));
            }
        }
        FullScale = NiceAxisStep(m);
        UpperHMax = UpperVMax = LowerHMax = LowerVMax = FullScale;
        CorrectionsPending = false;
    }
    ShowCorrections = !ShowCorrections;
    RepaintPlot();
}

void TCouplingWnd::DrawPage(const TPage& p) {
    TCanvas& c = *p.Canvas;
    TCouplingData& d = CouplingData;
    const bool fit = FitMode();
    const int h = p.Half, Y = p.AxisY, u = p.Unit;
    if (ShowUpper) DrawGraphGrid(c, p.Grid, p.Axis, false, false, p.LeftX, Y, h, h, h, h, HorzGridIntervals,
                                 VertGridIntervals);
    if (ShowLower) DrawGraphGrid(c, p.Grid, p.Axis, false, false, p.RightX, Y, h, h, h, h, HorzGridIntervals,
                                 VertGridIntervals);
    const std::string diffP = StrInt(DiffResonanceP), sumP = StrInt(SumResonanceP);
    if (p.OnScreen) {
        const int ty = Y - h - GraphUnit30;
        if (ShowUpper)
            DrawTitleBox(c, GraphFontBold, "Difference resonance", DiffResSummed ? "(summed mode)" : "(single mode)",
                         DiffResSummed ? "Qx-Qz=p summed over all p" : "Qx-Qz=" + diffP, p.LeftX, ty, 2);
        if (ShowLower)
            DrawTitleBox(c, GraphFontBold, "Sum resonance", SumResSummed ? "(summed mode)" : "(single mode)",
                         SumResSummed ? "Qx+Qz=p summed over all p" : "Qx+Qz=" + sumP, p.RightX, ty, 2);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30,
                          !ShowUpper       ? ""
                          : DiffResSummed ? "Diff. resonance Qx-Qz=p summed over all p"
                                          : "Diff. resonance Qx-Qz=" + diffP,
                          !ShowLower      ? ""
                          : SumResSummed ? "Sum resonance Qx+Qz=p summed over all p"
                                         : "Sum resonance Qx+Qz=" + sumP,
                          p.LeftX, Y, h, p.RightX, Y, h);
    }
    DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, DiffResSummed ? "Re. CA" : "Re. C",
                             Num(UpperHMax), Num(-UpperHMax), SumResSummed ? "Re. KA" : "Re. K", Num(LowerHMax),
                             Num(-LowerHMax), p.LeftX, Y, h, h, p.RightX, Y, h, h, p.LabelWidth, u);
    DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, DiffResSummed ? "Im. CA" : "Im. C",
                           Num(UpperVMax), Num(-UpperVMax), SumResSummed ? "Im. KA" : "Im. K", Num(LowerVMax),
                           Num(-LowerVMax), p.LeftX, Y, h, h, p.RightX, Y, h, h, p.LabelWidth, u);
    if (p.OnScreen && !fit) {
        d.CoupPosition = CurrentElement;
        d.InitialReC = OrbitX[2 * CurrentElement - 1];
        d.InitialImC = OrbitX[2 * CurrentElement];
        d.InitialReK = OrbitZ[2 * CurrentElement - 1];
        d.InitialImK = OrbitZ[2 * CurrentElement];
    }
    auto tip = [&](bool upper, double re, double im) {
        int x = 0, y = 0;
        GraphToPixel(upper ? p.LeftX : p.RightX, h, re, im, Y, h, 0, upper ? UpperHMax : LowerHMax,
                     upper ? UpperVMax : LowerVMax, x, y);
        return TPoint{x, y};
    };
    c.Font().Assign(*p.VectorFont);
    c.SetBkMode(TRANSPARENT);
    auto text = [&](int x, int y, const std::string& t, TColor colour) {
        c.Font().SetColor(colour);
        c.SetBkMode(TRANSPARENT);
        c.TextOut(x, y, t);
    };
    auto vector = [&](bool upper, const TPenSpec& pen, double re, double im, const std::string& tag) {
        const int cx = upper ? p.LeftX : p.RightX;
        const TPoint t = tip(upper, re, im);
        SelectPen(c, pen);
        c.MoveTo(cx, Y);
        c.LineTo(t.X, t.Y);
        if (!d.ShowTags) return;
        // On screen the tag stands beside the tip ("Final" at the centre), on paper at the vector's middle.
        if (!p.OnScreen) text((cx + t.X) / 2, (Y + t.Y) / 2, tag, p.TextColour);
        else if (tag == "Initial") text(t.X + u, t.Y, tag, p.TextColour);
        else text(cx + u, Y, tag, p.TextColour);
    };
    if (ShowUpper) vector(true, p.Initial, d.InitialReC, d.InitialImC, "Initial");
    if (ShowLower) vector(false, p.Initial, d.InitialReK, d.InitialImK, "Initial");
    if (!fit) return;
    if (ShowCorrections) {
        const bool drawn[7] = {false, CoupFitDiff, CoupFitDiff, CoupFitSum, CoupFitSum, CoupFitTunes, CoupFitTunes};
        auto chain = [&](bool upper, int j, double re0, double im0) {
            double re = re0, im = im0;
            TPoint from = tip(upper, re, im);
            for (int k = 1; k <= 6; ++k) {
                re += d.FitContribution[k][j];
                im += d.FitContribution[k][j + 1];
                if (!drawn[k]) continue;
                const TPoint to = tip(upper, re, im);
                SelectPen(c, p.Chain);
                c.MoveTo(from.X, from.Y);
                c.LineTo(to.X, to.Y);
                if (d.ShowTags) text((from.X + to.X) / 2, (from.Y + to.Y) / 2, StrInt(k), p.ChainTextColour);
                from = to;
            }
        };
        if (ShowUpper) chain(true, 1, d.InitialReC, d.InitialImC);
        if (ShowLower) chain(false, 3, d.InitialReK, d.InitialImK);
    }
    if (ShowUpper) vector(true, p.Final, d.FinalReC, d.FinalImC, "Final");
    if (ShowLower) vector(false, p.Final, d.FinalReK, d.FinalImK, "Final");
}

void TCouplingWnd::PaintPlot() {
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
    p.VectorFont = &GraphFont;
    p.TitleColour = ScreenColourTitles;
    p.TextColour = ScreenColourText;
    p.ChainTextColour = 0x00FFFF;
    p.Grid = ScreenPenGrid;
    p.Axis = ScreenPenAxis;
    p.Initial = {ScreenColourLine3, 2, PenSolid};
    p.Chain = {ScreenColourGeneralLine, 2, PenSolid};
    p.Final = {ScreenColourLine2, 2, PenSolid};
    DrawPage(p);
    if (!UnitCount) return;
    DrawLatticeLocator();
    MoveLocatorMarker(0, std::clamp(CurrentElement, 1, UnitCount + 1));
    const TCouplingData& d = CouplingData;
    SetReadoutRows(Panel1, {{"Initial Coupling Vectors (Pink)", ""},
                            {"Re.C", Value(d.InitialReC)},
                            {"Im.C", Value(d.InitialImC)},
                            {"Re.K", Value(d.InitialReK)},
                            {"Im.K", Value(d.InitialImK)}});
    if (FitMode())
        SetReadoutRows(Panel2, {{"Final Coupling Vectors (Cyan)", ""},
                                {"Re.C", Value(d.FinalReC)},
                                {"Im.C", Value(d.FinalImC)},
                                {"Re.K", Value(d.FinalReK)},
                                {"Im.K", Value(d.FinalImK)}});
    const int e = std::clamp(CurrentElement, 1, UnitCount + 1);
    SetReadoutRows(Panel3, {{"Name :", std::string(UnitName[e].view())},
                            {"Alias :", std::string(UnitAlias[e].view())},
                            {"Type :", std::string(UnitType[e].view())},
                            {"Index:", StrInt(CurrentElement, 4)}});
}

void TCouplingWnd::PaintFooter() { ClearBox(*GraphFooter, ScreenColourBackground); }

void TCouplingWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TCouplingWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, -UpperVMax, -LowerVMax, UpperHMax, LowerHMax,
              UpperHMin, LowerHMin, CurrentGraph, PlotPositions, AllGraphs, ShowCorrections, Settings.EpsPath,
              NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(result == 2   ? "Error when reading temporary graph files"
               : result == 3 ? "Routine not found for this graph type."
                             : "Reason not found",
               "ERROR", MB_OK | MB_ICONERROR);
}

bool TCouplingWnd::PrintGraph() {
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
    p.VectorFont = &PrintFont15;
    p.TitleColour = PrinterColourTitles;
    p.TextColour = p.ChainTextColour = clBlack;
    p.Grid = PrinterPenGrid;
    p.Axis = PrinterPenAxis;
    p.Initial = MonochromeOutput ? PrinterBlackPen : PrinterPenLine4;
    p.Chain = MonochromeOutput ? PrinterBlackPen : PrinterPenLine7;
    // The final vectors keep a pen of their own in black and white, so they stand apart from the chain.
    p.Final = MonochromeOutput ? PrinterPenLine8 : PrinterPenLine6;
    p.Canvas->SetBkMode(TRANSPARENT);
    DrawPage(p);
    printer.EndDoc();
    return true;
}

}  // namespace latticor
