// Typing a value into a cell of the kick or misalignment window as a user does: a double click on the cell and
// the value given to the cell input dialog.
#pragma once

#include <string>

#include "core/Globals.h"
#include "datasheet/SheetGeometry.h"
#include "editor/InptData.h"
#include "frame/Wnd_Qarn.h"
#include "platform/Testing.h"

namespace latticor::testing {

// Types value into the cell of logical column `column` in the third screen row of the window; false when the
// column is not on the screen.
inline bool TypeIntoCell(TQuarn_Window& w, Session& s, int column, const std::string& value) {
    w.RefreshDisplay(false);
    int screenColumn = 0;
    for (int c = 4; c <= SheetColumns && !screenColumn; ++c)
        if (LogicalColumnAt(FirstDataColumn + c - 1) == column) screenColumn = c;
    if (screenColumn == 0) return false;
    s.AnswerModal<TInputDialog>([value](TInputDialog& d) {
        TypeText(*d.Edit1, value);
        Click(*d.OKBtn);
    });
    const TRect& r = CellRects[screenColumn][3];
    DoubleClick(*w.PaintData2, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ProcessEvents();
    return true;
}

}  // namespace latticor::testing
