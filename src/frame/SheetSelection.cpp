// The mouse side of the data sheet: the cursor cell, row, column and block selections in the index and data
// columns, dragging a data-column header to another place, the "All" button, the repainting of only the
// cells whose highlight changes, and the text block of the selection for the clipboard and the notebook.
#include <algorithm>
#include <string>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/ClockText.h"
#include "core/Layout.h"
#include "datasheet/CellTexts.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Qarn.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"

namespace latticor {

namespace {

// Column of a pointer x in the index panel (or its header).
int IndexColumnAt(int x) {
    // The edges scale with the screen: at one pixel per unit, x up to 50 is column 1, 51 to 190 is
    // column 2 and anything above is column 3. A negative x gives column 1.
    if (x > ScreenUnit200 - ScreenUnit10) return 3;
    if (x > ScreenUnit50) return 2;
    return 1;
}

// Data columns are 100 units wide and start at screen column 4, so x = 350 units gives 7.
// Everything further right counts as column 10. Callers handle a negative x themselves.
int DataColumnAt(int x) { return std::min(x / ScreenUnit100 + 4, 10); }

// Caps the screen rows so that the loops over Cells and CellRects stop at MaxVisibleRows, however
// tall the window is.
int ShownRows() { return std::clamp(VisibleRows, 0, MaxVisibleRows); }

// Width of a display place in a copied line.
std::size_t CopyWidth(int place) {
    if (place == 1 || place == 3) return 6;
    if (place == 2) return ShowAlias ? 31 : 13;
    return 18;
}

}  // namespace

// ---- Highlight bookkeeping -----------------------------------------------------------------------------------

TQuarn_Window::TSheetMarks TQuarn_Window::CurrentMarks() const {
    // A snapshot of how the current selection and cursor should look, cell by cell in screen
    // coordinates, without painting. Callers take one before they change the state and hand it to
    // RepaintChangedCells.
    TSheetMarks m;
    int r1 = 0, r2 = 0, i1 = 0, i2 = 0, d1 = 0, d2 = 0;
    SelectedRowRange(r1, r2);
    SelectedIndexColumns(i1, i2);
    SelectedDataColumns(d1, d2);
    for (int s = 1; s <= ShownRows(); ++s) {
        const int i = TopRow + s - 1;
        if (r1 <= 0 || i < r1 || i > r2) continue;
        for (int j = 1; j <= 3; ++j) m.Cells[s][j] = i1 > 0 && i1 <= j && j <= i2;
        for (int j = 4; j <= 10; ++j) m.Cells[s][j] = d1 > 0 && d1 <= j && j <= d2;
    }
    // The cursor underline exists only without a selection, so the cursor fields can change during
    // a drag without a trace on the screen.
    if (SelRowFirst == 0 && SelColFirst == 0 && CursorRow >= 1 && CursorRow <= ShownRows()) {
        m.UnderlineRow = CursorRow;
        m.UnderlineColumn = CursorColumn;
    }
    return m;
}

// Compares the marks taken before a change with those of the present state and paints just the
// difference. Marks are in screen coordinates, so this works while TopRow and FirstDataColumn stay
// the same; a scroll needs the whole sheet painted instead.
void TQuarn_Window::RepaintChangedCells(const TSheetMarks& before) {
    const TSheetMarks after = CurrentMarks();
    if (before.UnderlineRow != 0 &&
        (before.UnderlineRow != after.UnderlineRow || before.UnderlineColumn != after.UnderlineColumn)) {
        // PaintRowUnderline is told the panel and on or off, but not the cell. So the cursor
        // fields go back to the old cell while its line is erased and are restored afterwards.
        const int row = CursorRow, column = CursorColumn;
        CursorRow = before.UnderlineRow;
        CursorColumn = before.UnderlineColumn;
        PaintRowUnderline(PaintData1->Canvas(), 1, false);
        PaintRowUnderline(PaintData2->Canvas(), 2, false);
        CursorRow = row;
        CursorColumn = column;
    }
    const bool underline = after.UnderlineRow != 0;
    for (int s = 1; s <= ShownRows(); ++s) {
        int j = 1;
        while (j <= 10) {
            if (before.Cells[s][j] == after.Cells[s][j]) {
                ++j;
                continue;
            }
            const bool lit = after.Cells[s][j];
            // Neighbouring cells that change the same way go into one call: if columns 4 and 5
            // lose their highlight while 6 and 7 gain it, the runs are 4 to 5 and 6 to 7.
            int k = j;
            while (k < 10 && before.Cells[s][k + 1] != after.Cells[s][k + 1] && after.Cells[s][k + 1] == lit) ++k;
            PaintCells(s, s, underline, lit, j, k);
            j = k + 1;
        }
    }
    if (underline) {
        PaintRowUnderline(PaintData1->Canvas(), 1, true);
        PaintRowUnderline(PaintData2->Canvas(), 2, true);
    }
}

// Paints a rectangle of screen cells in layers: background, family colour, text, underline,
// summary box, so the order of the steps matters. The ends may come in either order and are cut to
// the sheet. The two panels have canvases of their own, so columns 1 to 3 and 4 to 10 are done
// apart.
void TQuarn_Window::PaintCells(int rowFrom, int rowTo, bool underline, bool highlight, int columnFrom,
                               int columnTo) {
    if (rowFrom > rowTo) std::swap(rowFrom, rowTo);
    if (columnFrom > columnTo) std::swap(columnFrom, columnTo);
    rowFrom = std::max(rowFrom, 1);
    rowTo = std::min(rowTo, ShownRows());
    columnFrom = std::max(columnFrom, 1);
    columnTo = std::min(columnTo, 10);
    if (rowFrom > rowTo || columnFrom > columnTo) return;
    const bool noSelection = SelRowFirst == 0 && SelColFirst == 0;
    const int firstRow = TopRow + rowFrom - 1, lastRow = TopRow + rowTo - 1;

    if (columnFrom <= 3) {
        TCanvas& c = PaintData1->Canvas();
        const int last = std::min(columnTo, 3);
        for (int s = rowFrom; s <= rowTo; ++s) {
            const int i = TopRow + s - 1;
            const int p = i + RowOffset;
            const bool unit = i <= UnitCount && p >= 1 && p <= MaxSlots;
            for (int j = columnFrom; j <= last; ++j) {
                c.Brush().Assign(highlight ? NavyBrush : WhiteBrush);
                c.FillRect(CellRects[j][s]);
                if (highlight || !unit) continue;
                if (j >= 2) {
                    if (const TBrush* b = IndexFamilyBrush(p)) {
                        c.Brush().Assign(*b);
                        c.FillRect(CellRects[j][s]);
                    }
                } else if (RotationPlanesOn && RotatedSectionFlag(p) == 1) {
                    c.Brush().Assign(LimeBrush);
                    c.FillRect(CellRects[j][s]);
                }
            }
        }
        PaintIndexCells(c, highlight, firstRow, lastRow, columnFrom, last);
        if (noSelection) PaintRowUnderline(c, 1, underline);
    }
    if (columnTo >= 4) {
        TCanvas& c = PaintData2->Canvas();
        const int first = std::max(columnFrom, 4);
        for (int s = rowFrom; s <= rowTo; ++s)
            for (int j = first; j <= columnTo; ++j) {
                c.Brush().Assign(highlight ? NavyBrush : WhiteBrush);
                c.FillRect(CellRects[j][s]);
            }
        PaintTableRows(c, highlight, firstRow, lastRow, first, columnTo, 1);
        if (noSelection) PaintRowUnderline(c, 2, underline);
        // Cells under the summary box give it back its look.
        const int r = TableRows - TopRow;
        // The box covers screen rows r + 4 to r + 19 and columns 5 to 9; with TableRows 30 and
        // TopRow 21 that is rows 13 to 28. Any overlap with the painted cells draws the box again.
        if (SummaryBoxInView() && rowTo >= r + 4 && rowFrom <= r + 19 && columnTo >= 5 && first <= 9)
            PaintSummaryBox(c, SummaryBoxSelected);
    }
}

// ---- Moving the end of a selection -----------------------------------------------------------------------------

void TQuarn_Window::ExtendRowSelectionTo(int screenRow) {
    const TSheetMarks before = CurrentMarks();
    SelRowLast = TopRow + screenRow - 1;
    RepaintChangedCells(before);
}

// ExtendColumnSelectionTo passes SelColLast both by value and as placeTo, so writing placeTo
// changes the field itself. The old end survives as the copy in placeFrom and serves for the marks
// taken before the move.
void TQuarn_Window::RepaintColumnSelection(int placeFrom, int screenColumnTo, int& placeTo) {
    const int keep = SelColLast;
    SelColLast = placeFrom;
    const TSheetMarks before = CurrentMarks();
    SelColLast = keep;
    placeTo = PlaceOfScreenColumn(screenColumnTo);
    SelColLast = placeTo;
    RepaintChangedCells(before);
}

void TQuarn_Window::ExtendColumnSelectionTo(int screenColumn) {
    // Crossing between the type column and the data columns starts the data part at screen column 4.
    if ((SelColLast <= 3) != (screenColumn <= 3)) {
        const TSheetMarks before = CurrentMarks();
        SelAnchorColumn = FirstDataColumn + 3;
        SelColLast = PlaceOfScreenColumn(screenColumn);
        RepaintChangedCells(before);
        return;
    }
    RepaintColumnSelection(SelColLast, screenColumn, SelColLast);
}

// Also puts the cursor on the moving end. The mouse handlers compare the next pointer cell with it
// to skip moves within one cell, and SettleReleasedBlock leaves it as the cursor when the block is
// a single cell.
void TQuarn_Window::ExtendBlockTo(int screenRow, int screenColumn) {
    const TSheetMarks before = CurrentMarks();
    if ((SelColLast <= 3) != (screenColumn <= 3)) SelAnchorColumn = FirstDataColumn + 3;
    CursorRow = screenRow;
    CursorColumn = screenColumn;
    SelRowLast = TopRow + screenRow - 1;
    SelColLast = PlaceOfScreenColumn(screenColumn);
    RepaintChangedCells(before);
}

void TQuarn_Window::UnmarkSelection() {
    const TSheetMarks before = CurrentMarks();
    bool touchesBox = false;
    // A column selection without rows runs through the sheet to the summary box in columns 5 to 9,
    // so the box is painted again once the highlight is gone, unless deselecting it does that
    // already.
    if (SelColFirst != 0 && SelRowFirst == 0) {
        const int a = ScreenColumnOfPlace(std::min(SelColFirst, SelColLast));
        const int b = ScreenColumnOfPlace(std::max(SelColFirst, SelColLast));
        touchesBox = a <= 9 && b >= 5;
    }
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    CursorRow = CursorColumn = 0;
    RepaintChangedCells(before);
    if (SummaryBoxSelected) SetSummaryBoxSelected(false);
    else if (touchesBox && SummaryBoxInView()) PaintSummaryBox(PaintData2->Canvas(), false);
}

// ---- Mouse on the cells --------------------------------------------------------------------------------------------

void TQuarn_Window::DragCell(int panel, int x, int y, int& row, int& column) {
    const int u20 = ScreenUnit20, u10 = ScreenUnit10, u50 = ScreenUnit50, u100 = ScreenUnit100,
              u200 = ScreenUnit200, u250 = ScreenUnit250, u500 = ScreenUnit500;
    AutoScrollRows = 0;
    // Screen row of the first line after the table, the lowest a drag can take: TableRows 30 and
    // TopRow 21 give 11, which is row 31.
    const int afterEnd = std::max(1, TableRows - TopRow + 2);
    if (y < 0) {
        // With rows 20 pixels high, y = -5 gives distance -1 and one row per tick, -25 gives -2
        // and five rows, -45 gives -3 and ten. Division truncates toward zero, hence the extra -
        // 1.
        const int distance = y / u20 - 1;
        AutoScrollRows = distance == -1 ? -1 : distance == -2 ? -5 : -10;
        row = 1;
    } else {
        const int r = y / u20 + 1;
        // While the end of the table is in view there is nothing to scroll to, so the row is held
        // at the line after it even with the pointer far below.
        if (r > afterEnd && afterEnd <= VisibleRows) {
            row = afterEnd;
        } else if (r > VisibleRows) {
            const int distance = r - VisibleRows;
            AutoScrollRows = distance == 1 ? 1 : distance == 2 ? 5 : 10;
            row = VisibleRows;
        } else {
            row = r;
        }
    }
    AutoScrollColumns = 0;
    if (panel == 1) {
        // A drag from the index panel goes no further left than column 2: a press in column 1
        // selects whole rows, and for those the mouse handlers ignore the column.
        if (x <= u200 - u10) column = 2;
        else if (x < u250) column = 3;
        else column = std::min((x - u250) / u100 + 4, 10);
        if (x > u250 + u500 + u200) AutoScrollColumns = 1;
    } else {
        if (x >= 0) {
            column = DataColumnAt(x);
        } else {
            // Left of the data panel the pointer is over the index panel; adding its width of 250
            // units gives the x there, and the edges 50 and 190 are those of IndexColumnAt.
            const int xi = x + u250;
            column = xi > u200 - u10 ? 3 : xi > u50 ? 2 : 1;
        }
        if (x < -u250) AutoScrollColumns = -1;
        else if (x > u500 + u200) AutoScrollColumns = 1;
    }
}

// Has to follow DragCell or HeaderDragColumn in the release handlers, since those set the
// auto-scroll steps anew.
void TQuarn_Window::EndDrag() {
    IndexDragActive = DataDragActive = IndexHeaderDragActive = DataHeaderDragActive = ColumnDragActive = false;
    AutoScrollRows = AutoScrollColumns = 0;
    QNTimer1->SetEnabled(false);
}

// The flag lasts for one press, whatever its kind, and only a press with ssDouble is dropped. So a
// flag left over from a double click does not swallow a later single click.
bool TQuarn_Window::SkipPress(TShiftState shift) {
    const bool skip = SkipNextMouseDown && shift.Contains(ssDouble);
    SkipNextMouseDown = false;
    return skip;
}

// UnmarkSelection first repaints the old highlight away, so the marks returned are those of a
// sheet without selection or cursor. The caller sets the selection and then passes them on, and
// cursor and selection appear in a single repaint.
TQuarn_Window::TSheetMarks TQuarn_Window::PressCell(int row, int column) {
    DragStartRow = row;
    DragStartColumn = column;
    UnmarkSelection();
    const TSheetMarks before = CurrentMarks();
    CursorRow = row;
    CursorColumn = column;
    return before;
}

void TQuarn_Window::SettleReleasedBlock() {
    // A block that starts and ends in one cell was a click: the selection goes, and the cursor set
    // by ExtendBlockTo remains and gets its underline. A larger block stays and loses the cursor.
    if (SelRowFirst == SelRowLast && SelColFirst == SelColLast) {
        const TSheetMarks before = CurrentMarks();
        SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
        RepaintChangedCells(before);
    } else {
        CursorRow = CursorColumn = 0;
    }
}

void TQuarn_Window::OnMouseDown_Data1(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    if (SkipPress(shift)) return;
    if (button != mbLeft || TableId <= 0) return;
    const int f = y / ScreenUnit20 + 1, c = IndexColumnAt(x);
    const TSheetMarks before = PressCell(f, c);
    if (f > TableRows - TopRow + 2) {
        RepaintChangedCells(before);
        PaintSelectionBox(PaintHeader1->Canvas());
        return;
    }
    SelRowFirst = SelRowLast = TopRow + f - 1;
    if (c != 1) SelColFirst = SelColLast = c;
    SelAnchorColumn = FirstDataColumn + 3;
    RepaintChangedCells(before);
    IndexDragActive = true;
    QNTimer1->SetEnabled(true);
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseDown_Data2(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    if (SkipPress(shift)) return;
    if (button == mbRight && TableId > 0) {
        OnRightPress_Data2(TopRow + y / ScreenUnit20, LogicalColumnAt(FirstDataColumn + DataColumnAt(x) - 1));
        return;
    }
    if (button != mbLeft || TableId <= 0) return;
    const int f = y / ScreenUnit20 + 1, c = DataColumnAt(x);
    const TSheetMarks before = PressCell(f, c);
    // Comes before the test for the end of the table: the box lies below the table, where a press
    // would otherwise just set the cursor.
    if (HasSummaryBox() && InSummaryBox(f, c, TopRow)) {
        RepaintChangedCells(before);
        SetSummaryBoxSelected(true);
        return;
    }
    if (f > TableRows - TopRow + 2) {
        RepaintChangedCells(before);
        PaintSelectionBox(PaintHeader1->Canvas());
        return;
    }
    SelRowFirst = SelRowLast = TopRow + f - 1;
    SelColFirst = SelColLast = PlaceOfScreenColumn(c);
    SelAnchorColumn = FirstDataColumn + 3;
    RepaintChangedCells(before);
    DataDragActive = true;
    QNTimer1->SetEnabled(true);
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseMove_Data1(TObject*, TShiftState, int x, int y) {
    if (!IndexDragActive) return;
    int row = 0, column = 0;
    // Called before the comparisons, so the auto-scroll speed follows the pointer even when the
    // cell does not change.
    DragCell(1, x, y, row, column);
    if (SelColFirst == 0) {
        if (row == SelRowLast - TopRow + 1) return;
        ExtendRowSelectionTo(row);
    } else {
        if (row == CursorRow && column == CursorColumn) return;
        ExtendBlockTo(row, column);
    }
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseMove_Data2(TObject*, TShiftState, int x, int y) {
    if (!DataDragActive) return;
    int row = 0, column = 0;
    DragCell(2, x, y, row, column);
    if (row == CursorRow && column == CursorColumn) return;
    ExtendBlockTo(row, column);
    PaintSelectionBox(PaintHeader1->Canvas());
}

namespace {

// Limits the release to the rows in view and up to the line after the table; the inner max keeps
// the upper bound at 1 or more, as std::clamp needs, when TopRow lies further down.
void ClampReleaseRow(int& row) { row = std::clamp(row, 1, std::max(1, std::min(TableRows - TopRow + 2, VisibleRows))); }

}  // namespace

void TQuarn_Window::OnMouseUp_Data1(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbLeft || !IndexDragActive) return;
    int row = 0, column = 0;
    DragCell(1, x, y, row, column);
    EndDrag();
    ClampReleaseRow(row);
    if (SelColFirst == 0) {
        ExtendRowSelectionTo(row);
        CursorRow = CursorColumn = 0;
    } else {
        ExtendBlockTo(row, column);
        SettleReleasedBlock();
    }
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseUp_Data2(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbLeft || !DataDragActive) return;
    int row = 0, column = 0;
    DragCell(2, x, y, row, column);
    EndDrag();
    ClampReleaseRow(row);
    ExtendBlockTo(row, column);
    SettleReleasedBlock();
    PaintSelectionBox(PaintHeader1->Canvas());
}

// ---- Mouse on the column heads ---------------------------------------------------------------------------------

void TQuarn_Window::HeaderDragColumn(int panel, int x, int& column) {
    const int u60 = ScreenUnit60, u100 = ScreenUnit100, u200 = ScreenUnit200, u250 = ScreenUnit250,
              u500 = ScreenUnit500;
    AutoScrollColumns = 0;
    if (panel == 1) {
        column = x < u250 ? IndexColumnAt(x) : std::min((x - u250) / u100 + 4, 10);
        if (x < 0) AutoScrollColumns = -1;
        else if (x > u250 + u500 + u200) AutoScrollColumns = 1;
    } else {
        if (x >= 0) column = DataColumnAt(x);
        else column = x < -u200 ? 1 : x < -u60 ? 2 : 3;
        if (x < -u250) AutoScrollColumns = -1;
        else if (x > u500 + u200) AutoScrollColumns = 1;
    }
}

void TQuarn_Window::OnMouseDown_Title1(TObject*, TMouseButton button, TShiftState, int x, int) {
    if (button != mbLeft || TableId <= 0) return;
    const int d = IndexColumnAt(x);
    UnmarkSelection();
    const TSheetMarks before = CurrentMarks();
    CursorColumn = d;
    SelColFirst = SelColLast = d;
    SelAnchorColumn = FirstDataColumn + 3;
    RepaintChangedCells(before);
    IndexHeaderDragActive = true;
    QNTimer1->SetEnabled(true);
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseMove_Title1(TObject*, TShiftState, int x, int) {
    if (!IndexHeaderDragActive) return;
    int column = 0;
    HeaderDragColumn(1, x, column);
    if (column == ScreenColumnOfPlace(SelColLast)) return;
    ExtendColumnSelectionTo(column);
    CursorColumn = column;
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseUp_Title1(TObject*, TMouseButton button, TShiftState, int x, int) {
    if (button != mbLeft || !IndexHeaderDragActive) return;
    int column = 0;
    HeaderDragColumn(1, x, column);
    EndDrag();
    ExtendColumnSelectionTo(column);
    CursorColumn = 0;
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseDown_Title2(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    if (SkipPress(shift)) return;
    if (button != mbLeft || TableId <= 0) return;
    const int c = DataColumnAt(std::max(x, 0)), j = c - 3;
    const TRect box = j >= 1 && j <= 7 ? ColumnNumberBox(j) : TRect{};
    // A press strictly inside the number box picks the column up for moving; anywhere else on the
    // head it starts a column selection.
    const bool numberBox = box.Top < y && y < box.Bottom && box.Left < x && x < box.Right;
    UnmarkSelection();
    const TSheetMarks before = CurrentMarks();
    SelColFirst = SelColLast = PlaceOfScreenColumn(c);
    SelAnchorColumn = FirstDataColumn + 3;
    if (numberBox) {
        ColumnDragActive = true;
        DraggedColumnPlace = SelColFirst;
        PaintTitle2->SetCursor(crDrag);
    } else {
        CursorColumn = c;
    }
    RepaintChangedCells(before);
    DataHeaderDragActive = true;
    QNTimer1->SetEnabled(true);
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseMove_Title2(TObject*, TShiftState, int x, int) {
    if (!DataHeaderDragActive) return;
    int column = 0;
    HeaderDragColumn(2, x, column);
    if (ColumnDragActive) return;
    if (column == ScreenColumnOfPlace(SelColLast)) return;
    ExtendColumnSelectionTo(column);
    CursorColumn = column;
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnMouseUp_Title2(TObject*, TMouseButton button, TShiftState, int x, int) {
    if (button != mbLeft || !DataHeaderDragActive) return;
    int column = 0;
    HeaderDragColumn(2, x, column);
    // Read before EndDrag, which clears it.
    const bool headerDrag = ColumnDragActive;
    EndDrag();
    if (!headerDrag) {
        ExtendColumnSelectionTo(column);
        CursorColumn = 0;
        PaintSelectionBox(PaintHeader1->Canvas());
        return;
    }
    PaintTitle2->SetCursor(crDefault);
    // With FirstDataColumn 8 and a release over screen column 6 the target is place 13. A release
    // over the index columns counts as screen column 4, so a data column does not land among them.
    const int target = FirstDataColumn + std::clamp(column, 4, 10) - 1;
    if (target == DraggedColumnPlace) return;
    // The old highlight is removed while the places still show the old columns. After the move the
    // heads and the whole data panel are painted, because a repaint of changed highlights would
    // miss cells whose contents are different now.
    UnmarkSelection();
    ArrangeColumns(-1, DraggedColumnPlace, target);
    // The moved column stays selected at its new place.
    SelColFirst = SelColLast = target;
    SelAnchorColumn = FirstDataColumn + 3;
    PaintTitle2->Repaint();
    PaintDataSheet(PaintData2->Canvas());
    PaintSelectionBox(PaintHeader1->Canvas());
}

// ---- "All" -----------------------------------------------------------------------------------------------------

void TQuarn_Window::SelectAllAction() {
    if (TableId <= 0) return;
    const int count = WorkingWindow.view() == "edit" ? CountUnits() : TableRows;
    if (count == 0) return;
    TopRow = 1;
    SelColFirst = SelColLast = 0;
    // Pressed again with everything selected, the button takes the selection back and puts the
    // cursor on the first name cell.
    if (SelRowFirst == 1 && SelRowLast == count) {
        SelRowFirst = SelRowLast = 0;
        CursorRow = 1;
        CursorColumn = 2;
    } else {
        SelRowFirst = 1;
        SelRowLast = count;
        CursorRow = CursorColumn = 0;
    }
    RefreshDisplay(false);
}

// ---- Copying -------------------------------------------------------------------------------------------------------

void TQuarn_Window::BuildSelectionText() {
    if (!SelectionLines()) return;
    TStringList& lines = *SelectionLines();
    // Cleared before the early returns, so that no text of an earlier copy is left; both copy
    // functions take Count() == 0 as nothing to copy.
    lines.Clear();
    if (SummaryBoxSelected) {
        lines.Add(TimeOfDayText());
        lines.Add("SUMMARY CHART");
        lines.Add("");
        return;
    }
    int rowFrom = 0, rowTo = 0, placeFrom = 0, placeTo = 0;
    int count = 0, lastPlace = 0;
    TableColumnRange(TableId, count, lastPlace);
    if (SelRowFirst == 0 && SelColFirst == 0) {
        // Without a cursor cell there is nothing to copy.
        if (CursorRow < 1 || CursorColumn < 1) return;
        rowFrom = rowTo = TopRow + CursorRow - 1;
        placeFrom = placeTo = PlaceOfScreenColumn(CursorColumn);
    } else {
        if (SelRowFirst != 0) {
            rowFrom = std::min(SelRowFirst, SelRowLast);
            rowTo = std::max(SelRowFirst, SelRowLast);
        } else {
            rowFrom = 1;
            rowTo = TableRowCount(TableId);
        }
        if (SelColFirst != 0) {
            placeFrom = std::min(SelColFirst, SelColLast);
            placeTo = std::max(SelColFirst, SelColLast);
        } else {
            placeFrom = 1;
            placeTo = lastPlace;
        }
    }
    // One cell is copied as its text alone, without the time, the heading or padding to the column
    // width.
    if (rowFrom == rowTo && placeFrom == placeTo) {
        CellText(rowFrom, placeFrom, true);
        lines.Add(CellTextBuffer);
        return;
    }
    lines.Add(TimeOfDayText());
    lines.Add("DATA SELECTED FROM SCREEN");
    for (int row = rowFrom; row <= rowTo; ++row) {
        std::string line;
        int running = 0;
        for (int place = placeFrom; place <= placeTo; ++place) {
            CellText(row, place, true);
            std::string text = CellTextBuffer;
            const std::size_t width = CopyWidth(place);
            if (text.size() < width) text.append(width - text.size(), ' ');
            line += text;
            running += int(width);
            // A long row is broken after the place that passes 235 characters: from place 1
            // without aliases, 6 + 13 + 6 + 12 * 18 = 241, so the first line ends with place 15.
            // If the last place falls on a break, an empty line marks the end of the row.
            if (running > 235) {
                running = 0;
                lines.Add(line);
                line.clear();
                if (place == placeTo) lines.Add("");
            }
        }
        if (!line.empty()) lines.Add(line);
    }
    lines.Add("");
}

void TQuarn_Window::CopySelectionToClipboard() {
    BuildSelectionText();
    // An empty result returns before Clear, so the clipboard keeps what it had.
    if (!SelectionLines() || SelectionLines()->Count() == 0) return;
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    clipboard->Clear();
    clipboard->SetAsText(SelectionLines()->Text());
    clipboard->Close();
}

void TQuarn_Window::CopySelectionToNotebook() {
    BuildSelectionText();
    if (!SelectionLines() || SelectionLines()->Count() == 0 || !NotebookWnd) return;
    NotebookWnd->AppendLines(*SelectionLines());
}

}  // namespace latticor
