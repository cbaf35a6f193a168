// The double click on a data-sheet cell of any working window.
#include "frame/CellDetail.h"

#include <string_view>

#include "core/Globals.h"
#include "core/SeriesPropagation.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/MatchMarks.h"
#include "frame/Wnd_Qarn.h"
#include "platform/MessageBox.h"

namespace latticor {

// Turns a double click on the data sheet into the dialog that suits the clicked cell. The two
// TQuarn_Window handlers convert the screen cursor into a position and a column, then pick a
// branch by TableId and window name; the branches are tested in order, so the first match decides.
// Cell entries run the input dialog and then pass through the functions held in CellEditServices,
// one shared object made at the first call. Until those functions are installed, an accepted
// dialog changes no cell through them.
TCellEditServices& CellEditServices() {
    static TCellEditServices services;
    return services;
}

// Screen columns count from 1, hence the - 1: with FirstDataColumn 11 and CursorColumn 4, place 14
// is looked up.
int CursorLogicalColumn() { return LogicalColumnAt(FirstDataColumn + CursorColumn - 1); }

namespace {

bool InWindow(std::string_view name) { return WorkingWindow.view() == name; }

// The one-cell input: true when the entry was stored (result the input dialog's answer).
bool CellInput(TQuarn_Window& w, int position, int column, int& answer) {
    // Answers 1 and 6 both go on to store the entry; the caller gets the answer back because some
    // columns treat the two differently.
    answer = RunLauncher("ExecInputDialog", nullptr);
    if (answer != 1 && answer != 6) return false;
    // Starts as refused, so without an installed ApplyCellInput the entry counts as not stored and
    // callers skip their follow-up.
    int result = 2;
    if (CellEditServices().ApplyCellInput) CellEditServices().ApplyCellInput(w, position, column, result);
    return result == 1;
}

bool CellInput(TQuarn_Window& w, int position, int column) {
    int answer = 0;
    return CellInput(w, position, column, answer);
}

// Types that the analytic fit of the matching window cannot vary.
bool FixedInMatching(std::string_view t) {
    for (const char* k : {"EQUAD", "EBEND", "SEXTU", "MPOLE", "EPOLE", "RFCAV", "MHELB", "DWIGG", "MHELQ", "EHELQ",
                          "MATRX", "ROTPL", "MARK", "HVPU", "HPU", "VPU", "HVCOR", "HCORR", "VCORR"})
        if (t == k) return true;
    // Accepts exactly RFQC1 to RFQC8; a longer name or another last character is not matched.
    return t.size() == 5 && t.substr(0, 4) == "RFQC" && t[4] >= '1' && t[4] <= '8';
}

// Whether a cell of the boundary-condition table may be edited.
bool BoundaryCellEditable(int row, int column) {
    // Rows come in groups of three whose first row (1, 4, 7, ...) takes no entry. Row 5, column 6
    // passes this test, as 5 % 3 is 2, and is then refused only if an alpha condition at the exit
    // is on.
    if (column < 4 || column > 7 || row % 3 == 1) return false;
    if (column == 4)
        for (int r : {3, 6, 9, 12, 15, 18, 21, 24, 26, 27, 29, 30})
            if (row == r) return false;
    if (EqualBetasAtExit && (row == 2 || row == 8)) return false;
    if ((EqualAlphasAtExit || OppositeAlphasAtExit) && (row == 5 || row == 11)) return false;
    return true;
}

}  // namespace

void TQuarn_Window::OnDblClick_Data2(TObject* Sender) {
    if (Sender == PaintData2) SkipNextMouseDown = true;
    // The cell chosen when the box opens is the one its value goes to.
    const int row = CursorRow, screenColumn = CursorColumn;
    // Rows on screen count from 1: TopRow 11 and cursor row 3 give position 13.
    const int V = TopRow + row - 1;
    const int column = CursorLogicalColumn();
    auto refresh = [this] { RefreshDisplay(false); };
    if (TableId == 1 && InWindow("main")) {
        RunPositionLauncher("ExecElementDlg1", nullptr, V);
    } else if (TableId == 11 || TableId == 12) {
        // Only rows of the condensed table: the rows after it name no position of it.
        if (V >= 1 && V <= ExtraRowsCount + 1) RunPositionLauncher("ExecTrMat", nullptr, ExtraRowsFirst + V - 1);
    } else if (TableId == 2 || TableId == 3 || TableId == 5 || TableId == 10) {
        if (V <= TableRows) RunPositionLauncher("ExecTrMat", nullptr, V);
    } else if (TableId == 27) {
        if (V <= TableRows) RunPositionLauncher("ExecSigMat", nullptr, V);
    } else if (InWindow("mtch") && TableId == 14) {
        // A refused click leaves without a redraw. Otherwise the sheet is redrawn even when the
        // input is cancelled, because the click itself may have changed a mark; the marks are
        // shared only after a stored entry.
        const TMatchClick click = MatchParamDoubleClick(V, column);
        if (click == TMatchClick::Refused) return;
        if (click == TMatchClick::CellInput && CellInput(*this, V, column)) ShareMatchMarks(V);
        refresh();
    } else if (InWindow("mtch") && TableId == 15) {
        if (!BoundaryCellEditable(V, column)) return;
        if (CellInput(*this, V, column)) {
            // ApplyCellInput worked with position V and the logical column, whereas
            // SetUnitParameter takes the saved cursor row and screen column. Keep the two pairs
            // apart.
            SetUnitParameter(row, screenColumn, UnitCount, true, false);
            refresh();
        }
    } else if (InWindow("kick")) {
        if ((column == 5 || column == 7) && V <= UnitCount && CellInput(*this, V, column)) refresh();
    } else if (InWindow("algn")) {
        if (column >= 4 && column <= 8 && V <= UnitCount && CellInput(*this, V, column)) refresh();
    } else if (InWindow("edit")) {
        int answer = 0;
        if (CellInput(*this, V, column, answer)) {
            // The last flag is set only for these columns and only for answer 1, the entry meant
            // for all units of the name; answer 6 leaves it false.
            const bool perUnit = column == 25 || column == 26 || column == 27 || (column >= 32 && column <= 37);
            SetUnitParameter(row, screenColumn, UnitCount, true, perUnit && answer == 1);
            refresh();
        }
    } else if (InWindow("mtch") && TableId == 1) {
        if (V <= UnitCount && column <= 15 && column != 10 && column != 12 && column != 13 &&
            !FixedInMatching(UnitType[V].view()) && CellInput(*this, V, column)) {
            SetUnitParameter(row, screenColumn, UnitCount, true, false);
            refresh();
        }
    } else if ((InWindow("ring") || InWindow("line")) && DirectEditing && TableId == 1) {
        bool& directEdit = DirectEditMarker;
        // Cleared first, so a click on a cell that may not be edited leaves the marker off. On an
        // editable cell it is set even if the input is cancelled.
        directEdit = false;
        if (V <= UnitCount && column != 27 && !(UnitType[V] == "MATRX")) {
            if (CellInput(*this, V, column)) SetUnitParameter(row, screenColumn, UnitCount, true, false);
            directEdit = true;
        }
    } else if (InWindow("anal") || TableId == 34) {
    } else {
        refresh();
    }
}

void TQuarn_Window::OnDblClick_Data1(TObject* Sender) {
    if (Sender == PaintData1) SkipNextMouseDown = true;
    // Without a cursor row the first selected row stands in for the position.
    const int b = CursorRow > 0 ? TopRow + CursorRow - 1 : SelRowFirst;
    const int screenColumn = CursorColumn;
    if (TableId == 1 && !InWindow("edit") && !InWindow("mtch")) {
        RunPositionLauncher("ExecElementDlg1", nullptr, b);
    } else if (TableId == 1 && InWindow("edit") && DragStartColumn == 1) {
        RunPositionLauncher("ExecElementDlg2", nullptr, b);
        RefreshDisplay(false);
    } else if (TableId == 11 || TableId == 12) {
        if (b >= 1 && b <= ExtraRowsCount + 1) RunPositionLauncher("ExecTrMat", nullptr, ExtraRowsFirst + b - 1);
    } else if (TableId == 2 || TableId == 3 || TableId == 5 || TableId == 10) {
        if (b <= TableRows) RunPositionLauncher("ExecTrMat", nullptr, b);
    } else if (TableId == 27) {
        if (b <= TableRows) RunPositionLauncher("ExecSigMat", nullptr, b);
    } else if ((CursorColumn == 2 || CursorColumn == 3) &&
               (InWindow("edit") || (InWindow("mtch") && TableId == 1 && CursorColumn == 2))) {
        const int answer = RunLauncher("ExecInputDialog", nullptr);
        if (answer == 1 || answer == 6) {
            if (CellEditServices().StoreTextCell) CellEditServices().StoreTextCell(*this, b, screenColumn);
            SetUnitParameter(b, screenColumn, UnitCount, false, false);
        }
        RefreshDisplay(false);
    }
}

}  // namespace latticor
