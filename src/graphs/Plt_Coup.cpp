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
// Shows the difference coefficient C and the sum coefficient K as vectors in two complex-plane
// panels, with readouts beside them. OnCreate_Coup sets scales and flags, the touch handlers
// change the position or a flag and repaint, and PaintPlot draws the page before it fills the
// readouts. That order matters: when stepping along the lattice, drawing on screen loads the
// vectors of the current position into the shared CouplingData, which the readouts then show. In
// fit mode the data stay as they are, and the chain of contributions and the final vectors are
// added. Screen and paper share one drawing routine and differ in the style handed to it.
std::string Value(double x) { return FixedText(x, 8, 5); }
}  // namespace

// One drawing of the two panels, on screen or on paper: the page and the fonts, colours and pens of the
// vectors.
struct TCouplingWnd::TVectorStyle {
    // Points to a shared font that is not copied here, so the font must outlive the style; the
    // pens and colours are held by value.
    const TFont* VectorFont = nullptr;
    TColor TextColour = 0, ChainTextColour = 0;
    TPenSpec Initial, Chain, Final;
};

TCouplingWnd::TCouplingWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-coupling.html");
    OnCreate = [this](TObject*) { OnCreate_Coup(); };
}

// Reads the display code on each call and keeps no copy, so touches and drawing both follow the
// code as it stands at that moment.
bool TCouplingWnd::FitMode() { return DisplayCode.view() == "FJ"; }

void TCouplingWnd::OnCreate_Coup() {
    StoreBase = 0;
    GraphCount = -1;
    GraphWindowCreate();
    SetCaption("LINEAR  COUPLING");
    const bool fit = FitMode();
    ClearTouches({TouchU(2), TouchL(2), TouchL(3), TouchU(7), TouchL(7), TouchU(8), TouchL(8), TouchU(11),
                  TouchL(11), TouchU(12)});
    // Captions follow the mode: stepping and GoTo are blank in a fit, Tag and Vectors are blank
    // otherwise. The handlers repeat the same FitMode test, so a blank touch does nothing when
    // pressed.
    SetTouch(TouchU(3), "Diff");
    SetTouch(TouchL(4), fit ? "" : "GoTo");
    SetTouch(TouchU(5), fit ? "" : "Step +");
    SetTouch(TouchL(5), fit ? "" : "Step -");
    SetTouch(TouchU(6), fit ? "Tag" : "");
    SetTouch(TouchL(6), fit ? "Vectors" : "");
    const TCouplingData& d = CouplingData;
    // For this code the scale covers the tables over the plotted positions, so it need not change
    // while stepping; otherwise it comes from the eight initial and final components. With 0.012
    // and -0.03 as the largest of them, 0.03 goes to NiceAxisStep.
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
    // One value for all four half ranges keeps C and K comparable by length from panel to panel.
    UpperHMax = UpperVMax = LowerHMax = LowerVMax = FullScale;
    HorzGridIntervals = VertGridIntervals = 10;
    LayoutGraphWindow();
    Panel1->SetVisible(true);
    ObserverBox->SetVisible(true);
    Panel3->SetVisible(true);
    Panel2->SetVisible(fit);
    // Takes up the position stored by DrawPage in CouplingData, so a window opened again starts
    // where stepping last stood.
    CurrentElement = d.CoupPosition;
    // Both flags must be set before HandleTouch6L below: in fit mode that call works out the
    // contributions and flips ShowCorrections to true, so the window opens with the chain shown.
    // Outside a fit it returns at once and the chain stays off.
    CorrectionsPending = true;
    ShowCorrections = false;
    CouplingData.ShowTags = true;
    HandleTouch6L();
    KeepPointerIn(CouplingWnd);
}

void TCouplingWnd::HandleTouch3U() { CyclePlanes(TouchU(3), {"Diff", "Sum", "Both"}); }

void TCouplingWnd::HandleTouch4L() {
    if (FitMode()) return;
    int result = 0, line = 1;
    ExecLineDialog(this, result, line);
    if (result != mrOk) return;
    // Accepts one position more than there are elements, the end of the lattice. With 50 elements
    // 51 is valid, while 0 and 52 are refused and leave the position unchanged.
    if (line < 1 || line > UnitCount + 1) {
        ShowErrorCode("PLEASE RE-EDIT", 1003);
        return;
    }
    CurrentElement = line;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch5U() {
    if (FitMode()) return;
    // Wraps from the last element to the first. With 50 elements, 49 goes to 50, and both 50 and
    // the end position 51 go to 1.
    CurrentElement = CurrentElement < UnitCount ? CurrentElement + 1 : 1;
    RepaintPlot();
}

void TCouplingWnd::HandleTouch5L() {
    if (FitMode()) return;
    // The reverse wrap: with 50 elements, 1 goes to 50, and the end position 51 also steps back to
    // 50.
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
    // Runs once after creation; later presses only switch the chain on or off and leave the scale
    // alone.
    if (CorrectionsPending) {
        // The indices swap: the response is stored by quantity then family, the contribution by
        // family then quantity. Columns 1 and 2 hold the real and imaginary parts of C, 3 and 4
        // those of K; the chain uses no others.
        for (int k = 1; k <= 6; ++k)
            for (int j = 1; j <= 6; ++j) d.FitContribution[k][j] = d.FitStrength[k] * d.FitResponse[j][k];
        // The scale takes in every point of the chain, so that the whole chain stays in the panels.
        double m = FullScale;
        // Same order as columns 1 to 4 of the contributions, so that each running sum starts from
        // its own component.
        const double initial[4] = {d.InitialReC, d.InitialImC, d.InitialReK, d.InitialImK};
        for (int j = 1; j <= 4; ++j) {
            double sum = initial[j - 1];
            // Checks every partial sum, since the chain may swing out and return: from 0.02,
            // contributions of 0.05 and -0.04 reach 0.07 before ending at 0.03, and the panel must
            // hold 0.07.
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

void TCouplingWnd::DrawPage(const TPlotPage& p, const TVectorStyle& v) {
    TCanvas& c = *p.Canvas;
    TCouplingData& d = CouplingData;
    const bool fit = FitMode();
    const int h = p.HalfSide, Y = p.PanelAxis, u = p.Unit;
    const std::string diffP = StrInt(DiffResonanceP), sumP = StrInt(SumResonanceP);
    DrawFrames(p, true,
               PhaseSpace(DiffResSummed ? "Re. CA" : "Re. C", DiffResSummed ? "Im. CA" : "Im. C", UpperHMax, UpperVMax),
               PhaseSpace(SumResSummed ? "Re. KA" : "Re. K", SumResSummed ? "Im. KA" : "Im. K", LowerHMax, LowerVMax));
    DrawFrameTitles(p, true,
                    {"Difference resonance", DiffResSummed ? "(summed mode)" : "(single mode)",
                     DiffResSummed ? "Qx-Qz=p summed over all p" : "Qx-Qz=" + diffP,
                     DiffResSummed ? "Diff. resonance Qx-Qz=p summed over all p" : "Diff. resonance Qx-Qz=" + diffP},
                    {"Sum resonance", SumResSummed ? "(summed mode)" : "(single mode)",
                     SumResSummed ? "Qx+Qz=p summed over all p" : "Qx+Qz=" + sumP,
                     SumResSummed ? "Sum resonance Qx+Qz=p summed over all p" : "Sum resonance Qx+Qz=" + sumP});
    // Loads the vectors of the current position. The tables hold pairs, real part at 2i - 1 and
    // imaginary part at 2i, so position 3 uses 5 and 6. A printed page skips this and draws what
    // CouplingData already holds.
    if (p.OnScreen() && !fit) {
        d.CoupPosition = CurrentElement;
        d.InitialReC = OrbitX[2 * CurrentElement - 1];
        d.InitialImC = OrbitX[2 * CurrentElement];
        d.InitialReK = OrbitZ[2 * CurrentElement - 1];
        d.InitialImK = OrbitZ[2 * CurrentElement];
    }
    // Turns a complex value into a pixel of the chosen panel. The zero for the lower horizontal
    // limit puts the origin at the panel's centre, where the vectors start.
    auto tip = [&](bool upper, double re, double im) {
        int x = 0, y = 0;
        GraphToPixel(upper ? p.LeftCentre : p.RightCentre, h, re, im, Y, h, 0, upper ? UpperHMax : LowerHMax,
                     upper ? UpperVMax : LowerVMax, x, y);
        return TPoint{x, y};
    };
    // Set once for the whole page: the text helper below changes only the colour and relies on
    // this font.
    c.Font().Assign(*v.VectorFont);
    c.SetBkMode(TRANSPARENT);
    auto text = [&](int x, int y, const std::string& t, TColor colour) {
        c.Font().SetColor(colour);
        c.SetBkMode(TRANSPARENT);
        c.TextOut(x, y, t);
    };
    auto vector = [&](bool upper, const TPenSpec& pen, double re, double im, const std::string& tag) {
        const int cx = upper ? p.LeftCentre : p.RightCentre;
        const TPoint t = tip(upper, re, im);
        DrawInFrame(c, p.Panel(upper), [&] {
            SelectPen(c, pen);
            c.MoveTo(cx, Y);
            c.LineTo(t.X, t.Y);
        });
        if (!d.ShowTags) return;
        // On screen the tag stands beside the tip ("Final" at the centre), on paper at the vector's middle.
        if (p.Printer) text((cx + t.X) / 2, (Y + t.Y) / 2, tag, v.TextColour);
        else if (tag == "Initial") text(t.X + u, t.Y, tag, v.TextColour);
        else text(cx + u, Y, tag, v.TextColour);
    };
    if (ShowUpper) vector(true, v.Initial, d.InitialReC, d.InitialImC, "Initial");
    if (ShowLower) vector(false, v.Initial, d.InitialReK, d.InitialImK, "Initial");
    if (!fit) return;
    if (ShowCorrections) {
        // Entry 0 is a filler so that the family number indexes directly. Families go in pairs: 1
        // and 2 for the difference resonance, 3 and 4 for the sum resonance, 5 and 6 for the
        // tunes.
        const bool drawn[7] = {false, CoupFitDiff, CoupFitDiff, CoupFitSum, CoupFitSum, CoupFitTunes, CoupFitTunes};
        // Adds the contributions head to tail from the tip of the initial vector; j is the column
        // of the real part and j + 1 that of the imaginary part.
        auto chain = [&](bool upper, int j, double re0, double im0) {
            double re = re0, im = im0;
            TPoint from = tip(upper, re, im);
            for (int k = 1; k <= 6; ++k) {
                re += d.FitContribution[k][j];
                im += d.FitContribution[k][j + 1];
                // A family that is not drawn still counts in the sum, but the starting point stays
                // put. With 1 and 2 left out, the segment numbered 3 runs from the initial tip and
                // includes their shift; if 5 and 6 are left out, the chain stops short of the full
                // sum.
                if (!drawn[k]) continue;
                const TPoint to = tip(upper, re, im);
                DrawInFrame(c, p.Panel(upper), [&] {
                    SelectPen(c, v.Chain);
                    c.MoveTo(from.X, from.Y);
                    c.LineTo(to.X, to.Y);
                });
                if (d.ShowTags) text((from.X + to.X) / 2, (from.Y + to.Y) / 2, StrInt(k), v.ChainTextColour);
                from = to;
            }
        };
        if (ShowUpper) chain(true, 1, d.InitialReC, d.InitialImC);
        if (ShowLower) chain(false, 3, d.InitialReK, d.InitialImK);
    }
    // Drawn after the chain and so on top of it. The values come from CouplingData, not from the
    // end of the chain, so the two tips need not meet.
    if (ShowUpper) vector(true, v.Final, d.FinalReC, d.FinalImC, "Final");
    if (ShowLower) vector(false, v.Final, d.FinalReK, d.FinalImK, "Final");
}

TCouplingWnd::TVectorStyle TCouplingWnd::ScreenStyle() {
    TVectorStyle v;
    v.VectorFont = &GraphFont;
    v.TextColour = ScreenColourText;
    v.ChainTextColour = 0x00FFFF;
    v.Initial = {ScreenColourLine3, 2, PenSolid};
    v.Chain = {ScreenColourGeneralLine, 2, PenSolid};
    v.Final = {ScreenColourLine2, 2, PenSolid};
    return v;
}

TCouplingWnd::TVectorStyle TCouplingWnd::PrinterStyle() {
    TVectorStyle v;
    v.VectorFont = &PrintFont15;
    v.TextColour = v.ChainTextColour = clBlack;
    v.Initial = MonochromeOutput ? PrinterBlackPen : PrinterPenLine4;
    v.Chain = MonochromeOutput ? PrinterBlackPen : PrinterPenLine7;
    // The final vectors keep a pen of their own in black and white, so they stand apart from the chain.
    v.Final = MonochromeOutput ? PrinterPenLine8 : PrinterPenLine6;
    return v;
}

// Picks the style by output device only; the geometry comes from the page, which is why one
// routine serves both.
bool TCouplingWnd::DrawPage(const TPlotPage& p) {
    DrawPage(p, p.Printer ? PrinterStyle() : ScreenStyle());
    return true;
}

void TCouplingWnd::PaintPlot() {
    // Clears first, then draws, and only afterwards fills the readouts, because drawing may
    // replace the initial vectors they show.
    ClearBox(*Graph, ScreenColourBackground);
    DrawPage(ScreenPage());
    // Without a lattice there is no element to mark or name, so the locator and the readouts are
    // skipped.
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
    // Limits the index for the name tables to the elements and the end position; the Index row
    // still shows CurrentElement itself.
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
    // The base handler goes first, because OutputConfirmed and ImageOption are read after it.
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    // This starting value is what gets reported when no writer is installed.
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, -UpperVMax, -LowerVMax, UpperHMax, LowerHMax,
              UpperHMin, LowerHMin, CurrentGraph, PlotPositions, AllGraphs, ShowCorrections, Settings.EpsPath,
              NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    ReportEps(result);
}

TGraphWindow::TPlotPage TCouplingWnd::PrinterPage() {
    TPlotPage p = TGraphWindow::PrinterPage();
    // Replaces the base page's label widths with one common width for both axes.
    p.HLabelWidth = p.VLabelWidth = 2 * PrntLen10;
    return p;
}

}  // namespace latticor
