// Row-painter frame and the row painters of the lattice, matrix, Twiss and geometry tables.
#include "datasheet/RowPainters.h"

#include <functional>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "platform/Canvas.h"

namespace latticor {

// Maps table rows and logical columns to cell rectangles on the screen or a printed page and draws
// the texts there. ForEachShownRow chooses the rows and their lines, PaintRowsInFrame adds the
// columns and asks a cell function for each content, and DrawCell fits and draws the text. The
// table painters at the end supply only a cell function and a last column, some holding the beam
// scalars for the whole pass.
void ForEachShownRow(int firstRow, int lastRow, int rowLimit, int target, bool typeFilter,
                     const std::function<void(int row, int line, int columnBase)>& paint) {
    const bool screen = target == 1;
    int rowBase = screen ? TopRow - 1 : firstRow - 9;
    const int columnBase = screen ? FirstDataColumn - 1 : target - 3;
    const bool filter = typeFilter && !screen && !PrintAllTypes;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (r > rowLimit) break;
        if (filter && OmitFromPrint(r)) {
            ++rowBase;
            continue;
        }
        const int line = r - rowBase;
        if (screen && (line < 1 || line > VisibleRows)) continue;
        // PrintRowRects is indexed by column alone and holds one row at a time, so it must be laid
        // out before paint uses it.
        if (!screen) LayoutPrintRow(line);
        paint(r, line, columnBase);
    }
}

void PaintRowsInFrame(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target,
                      int lastLogical, TScreenCellFunction cell, bool typeFilter) {
    const bool screen = target == 1;
    ForEachShownRow(firstRow, lastRow, TableRows, target, typeFilter, [&](int r, int line, int columnBase) {
        for (int n = 4; n <= lastLogical; ++n) {
            const int c = ColumnOrder[n] - columnBase;
            // Tested before the cell function runs, so columns outside the window are never
            // computed.
            if (c < firstColumn || c > lastColumn || c < 4 || c > 10) continue;
            const std::optional<TPaintedCell> content = cell(r, n);
            if (!content || content->Text.empty()) continue;
            DrawCell(canvas, *content, screen ? CellRects[c][line] : PrintRowRects[c]);
        }
    });
}

void DrawCell(TCanvas& canvas, const TPaintedCell& cell, TRect rect) {
    std::string text = cell.Text.substr(0, CellWidth);
    if (cell.Value) {
        // The blanks before a right-aligned number may fall outside the rectangle; its characters may not.
        const int room = rect.Width();
        // Only cells with a number are refitted to the real pixel width. A centred text is
        // measured with its blanks, since they shift where it lands.
        text = FitNumber(*cell.Value, text, [&](std::string_view s) {
            return canvas.TextWidth(cell.Centred ? s : TrimmedView(s)) <= room;
        });
    }
    const unsigned align = cell.Centred ? DT_CENTER : DT_RIGHT;
    // DT_NOPREFIX keeps an ampersand in the text from being read as an underline mark.
    canvas.DrawText(text, rect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintStoredLatticeRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    // Held across all rows here, because this path does not go through PaintedCellOf, which keeps
    // the scalars cell by cell.
    const TBeamScalarsKeeper keep;
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, 38, StoredLatticeScreenCell);
}

void PaintLatticeRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    const TBeamScalarsKeeper keep;
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, 44, LatticeScreenCell);
}

void PaintMatrixRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, 40, MatrixScreenCell);
}

void PaintTwissRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, 25, TwissScreenCell);
}

void PaintGeometryRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target) {
    const TBeamScalarsKeeper keep;
    PaintRowsInFrame(canvas, firstRow, lastRow, firstColumn, lastColumn, target, 20, GeometryScreenCell);
}

}  // namespace latticor
