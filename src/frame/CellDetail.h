// What a double click on the data sheet opens: the element summary or editor, the transfer or sigma matrix of
// a position, the one-cell input, or the choice of a matching variable. The dialogs are position launchers of
// the window registry ("ExecElementDlg1", "ExecElementDlg2", "ExecTrMat", "ExecSigMat") and the input dialog a
// launcher ("ExecInputDialog": 1 all units of the name, 6 this unit, 2 cancel); the routines that apply an
// entry belong to the editor, which installs them here.
#pragma once

#include <functional>

namespace latticor {

class TQuarn_Window;

struct TCellEditServices {
    // Applies CellTextBuffer to the cell of position and logical column: result 1 stored, 2 refused.
    std::function<void(TQuarn_Window& window, int position, int column, int& result)> ApplyCellInput;
    // Stores CellTextBuffer as the name, alias or type (screen column 2 or 3) of position.
    std::function<void(TQuarn_Window& window, int position, int screenColumn)> StoreTextCell;
};
TCellEditServices& CellEditServices();

// The logical column 4..44 of the cursor cell.
int CursorLogicalColumn();

}  // namespace latticor
