// The printed page of a plot.
#include "core/NumberText.h"
#include "graphs/GraphPrinter.h"

#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "graphs/GraphKit.h"
#include "graphs/Wnd_Grph.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

// Converts a page size into shared layout globals, pen widths and font heights, then draws titles
// and a legend from them. SetPrinterLayout has to run before DrawPrinterTitles and
// DrawPlaneLegend, and again whenever the page size or resolution changes, because both read those
// globals. Apart from the margins, lengths derive from the printable width, vertical positions
// included, which keeps the proportions equal in portrait and landscape.
void SetPrinterLayout(int pageWidthPx, int pageHeightPx, int pageWidthMm, int pageHeightMm, int pixelsPerInch) {
    const double fx = double(pageWidthPx) / pageWidthMm, fy = double(pageHeightPx) / pageHeightMm;
    PrntLeft = RoundInt(PageMarginLeft * fx);
    PrntRight = RoundInt(PageMarginRight * fx);
    PrntTop = RoundInt(PageMarginTop * fy);
    PrntBottom = RoundInt(PageMarginBottom * fy);
    PrntWidth = pageWidthPx - PrntLeft - PrntRight;
    PrntHeight = pageHeightPx - PrntTop - PrntBottom;
    // These three divisions truncate while the lengths below round: a width of 4700 gives 470, 47
    // and 23.
    PrntLen10 = PrntWidth / 10;
    PrntLen1 = PrntWidth / 100;
    PrntLenHalf = PrntWidth / 200;
    PrntLen90 = RoundInt(0.9 * PrntWidth);
    PrntLen24 = RoundInt(0.24 * PrntWidth);
    PrntLen18 = RoundInt(0.18 * PrntWidth);
    PrntLen36 = RoundInt(0.36 * PrntWidth);
    const int l1 = PrntLen1;
    PrntY19 = RoundInt(0.18 * PrntWidth) + PrntTop + l1;
    PrntY37 = RoundInt(0.36 * PrntWidth) + PrntTop + l1;
    PrntY63 = RoundInt(0.62 * PrntWidth) + PrntTop + l1;
    // Adding the already rounded PrntLen18 keeps the distance between the two positions exactly
    // that length.
    PrntY81 = PrntY63 + PrntLen18;
    PrntX1 = PrntLeft + l1;
    PrntX24 = RoundInt(0.24 * PrntWidth) + PrntLeft;
    PrntX50 = RoundInt(0.5 * PrntWidth) + PrntLeft;
    PrntX76 = RoundInt(0.76 * PrntWidth) + PrntLeft;
    // One unit of line width counts as 0.3 mm for curves, 0.2 mm for axes and walls and 0.1 mm for
    // the grid. At 20 pixels per mm, a curve width of 2 becomes 12 pixels.
    const int line = RoundInt(fx * GraphLineWidth * 0.3);
    for (TPenSpec* p : {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4, &PrinterPenLine5,
                        &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8, &PrinterPenGeneral, &PrinterBlackPen})
        p->Width = line;
    PrinterPenAxis.Width = RoundInt(fx * AxisLineWidth * 0.2);
    PrinterPenGrid.Width = RoundInt(fx * GridLineWidth * 0.1);
    PrinterPenWall.Width = RoundInt(fx * WallLineWidth * 0.2);
    // f is the page's vertical resolution in pixels per inch, so p / f converts page pixels to
    // font pixels. With both at 600 and l1 = 47, the heights are -61, -94 and -127; a negative
    // height asks for the character height instead of the cell height.
    const double f = 25.4 * fy, p = pixelsPerInch;
    PrintFont15.SetHeight(-RoundInt(l1 * 1.3 * p / f));
    PrintFont20.SetHeight(-RoundInt(l1 * 2 * p / f));
    PrintFont30.SetHeight(-RoundInt(l1 * 2.7 * p / f));
}

void DrawPrinterTitles(const TGraphWindow& w, TCanvas& canvas, const TFont& font, const std::string& upperTitle,
                       const std::string& lowerTitle, int upperX, int upperAxisY, int upperAbove, int lowerX,
                       int lowerAxisY, int lowerAbove) {
    int ux = PrntX50, lx = PrntX50;
    // Frames with the same axis height but different x stand side by side, so each title gets its
    // own half of the page.
    if (lowerX != upperX && lowerAxisY == upperAxisY) {
        ux = PrntX24;
        lx = PrntX76;
    }
    canvas.Font().Assign(font);
    canvas.Font().SetColor(PrinterColourTitles);
    const int l1 = PrntLen1, half = 2 * PrntLen24;
    auto title = [&](const std::string& t, int x, int y, int above) {
        // The box is three l1 high and ends one l1 above the frame's top edge, y - above.
        TRect r{x - half, y - above - 4 * l1, x + half, y - above - l1};
        DrawLabel(canvas, t, r, DT_CENTER, clNone);
    };
    if (w.ShowUpper) title(upperTitle, ux, upperAxisY, upperAbove);
    // When both frames share one position, a lower title would be printed over the upper one, so
    // it is left out.
    if ((lowerX != upperX || lowerAxisY != upperAxisY) && w.ShowLower) title(lowerTitle, lx, lowerAxisY, lowerAbove);
}

void DrawPlaneLegend(const TGraphWindow& w, TCanvas& canvas, const TFont& font, TColor colour, int y) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    const int l1 = PrntLen1, l10 = PrntLen10;
    DrawLabel(canvas, "Horizontal", {3 * l10, y, 5 * l10, y + 3 * l1}, DT_CENTER, clNone);
    DrawLabel(canvas, "Vertical", {7 * l10, y, 9 * l10, y + 3 * l1}, DT_CENTER, clNone);
    if (!MonochromeOutput) {
        const TPenSpec* h[4] = {&PrinterPenLine1, &PrinterPenLine3, &PrinterPenLine5, &PrinterPenLine7};
        const TPenSpec* v[5] = {&PrinterPenLine2, &PrinterPenLine4, &PrinterPenLine6, &PrinterPenLine8,
                                &PrinterPenGeneral};
        const int first = w.AllGraphs ? 1 : w.CurrentGraph, last = w.AllGraphs ? 4 : w.CurrentGraph;
        // A graph's number fixes its row, so graph 3 shown alone keeps the row it has when all are
        // shown.
        for (int i = first; i <= last && i <= w.GraphCount; ++i) {
            // The index is capped at the last pen: graph 6 uses PrinterPenLine7 here and
            // PrinterPenGeneral for the vertical sample. CurrentGraph must be at least 1.
            SelectPen(canvas, *h[std::min(i, 4) - 1]);
            canvas.MoveTo(5 * l10, y + i * l1);
            canvas.LineTo(6 * l10, y + i * l1);
            SelectPen(canvas, *v[std::min(i, 5) - 1]);
            canvas.MoveTo(9 * l10, y + i * l1);
            canvas.LineTo(10 * l10, y + i * l1);
        }
        return;
    }
    // Without colour, both planes use one pen and differ by an unbroken stroke against five short
    // dashes.
    SelectPen(canvas, PrinterPenLine8);
    canvas.MoveTo(5 * l10, y + l1);
    canvas.LineTo(6 * l10, y + l1);
    for (int j = 1; j <= 5; ++j) {
        canvas.MoveTo(9 * l10 + (2 * j - 1) * l1, y + l1);
        canvas.LineTo(9 * l10 + 2 * j * l1, y + l1);
    }
}

}  // namespace latticor
