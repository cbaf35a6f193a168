// The double click on a data cell of a working window's sheet.
#include "core/Globals.h"
#include "datasheet/CellTexts.h"
#include "datasheet/MatchMarks.h"
#include "frame/Wnd_Qarn.h"

namespace latticor {

void TQuarn_Window::OnDblClick_Data2(TObject* sender) {
    // The press that comes with the second click is not a new selection.
    if (sender == PaintData2) SkipNextMouseDown = true;
    const int position = TopRow + CursorRow - 1;
    const int column = LogicalColumnAt(FirstDataColumn + CursorColumn - 1);
    if (WorkingWindow == "mtch" && TableId == 14) {
        // The limit columns want the cell input of the editor, which does not exist yet: they only refresh.
        if (MatchParamDoubleClick(position, column) != TMatchClick::Refused) RefreshDisplay(false);
        return;
    }
    if (WorkingWindow == "anal" || TableId == 34) return;
    RefreshDisplay(false);
}

}  // namespace latticor
