// The printed page, EPS file and bitmap of the distribution tracking window.
#include "trackingui/PltDist1.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/NumberText.h"
#include "core/TempStore.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "optics/KernelHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/ParticleFileWriter.h"
#include "tracking/SeptumDiagram.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/EllipseDrawing.h"

namespace latticor {

// Write of the particle view: the EPS file of the real or phase space as shown (the map-point count in the
// place of the last position, the position in that of the graph number, the particles in that of the
// position count), or the bitmap of the window.
void TDistribTranWnd::HandleTouch14U() {
    // Cleared first so that an early return or a cancelled dialog leaves no earlier confirmation
    // standing; HandleTouch14L tests this flag before it writes.
    OutputConfirmed = false;
    if (Busy) return;
    // The loss histograms can be printed without particles, the particle view cannot.
    if (!LossesView && NoBeam()) return;
    OutputConfirmed = ExecGrphPrntDlg(this) == mrOk;
    if (OutputConfirmed) PrintGraph();
}

// Opens the print job, draws the view now shown and closes the job. False means that no job was
// started, and then nothing is drawn and EndDoc is not called.
bool TDistribTranWnd::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    // Text then leaves its background unfilled, so labels do not blot out lines beneath them.
    c.SetBkMode(TRANSPARENT);
    if (LossesView)
        PrintLosses(c);
    else
        PrintParticleView(c);
    printer.EndDoc();
    return true;
}

// Draws the horizontal losses about PrntY19, the vertical ones about PrntY63 and one strip of
// lattice symbols. All of them map the lattice length to the width PrntLen90, so a bar lines up
// with its element.
void TDistribTranWnd::PrintLosses(TCanvas& c) {
    const int n = UnitCount, half = PrntLen18 - PrntLen1;
    for (int axisY : {PrntY19, PrntY63})
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, PrntX1, axisY, 0, PrntLen90, half, half,
                      HorzGridIntervals, VertGridIntervals);
    double length = 0;
    for (int i = 1; i <= n; ++i) length += UnitLength[i];
    const std::string top = StrSci(LossesScale, 8), bottom = StrSci(-LossesScale, 8), right = StrFixed(length, 12, 4);
    const TColor titles = TColor(PrinterColourTitles);
    DrawHorizontalAxisLabels(c, false, PrintFont20, titles, "Dist. [m]", right, "0.0", "Dist. [m]", right, "0.0", PrntX1,
                             PrntY19, 0, PrntLen90, PrntX1, PrntY63, 0, PrntLen90, PrntLen10, PrntLen1);
    DrawVerticalAxisLabels(c, false, PrintFont20, titles, "[#]", top, bottom, "[#]", top, bottom, PrntX1, PrntY19, half,
                           half, PrntX1, PrntY63, half, half, PrntLen10, PrntLen1);
    DrawPrinterTitles(*this, c, PrintFont30, "Horizontal losses [+ right,- left]", "Vertical losses [+ upper,- lower]",
                      PrntX1, PrntY19, half, PrntX1, PrntY63, half);
    // Without elements or length there is no horizontal scale, and the division by length below
    // would fail. Grids, labels and titles are already on the page by then.
    if (n < 1 || length <= 0) return;
    const int baseY = PrntY37 + 2 * PrntLen1;
    double sum = 0;
    int xPrev = 0;
    for (int i = 1; i <= n; ++i) {
        sum += UnitLength[i];
        // Each edge is rounded from the running sum rather than from single widths, so rounding
        // errors do not add up, and each symbol starts at the previous edge, so no gaps open.
        // Three elements of 1 m on a width of 100 give the edges 33, 67 and 100.
        const int x = static_cast<int>(std::nearbyint(PrntLen90 * sum / length));
        DrawLatticeBarSymbol(c, TColor(PrinterColourBar1), xPrev, x, PrntX1, baseY, 2 * PrntLen1, PrntLen1,
                             PrntLenHalf, i);
        xPrev = x;
    }
    // Drawn after the symbols so that the base line lies over them.
    c.Pen().Assign(BlackPen2);
    c.MoveTo(PrntX1, baseY);
    c.LineTo(PrntX1 + PrntLen90, baseY);
    // Monochrome bars: thin black outlines filled grey.
    const TPenSpec pen = MonochromeOutput ? TPenSpec{0x000000, 0, PenSolid} : TPenSpec{PrinterColourLine2, 0, PenSolid};
    TBrush brush;
    brush.SetColor(TColor(MonochromeOutput ? 0x808080 : PrinterColourLine2));
    brush.SetStyle(bsSolid);
    // The two members of a pair carry the two directions of loss: SeptumTest, for one, counts left
    // or lower losses down in member 1 and right or upper ones up in member 2.
    for (auto [table, axisY] : {std::pair{&ResultPairsX, PrntY19}, std::pair{&ResultPairsZ, PrntY63}})
        for (int member : {1, 2})
            DrawHistogramBars(c, pen, brush, 1, n, 0, *table, member, PrntX1, axisY, PrntLen90, half, 0, length,
                              LossesScale);
}

// Works from the back to the front: grids, labels and walls first, then particles, projections,
// ellipses and the separatrix outline, since later strokes cover earlier ones.
void TDistribTranWnd::PrintParticleView(TCanvas& c) {
    // Held to the exit position, the last one used for the look-ups below.
    const int e = std::min(CurrentElement, UnitCount + 1);
    const TPanels p = PrinterPanels(c);
    const TColor titles = TColor(PrinterColourTitles);
    if (RealSpaceView) {
        const int h = p.RealHalf;
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.RealX, p.AxisY, h, h, h, h,
                      HorzGridIntervals, VertGridIntervals);
        DrawParticleViewLabels(p, PrintFont20, titles, PrntLen10, PrntLen1);
        if (ShowWall && e >= 1) {
            TPenSpec wall = PrinterPenWall;
            if (MonochromeOutput) wall.Color = 0x000000;
            // An unfilled brush keeps the grid visible inside the chamber outline.
            c.Brush().SetStyle(bsClear);
            DrawChamberCrossSection(c, wall, p.RealX, h, p.AxisY, h, e, UpperVMax, LowerVMax);
        }
    } else {
        const int h = p.Half;
        // ShowUpper governs the grid of the left, horizontal panel and ShowLower that of the
        // right, vertical one.
        if (ShowUpper)
            DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.LeftX, p.AxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.RightX, p.AxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        const bool nv = NormalisedView;
        DrawParticleViewLabels(p, PrintFont20, titles, PrntLen10, PrntLen1);
        DrawPrinterTitles(*this, c, PrintFont20, nv ? "Horizontal, normalised, phase-space" : "Horizontal phase-space",
                          nv ? "Vertical, normalised, phase-space" : "Vertical phase-space", p.LeftX, p.AxisY, h,
                          p.RightX, p.AxisY, h);
        if (ShowWall && e >= 1) {
            c.Brush().SetStyle(bsClear);
            DrawPhaseSpaceWalls(c, PrinterPenWall, e, p.LeftX, p.AxisY, p.RightX, p.AxisY, h, h, UpperHMax, LowerHMax);
        }
    }
    // Particles in the printer's colour of their screen colour (black for any other colour, or in monochrome).
    const std::uint32_t screen[9] = {ScreenColourLine1, ScreenColourLine2, ScreenColourLine3,
                                     ScreenColourLine4, ScreenColourLine5, ScreenColourLine6,
                                     ScreenColourLine7, ScreenColourLine8, ScreenColourGeneralLine};
    // Entry k is the printed counterpart of screen[k]. The two lists must keep the same order,
    // because an index found in one is used in the other.
    const std::uint32_t printed[9] = {PrinterColourLine1, PrinterColourLine2, PrinterColourLine3,
                                      PrinterColourLine4, PrinterColourLine5, PrinterColourLine6,
                                      PrinterColourLine7, PrinterColourLine8, PrinterColourGeneralLine};
    for (int i = 1; i <= StoredParticles; ++i) {
        // Lost particles keep their place in the tables, so they have to be skipped here.
        if (!Tracker.IsLive(i)) continue;
        std::uint32_t colour = 0x000000;
        if (!MonochromeOutput)
            for (int k = 0; k < 9; ++k)
                if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == screen[k]) {
                    // The first match wins: if two screen colours are equal, the lower graph
                    // number decides.
                    colour = printed[k];
                    break;
                }
        // Particle i has its position at entry 2i - 1 and its slope at 2i; particle 3 reads
        // entries 5 and 6.
        DrawPoint(p, ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], e, colour);
    }
    // The projections as the last screen paint binned them.
    auto pen = [](std::uint32_t colour) {
        // The black pen's width is kept in both cases, so only the colour depends on the output
        // mode.
        return MonochromeOutput ? PrinterBlackPen : TPenSpec{colour, PrinterBlackPen.Width, PenSolid};
    };
    // Real space ends in this branch: the ellipses and the separatrix outline below belong to
    // phase space.
    if (RealSpaceView) {
        if (!ProjectionsShown) return;
        SelectPen(c, pen(PrinterColourLine7));
        DrawStaircase(c, HistX, p.RealX, p.AxisY, p.RealHalf, true);
        SelectPen(c, pen(PrinterColourLine5));
        DrawStaircase(c, HistZ, p.RealX, p.AxisY, p.RealHalf, false);
        return;
    }
    if (ProjectionsShown && !Tracker.SeparatrixBeamLoaded) {
        SelectPen(c, pen(PrinterColourLine7));
        // The last argument is true for the quantity on the panel's horizontal axis, here the
        // position, and false for the one on its vertical axis, here the slope. In real space x
        // and z take these two roles.
        DrawStaircase(c, HistX, p.LeftX, p.AxisY, p.Half, true);
        DrawStaircase(c, HistZ, p.RightX, p.AxisY, p.Half, true);
        SelectPen(c, pen(PrinterColourLine5));
        DrawStaircase(c, HistXp, p.LeftX, p.AxisY, p.Half, false);
        DrawStaircase(c, HistZp, p.RightX, p.AxisY, p.Half, false);
    }
    if (Ellipses.AnyShown()) DrawEllipseOutlines(p, e, MonochromeOutput, 4 * GraphLineWidth);
    if (Tracker.SeparatrixBeamLoaded) {
        SelectPen(c, MonochromeOutput ? PrinterBlackPen : PrinterPenLine4);
        DrawSeparatrixOutline(p, e);
    }
}

// Lets the base handle the touch first and then reads its outcome from OutputConfirmed and
// ImageOption. After a cancel, or with ImageOption 2, no EPS file is written here.
void TDistribTranWnd::HandleTouch14L() {
    if (Busy) return;
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    if (!LossesView && NoBeam()) return;
    // The loss histogram ("L1") spans the lattice length with the losses' full scale.
    const double vMax = LossesView ? LossesScale : UpperVMax;
    // The entry behind the last element serves as the full length here, while PrintLosses adds up
    // the elements itself.
    const double hMax = LossesView ? UnitLength[UnitCount + 1] : UpperHMax;
    // This value stands when no EPS writer is installed, so the user then gets a message instead
    // of silence.
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, 1, ElementsTracked, vMax, LowerVMax, -vMax, -LowerVMax, hMax, LowerHMax, -hMax, -LowerHMax,
              CurrentElement, StoredParticles, false, ShowWall, Settings.EpsPath, NormalisedView, ShowUpper,
              ShowLower, false, HorzGridIntervals, VertGridIntervals);
    // Only result 1 ends without a message.
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace latticor
