// Cell geometry, row and column counts, column order and selection clipping of the data sheet.
#include "datasheet/SheetGeometry.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/Layout.h"

namespace latticor {

// Turns the layout units, the scroll position and the selection into cell rectangles, counts and
// visible ranges. LayoutCells and LayoutPrintRow fill shared rectangle tables, which hold until
// the units, the visible rows or the print line change. ArrangeColumns writes ColumnOrder, the
// display place of each logical column, and FirstDataColumn then relates places to screen columns.
// Selection ends are kept as table rows and display places, with 0 for a direction that is not
// limited, while the cursor is kept in screen cells; the Selected functions therefore convert
// before they clip.
void LayoutCells(int /*mode*/) {
    const int u2 = ScreenUnit2, u4 = ScreenUnit4, u10 = ScreenUnit10, u20 = ScreenUnit20, u40 = ScreenUnit40,
              u50 = ScreenUnit50, u60 = ScreenUnit60, u100 = ScreenUnit100, u200 = ScreenUnit200;
    const int rows = std::clamp(VisibleRows, 1, MaxVisibleRows);
    for (int r = 1; r <= rows; ++r) {
        const int top = (r - 1) * u20 + 1;
        const int bottom = top + u20 - u2;
        CellRects[1][r] = {u2, top, u50 - 1, bottom};
        CellRects[2][r] = {u50 + u2, top, u50 + u100 + u40 - 1, bottom};
        CellRects[3][r] = {u200 - u10 + u2, top, u200 - u10 + u2 + u60 - u4, bottom};
        // The last column ends with the sheet where the rounded units put it a pixel or two past.
        for (int c = 4; c <= SheetColumns; ++c)
            CellRects[c][r] = {(c - 4) * u100 + u2, top, std::min((c - 3) * u100, ScreenUnit500 + u200) - 1, bottom};
    }
}

void LayoutPrintRow(int n) {
    const int l = PrntLeft, w10 = PrntLen10, w1 = PrntLen1;
    const int top = PrntTop + 2 * (n - 1) * w1;
    const int bottom = top + 2 * w1;
    PrintRowRects[1] = {l, top, l + w10 - 3 * w1 - 4, bottom};
    PrintRowRects[2] = {l + w10 - 3 * w1 + 2, top, l + 2 * w10 + 4 * w1 - 2, bottom};
    PrintRowRects[3] = {l + 2 * w10 + 3 * w1 + 2, top, l + 3 * w10 - 2, bottom};
    for (int c = 4; c <= SheetColumns; ++c) PrintRowRects[c] = {l + (c - 1) * w10 + 2, top, l + c * w10 - 2, bottom};
}

int TableRowCount(int id) {
    switch (id) {
        case 5:
        // The unit rows repeat for each stored turn and the closing row is added once: 50 units
        // and 3 turns give 151 rows.
        case 10: return MultiTurn ? UnitCount * StoredTurns + 1 : UnitCount + 1;
        case 11:
        case 12:
        case 15: return ExtraRowsCount + 1;
        case 14:
        case 23: return UnitCount;
        case 20: return 1999;
        default: return UnitCount + 1;
    }
}

void TableColumnRange(int id, int& count, int& lastPlace) {
    static constexpr int counts[35] = {7,  0,  40, 25, 20, 31, 9,  20, 16, 9,  0,  40, 25, 14, 25, 7,  9, 13,
                                       10, 14, 23, 9,  14, 7,  14, 9,  11, 32, 14, 12, 9,  9,  7,  20, 0};
    if (id < 1 || id > 34) count = 7;
    else if (id == 1) count = BeamIonConfirmed ? 44 : 38;
    else if (id == 10) count = BunchedBeam ? 44 : 19;
    else if (id == 34) count = BunchedBeam ? 22 : 15;
    else count = counts[id];
    // The highest place is searched for because, after a column move, the last logical column need
    // not stand rightmost.
    lastPlace = 0;
    for (int k = 1; k <= count && k <= ColumnCount; ++k) lastPlace = std::max(lastPlace, ColumnOrder[k]);
}

void ArrangeColumns(int mode, int from, int to) {
    if (mode == 0) {
        for (int k = 4; k <= ColumnCount; ++k) ColumnOrder[k] = k;
        if (TableId == 1) {
            // The lattice table's exit-face fringe integral (29) follows the entry face's (31).
            ColumnOrder[30] = 29;
            ColumnOrder[31] = 30;
            ColumnOrder[29] = 31;
        }
        if (TransverseLayout) return;
        if (TableId == 1) {
            // The two loops together permute places 5 to 28, so no place is used twice; a bound
            // changed in one needs its counterpart in the other.
            for (int k = 23; k <= 28; ++k) ColumnOrder[k] = k - 18;  // places 5..10
            for (int k = 5; k <= 22; ++k) ColumnOrder[k] = k + 6;    // places 11..28
        } else if (TableId == 5) {
            for (int k = 25; k <= 29; ++k) ColumnOrder[k] = k - 19;  // places 6..10
            for (int k = 6; k <= 24; ++k) ColumnOrder[k] = k + 5;    // places 11..29
        } else if (TableId == 10 && BunchedBeam) {
            for (int k = 20; k <= 38; ++k) ColumnOrder[k] = k - 16;  // places 4..22
            ColumnOrder[19] = 23;
            for (int k = 4; k <= 18; ++k) ColumnOrder[k] = k + 20;   // places 24..38
        }
        return;
    }
    if (mode != -1 || to == from) return;
    int moved = ColumnCount;
    for (int k = 4; k <= ColumnCount; ++k)
        if (ColumnOrder[k] == from) {
            moved = k;
            break;
        }
    // A move from place 8 to 5 shifts places 5, 6 and 7 to 6, 7 and 8. The moved column matches
    // neither strict test, so it keeps its old place until the line after the loop.
    for (int k = 1; k <= ColumnCount; ++k) {
        const int p = ColumnOrder[k];
        if (from > to && p >= to && p < from) ColumnOrder[k] = p + 1;
        else if (from < to && p > from && p <= to) ColumnOrder[k] = p - 1;
    }
    ColumnOrder[moved] = to;
}

void HomeSheetCursor(int column) {
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    CursorRow = 1;
    TopRow = 1;
    CursorColumn = column;
    FirstDataColumn = 1;
}

void ResetSheetView() {
    ArrangeColumns(0, 0, 0);
    HomeSheetCursor(4);
}

int PlaceOfScreenColumn(int column) { return column <= 3 ? column : FirstDataColumn + column - 1; }

// A place scrolled off to the left gives a number below 4: with FirstDataColumn 5, place 6 gives
// 2, which must not be taken for index column 2.
int ScreenColumnOfPlace(int place) { return place <= 3 ? place : place - FirstDataColumn + 1; }

bool HasSummaryBox() {
    switch (TableId) {
        case 3:
        case 5:
        case 7:
        case 10:
        case 28:
        case 33:
        case 34: return true;
        default: return false;
    }
}

bool SummaryBoxInView() { return HasSummaryBox() && TableRows < TopRow + VisibleRows - 2; }

bool InSummaryBox(int row, int column, int top) {
    // The last table row stands in screen row r + 1, and the box takes rows r + 4 to r + 19. This
    // is geometry alone; whether the table has a box is HasSummaryBox's answer.
    const int r = TableRowCount(TableId) - top;
    return r + 3 < row && row < r + 20 && 4 < column && column < 10;
}

int ScrollUpToRow(int row) {
    if (row >= TopRow) return row;
    // One row above the wanted one becomes the top row and is also the result: row 12 above the
    // window gives 11.
    TopRow = row == 1 ? 1 : row - 1;
    return TopRow;
}

void SelectedRowRange(int& first, int& last) {
    const int v = TopRow - 1 + VisibleRows;
    if (SelRowFirst == 0 && SelColFirst == 0) {
        first = last = TopRow - 1 + CursorRow;
    } else if (SelRowFirst == 0) {
        first = TopRow;
        last = v;
    } else {
        // The ends may come in either order. With rows 11 to 30 visible, a selection from 40 to 25
        // gives 25 to 30.
        const int a = std::min(SelRowFirst, SelRowLast), b = std::max(SelRowFirst, SelRowLast);
        if (b < TopRow || a > v) {
            first = last = 0;
        } else {
            first = std::max(a, TopRow);
            last = std::min(b, v);
        }
    }
}

void SelectedIndexColumns(int& first, int& last) {
    if (SelRowFirst == 0 && SelColFirst == 0) {
        first = last = CursorColumn < 4 ? CursorColumn : 0;
    } else if (SelColFirst == 0) {
        first = 1;
        last = 3;
    } else {
        const int a = std::min(SelColFirst, SelColLast), b = std::max(SelColFirst, SelColLast);
        if (a < 4) {
            first = a;
            last = std::min(b, 3);
        } else {
            first = last = 0;
        }
    }
}

void SelectedDataColumns(int& first, int& last) {
    first = last = 0;
    if (SelRowFirst == 0 && SelColFirst == 0) {
        if (CursorColumn > 3) first = last = CursorColumn;
        return;
    }
    if (SelColFirst == 0) {
        first = 4;
        last = 10;
        return;
    }
    if (SelColFirst < 4 && SelColLast < 4) return;
    const int f = SelColFirst - FirstDataColumn + 1, l = SelColLast - FirstDataColumn + 1,
              a = SelAnchorColumn - FirstDataColumn + 1;
    if (f > 10 && l > 10) return;
    int lo = 0, hi = 0;
    if (f >= 4 && l >= 4) {
        first = std::min(f, l);
        last = std::max(f, l);
        return;
    }
    // One end lies among the index columns or is scrolled off to the left, so the anchor stands in
    // for it. Ends 2 and 9 with anchor 4 and FirstDataColumn 3 become 0, 7 and 2, which is clipped
    // to 4..7.
    if (f < 4) {
        lo = std::min(a, l);
        hi = std::max(a, l);
    } else {
        lo = std::min(f, a);
        hi = std::max(f, a);
    }
    lo = std::max(lo, 4);
    hi = std::min(hi, 10);
    if (lo > hi) return;
    first = lo;
    last = hi;
}

}  // namespace latticor
