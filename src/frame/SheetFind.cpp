// Find and count, and the inventory, of every working window: both bring the units they find into view.
#include <algorithm>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "frame/FindUnit.h"
#include "frame/Inventor.h"
#include "frame/Wnd_Qarn.h"
#include "platform/MessageBox.h"

namespace latticor {

// Takes the wildcard text and the basis from the dialog, then walks the table from position 1 and
// stops at every match to ask. ScrollToLine with column 0 selects the whole row but does not paint
// the cells, hence the refresh after it.
void TQuarn_Window::FindAndCount() {
    int row = CursorRow > 0 ? TopRow + CursorRow - 1 : SelRowFirst;
    // With UnitCount 50, a row 120 past the table becomes 119 % 50 + 1 = 20, the same unit in the
    // first turn.
    if (UnitCount >= 1 && row > TableRows) row = (row - 1) % UnitCount + 1;  // a multi-turn row
    row = std::clamp(row, 1, MaxPositions);
    auto dialog = MakeForm<TUnitDialog>(nullptr);
    dialog->Unit = row;
    dialog->RadioGroup1->SetItemIndex(ShowAlias ? 1 : 0);
    const int answer = dialog->ShowModal();
    const int basis = dialog->RadioGroup1->ItemIndex();
    const std::string text = dialog->Edit1->Text();
    dialog.reset();
    if (answer != mrOk) return;
    int found = 0;
    const int last = std::min(TableRows - 1, MaxPositions);
    for (int j = 1; j <= last; ++j) {
        const std::string_view s = basis == 1 ? UnitAlias[j].view() : basis == 2 ? UnitType[j].view() : UnitName[j].view();
        if (!MatchWildcard(text, s)) continue;
        ScrollToLine(j, 0);
        RefreshDisplay(true);
        ++found;
        if (MessageBox("Find next instance of: " + text, "NUMBER OF UNITS FOUND SO FAR =" + StrInt(found, 5),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Reached when nothing matched or every question was answered with Yes, so found is the full
    // count, possibly 0.
    MessageBox("Number found = " + StrInt(found, 5), (basis == 2 ? "UNITS OF TYPE: " : "UNITS WITH NAME: ") + text,
               MB_OK | MB_ICONINFORMATION);
}

void TQuarn_Window::ShowInventory() {
    ExecInventoryWnd(nullptr);
    // -1 means that no unit was chosen; passed on, it would make ScrollToLine open the line
    // dialog.
    if (InventoryChoice != -1) ScrollToLine(InventoryChoice, 0);
    RefreshDisplay(true);
}

}  // namespace latticor
