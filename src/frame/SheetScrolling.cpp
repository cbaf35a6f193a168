// How the data sheet of a working window moves: the scroll bars, the Top and end buttons, the key map, the
// auto-scroll timer of a drag held beyond the sheet's edges, and bringing a row into view (go to). Also wires
// the sheet's mouse, key, scroll-bar, timer and button handlers.
#include <algorithm>

#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Wnd_Qarn.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

bool InWindow(const char* name) { return WorkingWindow.view() == name; }

}  // namespace

// The handlers capture this, so the window has to outlive its use by the controls. Much of the
// scrolling code just sets a scroll-bar position and relies on OnChange to move TopRow or
// FirstDataColumn and repaint; without the first two lines the wheel and the arrow keys at the
// edges would move the bars alone.
void TQuarn_Window::AttachSheetInteraction() {
    HD_Scroll->OnChange = [this](TObject* s) { OnChangeHD_Scroll(s); };
    VD_Scroll->OnChange = [this](TObject* s) { OnChangeVD_Scroll(s); };
    QNTimer1->OnTimer = [this](TObject* s) { OnTimer_Scroll(s); };
    PaintData1->OnDblClick = [this](TObject* s) { OnDblClick_Data1(s); };
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { OnKeyDown_Sheet(s, key, shift); };
    OnMouseWheel = [this](TObject* s, TShiftState shift, int delta, TPoint at, bool& handled) {
        OnMouseWheel_Sheet(s, shift, delta, at, handled);
    };
    PaintTitle1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseDown_Title1(s, b, sh, x, y);
    };
    PaintTitle1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { OnMouseMove_Title1(s, sh, x, y); };
    PaintTitle1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseUp_Title1(s, b, sh, x, y);
    };
    PaintTitle2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseDown_Title2(s, b, sh, x, y);
    };
    PaintTitle2->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { OnMouseMove_Title2(s, sh, x, y); };
    PaintTitle2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseUp_Title2(s, b, sh, x, y);
    };
    PaintData1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseDown_Data1(s, b, sh, x, y);
    };
    PaintData1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { OnMouseMove_Data1(s, sh, x, y); };
    PaintData1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseUp_Data1(s, b, sh, x, y);
    };
    PaintData2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseDown_Data2(s, b, sh, x, y);
    };
    PaintData2->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { OnMouseMove_Data2(s, sh, x, y); };
    PaintData2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseUp_Data2(s, b, sh, x, y);
    };
    SetButtonAction(GoToTop, [this] { GoToTopAction(); });
    SetButtonAction(GoToEnd, [this] { GoToEndAction(); });
    SetButtonAction(SelectAll, [this] { SelectAllAction(); });
    SetButtonAction(LayoutCycle, [this] { LayoutCycleAction(); });
    SetButtonAction(CurrentGraph, [this] { CurrentGraphAction(); });
}

// ---- Scroll bars and buttons -----------------------------------------------------------------------------------

void TQuarn_Window::OnChangeVD_Scroll(TObject*) {
    if (TableId <= 0) return;
    // Positions count from 0 and TopRow from 1. Returning when both agree lets callers set the
    // position and then call this handler themselves without a second painting, and lets the
    // auto-scroll timer set TopRow first and paint on its own.
    if (VD_Scroll->Position() + 1 == TopRow) return;
    TopRow = VD_Scroll->Position() + 1;
    PaintIndexColumns(PaintData1->Canvas());
    PaintDataSheet(PaintData2->Canvas());
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnChangeHD_Scroll(TObject*) {
    if (TableId <= 0) return;
    if (HD_Scroll->Position() + 1 == FirstDataColumn) return;
    FirstDataColumn = HD_Scroll->Position() + 1;
    // Only the data panel and its heads scroll sideways; the three index columns stay, so
    // PaintData1 is left alone.
    PaintDataSheet(PaintData2->Canvas());
    PaintTitle2->Repaint();
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::GoToTopAction() {
    VD_Scroll->SetPosition(0);
    OnChangeVD_Scroll(VD_Scroll);
}

void TQuarn_Window::GoToEndAction() {
    if (TableId < 1) return;
    int position = 0;
    // The position is one less than the top row. With 50 units the editor gets position 46, so
    // rows 47 to 50 fill the first four screen rows; the other windows get 47 and show the last
    // three units there. A multi-turn table with 3 stored turns gets position 147.
    if (InWindow("edit")) position = CountUnits() - 4;
    else if (UnitCount < 1) position = VD_Scroll->Max();
    else if (MultiTurn) position = StoredTurns * UnitCount - 3;
    else position = UnitCount - 3;
    VD_Scroll->SetPosition(position);
    OnChangeVD_Scroll(VD_Scroll);
}

void TQuarn_Window::OnMouseWheel_Sheet(TObject*, TShiftState shift, int delta, TPoint, bool& handled) {
    if (TableId <= 0) return;
    // Fine wheels send less than one notch of 120 at a time, so the remainder is kept: deltas 50,
    // 50, 50 give 0, 0 and 1 notch with 30 left over. Division truncates toward zero, so turns the
    // other way add up alike.
    wheelRest_ += delta;
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    handled = true;
    if (notches == 0) return;
    if (shift.Keys() == TShiftState(ssShift)) HD_Scroll->SetPosition(HD_Scroll->Position() - notches);
    else VD_Scroll->SetPosition(VD_Scroll->Position() - 3 * notches);
}

// ---- Keys --------------------------------------------------------------------------------------------------------

void TQuarn_Window::OnKeyDown_Sheet(TObject* sender, WORD& key, TShiftState shift) {
    if (TableId <= 0) return;
    const TShiftState keys = shift.Keys();
    switch (key) {
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            ScrollByKey(sender, key, shift);
            // Zeroing the key marks it as used, so the form does not pass it on to the focused
            // control.
            key = 0;
            return;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // The modifiers have to match exactly: Shift alone moves a block, Alt alone a row or
            // column selection, and other combinations, Ctrl included, move the cursor as a plain
            // arrow does.
            if (keys == TShiftState(ssShift)) ExtendBlockByKey(key);
            else if (keys == TShiftState(ssAlt) && (key == VK_UP || key == VK_DOWN)) ExtendRowSelectionByKey(key);
            else if (keys == TShiftState(ssAlt)) SelectColumnByKey(sender, key);
            else MoveCursorByKey(sender, key);
            key = 0;
            return;
        case VK_RETURN:
            if (!(InWindow("edit") || InWindow("kick") || InWindow("mtch"))) return;
            key = 0;
            // Both are 0 after a row, column or larger block selection, when no single cell is
            // meant.
            if (CursorRow == 0 && CursorColumn == 0) {
                MessageBox("Select a single cell to enter data", "STOP", MB_OK | MB_ICONERROR);
                return;
            }
            // Enter acts as the double click on the cursor cell. It comes from the form, not from a paint box:
            // no second press of a double click follows it to be skipped, and the next click moves the cursor.
            if (CursorColumn > 3) {
                if (PaintData2->OnDblClick) PaintData2->OnDblClick(this);
            } else if (PaintData1->OnDblClick) {
                PaintData1->OnDblClick(this);
            }
            return;
        default: return;
    }
}

void TQuarn_Window::ScrollByKey(TObject*, WORD key, TShiftState shift) {
    const bool ctrlAlone = shift.Keys() == TShiftState(ssCtrl);
    const int position = VD_Scroll->Position();
    // The Ctrl forms go first, because the plain Home and End tests further down would match them
    // too; those move sideways instead of through the rows.
    if (key == VK_HOME && ctrlAlone) {
        VD_Scroll->SetPosition(0);
    } else if (key == VK_END && ctrlAlone) {
        if (InWindow("edit")) VD_Scroll->SetPosition(CountUnits() - 1);
        else if (UnitCount == 0) VD_Scroll->SetPosition(VD_Scroll->Max());
        else VD_Scroll->SetPosition(MultiTurn ? StoredTurns * UnitCount : UnitCount);
    } else if (key == VK_PRIOR) {
        // A page keeps two rows in sight: with 20 visible rows, position 40 goes to 22, or to 58
        // for the next page.
        VD_Scroll->SetPosition(std::max(position - VisibleRows + 2, 0));
    } else if (key == VK_NEXT) {
        VD_Scroll->SetPosition(std::min(position + VisibleRows - 2, VD_Scroll->Max()));
    } else if (key == VK_HOME) {
        HD_Scroll->SetPosition(0);
    } else if (key == VK_END) {
        int count = 0, lastPlace = 0;
        TableColumnRange(TableId, count, lastPlace);
        // Puts the last place in screen column 9: for lastPlace 44 the position is 35,
        // FirstDataColumn becomes 36, and 44 - 36 + 1 = 9.
        HD_Scroll->SetPosition(lastPlace - 9);
    }
    OnChangeVD_Scroll(VD_Scroll);
    OnChangeHD_Scroll(HD_Scroll);
}

// Does nothing while a selection exists and checks no bounds: the caller keeps the target inside
// the screen cells. The marks are taken before the cursor changes, as RepaintChangedCells compares
// them with the new state.
void TQuarn_Window::MoveCursor(int dColumn, int dRow) {
    if (SelRowFirst != 0 || SelColFirst != 0) return;
    const TSheetMarks before = CurrentMarks();
    CursorColumn += dColumn;
    CursorRow += dRow;
    RepaintChangedCells(before);
    PaintSelectionBox(PaintHeader1->Canvas());
}

// The first arrow after a selection just turns it into a cursor cell at the selection's end,
// without a step. Otherwise the cursor moves inside the screen, and at the edge the sheet scrolls
// under a cursor that keeps its screen cell.
void TQuarn_Window::MoveCursorByKey(TObject*, WORD key) {
    if (SelRowFirst != 0 || SelColFirst != 0) {
        // With TopRow 11 and SelRowLast 15 the cursor goes to screen row 5. An end scrolled out of
        // view, or no row part at all, gives row 1; the column falls back to 2 likewise.
        int row = SelRowLast - TopRow + 1;
        if (SelRowFirst == 0 || row < 1 || row > VisibleRows) row = 1;
        int column = ScreenColumnOfPlace(SelColLast);
        if (SelColFirst == 0 || column < 2 || column > 10) column = 2;
        const TSheetMarks before = CurrentMarks();
        SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
        CursorRow = row;
        CursorColumn = column;
        RepaintChangedCells(before);
        PaintSelectionBox(PaintHeader1->Canvas());
    } else if (CursorRow < 1 || CursorColumn < 1) {
        // No cursor cell to move: the arrow puts one on the first name cell.
        const TSheetMarks before = CurrentMarks();
        CursorRow = 1;
        CursorColumn = 2;
        RepaintChangedCells(before);
        PaintSelectionBox(PaintHeader1->Canvas());
    } else {
        switch (key) {
            case VK_LEFT:
                if (CursorColumn > 1) MoveCursor(-1, 0);
                else HD_Scroll->SetPosition(HD_Scroll->Position() - 1);
                break;
            case VK_RIGHT:
                if (CursorColumn < 10) MoveCursor(1, 0);
                else HD_Scroll->SetPosition(HD_Scroll->Position() + 1);
                break;
            case VK_UP:
                if (CursorRow > 1) MoveCursor(0, -1);
                else VD_Scroll->SetPosition(VD_Scroll->Position() - 1);
                break;
            case VK_DOWN:
                if (CursorRow < VisibleRows) MoveCursor(0, 1);
                else VD_Scroll->SetPosition(VD_Scroll->Position() + 1);
                break;
            default: break;
        }
    }
    // Checked after the move and with the current TopRow, since a scroll shifts the box under a
    // cursor that stands still.
    if (!HasSummaryBox()) return;
    if (InSummaryBox(CursorRow, CursorColumn, TopRow)) SetSummaryBoxSelected(true);
    else if (SummaryBoxSelected) SetSummaryBoxSelected(false);
}

// The flag is stored even when the box is out of view; PaintCells reads it when it draws the box
// again.
void TQuarn_Window::SetSummaryBoxSelected(bool selected) {
    SummaryBoxSelected = selected;
    if (SummaryBoxInView()) PaintSummaryBox(PaintData2->Canvas(), selected);
    PaintSelectionBox(PaintHeader1->Canvas());
}

// Every press moves the end of the row selection by one row; the first press starts it, at the cursor row or the
// end of the selection there was, and moves its end at once, so that n presses take n + 1 rows, as in any sheet.
void TQuarn_Window::ExtendRowSelectionByKey(WORD key) {
    // A block or column selection does not count as a row selection: it is replaced by one that
    // starts at its end row, or at screen row 1 if that end is off the screen or there is no row
    // part.
    if (!(SelRowFirst != 0 && SelColFirst == 0)) {
        int row = 0;
        if (SelRowFirst != 0) {
            row = SelRowLast - TopRow + 1;
            if (row < 1 || row > VisibleRows) row = 1;
        } else if (SelColFirst != 0) {
            row = 1;
        } else {
            row = CursorRow >= 1 && CursorRow <= VisibleRows ? CursorRow : 1;
        }
        const TSheetMarks before = CurrentMarks();
        SelColFirst = SelColLast = 0;
        CursorRow = CursorColumn = 0;
        SelRowFirst = SelRowLast = TopRow + row - 1;
        RepaintChangedCells(before);
    }
    const int end = SelRowLast - TopRow + 1;
    const bool onScreen = end >= 1 && end <= VisibleRows;
    if (key == VK_UP) {
        if (onScreen && end > 1) {
            ExtendRowSelectionTo(end - 1);
        } else if (TopRow > 1) {
            // At the top edge the end moves first and the scroll follows, so that the repaint from
            // OnChange shows the new end: TopRow 11 and SelRowLast 11 both become 10 through
            // position 9. When the end is off the screen, the sheet scrolls and the end stays.
            if (end == 1) SelRowLast -= 1;
            VD_Scroll->SetPosition(TopRow - 2);
        }
    } else if (SelRowLast <= TableRows + 1) {
        if (onScreen && end < VisibleRows) {
            ExtendRowSelectionTo(end + 1);
        } else if (VD_Scroll->Position() < VD_Scroll->Max()) {
            if (end == VisibleRows) SelRowLast += 1;
            VD_Scroll->SetPosition(TopRow);
        }
    }
    PaintSelectionBox(PaintHeader1->Canvas());
}

// As the row selection: the first press starts the column selection and moves its end at once.
void TQuarn_Window::SelectColumnByKey(TObject*, WORD key) {
    if (!(SelColFirst != 0 && SelRowFirst == 0)) {
        int column = 0;
        if (SelColFirst != 0) column = ScreenColumnOfPlace(SelColLast);
        else if (SelRowFirst != 0) column = 2;
        else column = CursorColumn;
        if (column < 1 || column > 10) column = 2;
        const TSheetMarks before = CurrentMarks();
        SelRowFirst = SelRowLast = 0;
        CursorRow = CursorColumn = 0;
        SelColFirst = SelColLast = PlaceOfScreenColumn(column);
        // Screen column 4 shows place FirstDataColumn + 3, so this is the first visible data
        // column: place 11 when FirstDataColumn is 8.
        SelAnchorColumn = FirstDataColumn + 3;
        RepaintChangedCells(before);
    }
    MoveColumnEnd(key);
    PaintSelectionBox(PaintHeader1->Canvas());
}

// Moves the column end of a column selection or block one place left or right: across the boundary between
// the type column and the first visible data column, or by scrolling at the edges of the visible data columns.
void TQuarn_Window::MoveColumnEnd(WORD key) {
    const int end = ScreenColumnOfPlace(SelColLast);
    if (key == VK_LEFT) {
        if (SelColLast <= 3) {
            if (SelColLast > 1) ExtendColumnSelectionTo(SelColLast - 1);
        } else if (end > 4 && end <= 10) {
            ExtendColumnSelectionTo(end - 1);
        } else if (FirstDataColumn > 1) {
            // With FirstDataColumn 8 and the end at place 11, in screen column 4, the end becomes
            // 10 and position 6 gives FirstDataColumn 7, so the end is in screen column 4 again.
            // The anchor follows but stops at 4, the first data place.
            SelColLast -= 1;
            if (SelAnchorColumn > 4) SelAnchorColumn -= 1;
            HD_Scroll->SetPosition(FirstDataColumn - 2);
        } else {
            ExtendColumnSelectionTo(3);
        }
    } else if (key == VK_RIGHT) {
        if (SelColLast <= 3) {
            ExtendColumnSelectionTo(SelColLast + 1);
        } else if (end >= 4 && end < 10) {
            ExtendColumnSelectionTo(end + 1);
        } else if (FirstDataColumn < HD_Scroll->Max() + 1) {
            SelColLast += 1;
            HD_Scroll->SetPosition(FirstDataColumn);
        }
    }
}

// Shift with an arrow moves the block's end by one row or column; the first press starts the block, at the
// cursor cell or the end of the selection there was, and moves its end at once, as in any sheet: seven presses of
// Shift+Down from row 1 take rows 1 to 8.
void TQuarn_Window::ExtendBlockByKey(WORD key) {
    if (SelRowFirst > TableRows + 1) return;
    if (!(SelRowFirst != 0 && SelColFirst != 0)) {
        int row = 1, column = 2;
        // The start cell takes from the old selection just the part it has: a row selection gives
        // the row and keeps column 2, a column selection gives the column and keeps row 1.
        if (SelRowFirst != 0) {
            row = SelRowLast - TopRow + 1;
            if (row < 1 || row > VisibleRows) row = 1;
        } else if (SelColFirst != 0) {
            column = ScreenColumnOfPlace(SelColLast);
            if (column < 1 || column > 10) column = 2;
        } else if (CursorRow >= 1 && CursorRow <= VisibleRows && CursorColumn >= 1 && CursorColumn <= 10) {
            row = CursorRow;
            column = CursorColumn;
        }
        const TSheetMarks before = CurrentMarks();
        CursorRow = CursorColumn = 0;
        SelRowFirst = SelRowLast = TopRow + row - 1;
        SelColFirst = SelColLast = PlaceOfScreenColumn(column);
        SelAnchorColumn = FirstDataColumn + 3;
        RepaintChangedCells(before);
    }
    const int end = SelRowLast - TopRow + 1;
    if (key == VK_UP) {
        if (end > 1 && end <= VisibleRows) {
            const TSheetMarks before = CurrentMarks();
            SelRowLast -= 1;
            RepaintChangedCells(before);
        } else if (TopRow > 1) {
            if (end == 1) SelRowLast -= 1;
            VD_Scroll->SetPosition(TopRow - 2);
        }
    } else if (key == VK_DOWN) {
        if (end >= 1 && end < VisibleRows) {
            const TSheetMarks before = CurrentMarks();
            SelRowLast += 1;
            RepaintChangedCells(before);
        } else if (SelRowLast <= TableRows && VD_Scroll->Position() < VD_Scroll->Max()) {
            if (end == VisibleRows) SelRowLast += 1;
            VD_Scroll->SetPosition(TopRow);
        }
    } else {
        MoveColumnEnd(key);
    }
    PaintSelectionBox(PaintHeader1->Canvas());
}

// ---- Auto-scroll ---------------------------------------------------------------------------------------------------

void TQuarn_Window::OnTimer_Scroll(TObject*) {
    // The timer runs during the whole drag; DragCell and HeaderDragColumn set the two steps, and
    // both are 0 while there is nothing to scroll.
    if (AutoScrollRows == 0 && AutoScrollColumns == 0) return;
    // A dragged column head scrolls the sheet without touching the selection, which marks the
    // column being moved; OnChange does the painting.
    if (ColumnDragActive) {
        if (AutoScrollColumns != 0) HD_Scroll->SetPosition(HD_Scroll->Position() + AutoScrollColumns);
        return;
    }
    const int s = AutoScrollRows;
    if (s < 0) {
        if (TopRow <= 1) return;
        // The drag holds the end of the selection on the top row here, so both move together:
        // TopRow 20 with step -5 gives 15. From TopRow 4 that step would pass row 1, so both stop
        // there.
        if (TopRow > -s) {
            SelRowLast += s;
            TopRow = SelRowLast;
        } else {
            TopRow = 1;
            SelRowLast = 1;
        }
    } else if (s > 0) {
        const int m = VD_Scroll->Max();
        if (TopRow >= m + 1) return;
        // True while a full step ends at or before the last top row, m + 1: with m 100 and step 5
        // that holds up to TopRow 96, which becomes 101. The end stays on the last screen row.
        if (TopRow < m - s + 2) {
            SelRowLast += s;
            TopRow = SelRowLast - VisibleRows + 1;
        } else {
            TopRow = m + 1;
            SelRowLast = SelRowLast + VisibleRows - 1;
        }
    } else if (AutoScrollColumns < 0) {
        if (FirstDataColumn <= 1) return;
        if (ScreenColumnOfPlace(SelColLast) == 4) SelAnchorColumn = FirstDataColumn + 3;
        if (SelAnchorColumn > 4) SelAnchorColumn -= 1;
        FirstDataColumn -= 1;
    } else {
        if (FirstDataColumn >= HD_Scroll->Max() + 1) return;
        if (SelColLast == 3) SelAnchorColumn = FirstDataColumn + 3;
        SelColLast += 1;
        FirstDataColumn += 1;
    }
    if (s != 0) {
        // TopRow is already set, so the scroll bar's handler finds nothing to do, and the sheet
        // has to be painted here.
        VD_Scroll->SetPosition(TopRow - 1);
        PaintIndexColumns(PaintData1->Canvas());
    } else {
        HD_Scroll->SetPosition(FirstDataColumn - 1);
        PaintTitle2->Repaint();
    }
    PaintDataSheet(PaintData2->Canvas());
    PaintSelectionBox(PaintHeader1->Canvas());
}

// ---- Go to ---------------------------------------------------------------------------------------------------------

void TQuarn_Window::ScrollToLine(int row, int column) {
    // The highest top row puts row 5003 on the last screen row: with 20 visible rows it is 4984,
    // and 4984 + 19 = 5003.
    const int lastTop = 5004 - VisibleRows;
    // A row outside 1..MaxPositions, such as 0, means asking the user; a cancelled dialog changes
    // nothing. This path refreshes the display itself, while the one below leaves painting the
    // cells to the caller.
    if (row < 1 || row > MaxPositions) {
        int result = 0, line = 1;
        ExecLineDialog(nullptr, result, line);
        if (result != mrOk) return;
        row = std::max(line, 1);
        TopRow = std::min(row, lastTop);
        row = std::min(row, MaxPositions);
        SelRowFirst = SelRowLast = row;
        CursorRow = CursorColumn = 0;
        SelColFirst = SelColLast = 0;
        RefreshDisplay(true);
        return;
    }
    TopRow = std::min(row, lastTop);
    if (column >= 1 && column <= ColumnCount) {
        // Places 11 to 40 go in groups of five: 11 to 15 give FirstDataColumn 8 and screen columns
        // 4 to 8, 16 gives 13 and screen column 4 again, and 40 gives 33 and screen column 8.
        if (column <= 10) FirstDataColumn = 1;
        else if (column <= 40) FirstDataColumn = 8 + 5 * ((column - 11) / 5);
        else FirstDataColumn = 36;  // places 41..44 in screen columns 6..9
        CursorColumn = column - FirstDataColumn + 1;
        if (column <= 3) CursorColumn = column;
        CursorRow = row - TopRow + 1;
        SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    } else {
        CursorRow = CursorColumn = 0;
        SelRowFirst = SelRowLast = row;
        SelColFirst = SelColLast = 0;
    }
    PaintSelectionBox(PaintHeader1->Canvas());
}

}  // namespace latticor
