// Paint entry and dispatch of the data panel.
#include "datasheet/PaintSheet.h"

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/ResultRowPainters.h"
#include "datasheet/RowPainters.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SummaryBoxes.h"
#include "datasheet/WelcomeScreen.h"
#include "platform/Canvas.h"

namespace latticor {

// Repaints the data panel from back to front: white ground, grid, column lines, selection fill,
// cell texts and last the summary box. Table 0 paints nothing, and negative tables stop after the
// ground and their special screen, if they have one. The rows are split so that selected and plain
// cells each go through PaintTableRows with their own font and colour, and PaintTableRows hands
// them to the painter of the current table. What to show comes from globals such as TableId,
// TopRow and the selection, which must be settled before the call.
void PaintDataSheet(TCanvas& canvas) {
    if (TableId == 0) return;
    canvas.Brush().Assign(WhiteBrush);
    canvas.FillRect({0, 0, ScreenUnit500 + ScreenUnit200, VisibleRows * ScreenUnit20});
    if (TableId == -2) PaintWelcomeScreen(canvas);
    if (TableId == -15) PaintMatchingInstructions(canvas);
    if (TableId < 0) return;

    PaintDataGrid(canvas);
    PaintColumnLines(canvas);

    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    SelectedRowRange(r1, r2);
    SelectedDataColumns(c1, c2);
    canvas.Brush().Assign(NavyBrush);
    // Screen row i shows table row TopRow - 1 + i: with TopRow 21, selected rows 25 and 26 fill
    // screen rows 5 and 6. The fill must precede the texts, which it would otherwise cover.
    for (int i = 1; i <= VisibleRows; ++i)
        for (int j = 4; j <= 10; ++j)
            if (r1 - (TopRow - 1) <= i && i <= r2 - (TopRow - 1) && c1 <= j && j <= c2) canvas.FillRect(CellRects[j][i]);
    canvas.Brush().Assign(WhiteBrush);

    // The cursor underline appears only while neither rows nor columns are selected.
    if (SelRowFirst == 0 && SelColFirst == 0) PaintRowUnderline(canvas, 2, true);

    const int lastVisible = TopRow + VisibleRows - 1;
    // The visible cells are split around the selection into above, left, selected, right and
    // below. With 20 visible rows from 21 and rows 25..26, columns 5..6 selected, these are rows
    // 21..24, column 4, the selection, columns 7..10 and rows 27..40.
    if (r1 != 0 && c1 != 0) {
        if (TopRow < r1) PaintTableRows(canvas, false, TopRow, r1 - 1, 4, 10, 1);
        if (c1 > 4) PaintTableRows(canvas, false, r1, r2, 4, c1 - 1, 1);
        PaintTableRows(canvas, true, r1, r2, c1, c2, 1);
        if (c2 < 10) PaintTableRows(canvas, false, r1, r2, c2 + 1, 10, 1);
        if (r2 < TopRow + VisibleRows) PaintTableRows(canvas, false, r2 + 1, lastVisible, 4, 10, 1);
    } else {
        PaintTableRows(canvas, false, TopRow, lastVisible, 4, 10, 1);
    }

    // The box comes last because it lies over the cells.
    if (SummaryBoxInView()) PaintSummaryBox(canvas, SummaryBoxSelected);
}

void PaintTableRows(TCanvas& canvas, bool selected, int firstRow, int lastRow, int firstColumn, int lastColumn,
                    int target) {
    // Target 1 is the screen. Other targets take the print font in black and ignore the selected
    // flag.
    if (target == 1) {
        canvas.Brush().Assign(selected ? NavyBrush : WhiteBrush);
        canvas.Font().Assign(selected ? DataFontBold : DataFont);
        canvas.Font().SetColor(selected ? clYellow : clBlack);
        canvas.SetBkMode(TRANSPARENT);
    } else {
        canvas.Font().Assign(PrintFont15);
        canvas.Font().SetColor(clBlack);
    }
    switch (TableId) {
        case 1:
            if (BeamIonConfirmed)
                PaintLatticeRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target);
            else
                PaintStoredLatticeRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target);
            break;
        case 2:
        case 11: PaintMatrixRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target); break;
        case 3:
        case 12: PaintTwissRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target); break;
        case 4: PaintGeometryRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target); break;
        default: PaintResultTableRows(canvas, firstRow, lastRow, firstColumn, lastColumn, target); break;
    }
}

void PaintSummaryBox(TCanvas& canvas, bool selected) {
    TSummaryLines lines;
    LayoutSummaryBox(lines, 2);
    // The same painting serves twice, first to find the number of lines and then to draw them, so
    // frame and text cannot disagree on the height.
    const auto paint = [&] { PaintSummaryLines(canvas, lines); };
    // The frame is as tall as the lines the box shows.
    PaintSummaryFrame(canvas, 2, selected, SummaryLinesUsed(paint));
    canvas.Font().Assign(selected ? DataFontBold : DataFont);
    canvas.Font().SetColor(selected ? clYellow : clBlack);
    canvas.SetBkMode(TRANSPARENT);
    // The text is painted after the frame, which would otherwise cover it, and after font and
    // colour are set for the selection state.
    paint();
}

void PaintSummaryLines(TCanvas& canvas, const TSummaryLines& lines) {
    switch (TableId) {
        case 3:
            if (TreatedAs == "transfer line")
                PaintTransferLineSummary(canvas, lines);
            else if (TreatedAs == "circular machine")
                PaintRingSummary(canvas, lines);
            else if (TreatedAs == "matched section")
                PaintMatchedSectionSummary(canvas, lines);
            break;
        case 7:
        case 33: PaintClosedOrbitSummary(canvas, lines); break;
        case 5: PaintTrackingSummary(canvas, lines); break;
        case 28: PaintLongSummary(canvas, lines); break;
        case 34: PaintTengEdwardsSummary(canvas, lines); break;
        case 10: PaintEnvelopeSummary(canvas, lines); break;
        default: break;
    }
    // The space-charge lines join the summary of tables 3, 5 and 7; table 33 shares the
    // closed-orbit summary but does not get them.
    if ((TableId == 3 || TableId == 5 || TableId == 7) && (IncoherentSpaceChargeOn || CoherentSpaceChargeOn))
        PaintSpaceChargeSummary(canvas, lines);
}

void PaintDataGrid(TCanvas& canvas) {
    canvas.Brush().Assign(WhiteBrush);
    // The white pen draws over the same lines and so erases them when the grid is off.
    canvas.Pen().Assign(GridLines ? NavyDotPen : WhiteDotPen);
    for (int k = 1; k <= VisibleRows - 1; ++k) {
        canvas.MoveTo(0, k * ScreenUnit20);
        canvas.LineTo(ScreenUnit800 - ScreenUnit100, k * ScreenUnit20);
    }
}

void PaintColumnLines(TCanvas& canvas) {
    canvas.Pen().Assign(NavyPen);
    // The seven lines mark the left edges of columns 4 to 10, from 0 to six times ScreenUnit100.
    for (int i = 0; i <= 6; ++i) {
        canvas.MoveTo(i * ScreenUnit100, 0);
        canvas.LineTo(i * ScreenUnit100, VisibleRows * ScreenUnit20);
    }
}

}  // namespace latticor
