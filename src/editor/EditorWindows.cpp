// The editor's entries in the window registry: the working window "edit", the launchers of the cell input, the
// element dialogs and the sub-division offer, and the routines that apply a cell entry.
#include "editor/EditorWindows.h"

#include "core/WindowRegistry.h"
#include "editor/DlgElem1.h"
#include "editor/DlgElem2.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/InptData.h"
#include "editor/Wnd_Edit.h"
#include "frame/CellDetail.h"
#include "frame/Wnd_Qarn.h"

namespace latticor {

void RegisterEditorWindows() {
    RegisterWorkingWindow("edit", [](TComponent* owner) -> TForm* { return NewForm<TEdit_Window>(owner); });
    RegisterLauncher("ExecInputDialog", [](TComponent* owner) { return ExecInputDialog(owner); });
    RegisterPositionLauncher("ExecElementDlg1", [](TComponent* owner, int position) {
        ExecElementDlg1(owner, position);
        return 1;
    });
    RegisterPositionLauncher("ExecElementDlg2", [](TComponent* owner, int position) {
        ExecElementDlg2(owner, position);
        return 1;
    });
    // The sub-division offer and its undo, for the analysis windows below the editor: the caption carries the
    // class letter; the offer returns its result 1 to 4.
    RegisterCaptionLauncher("ExecDiv_LatticeDlg", [](TComponent* owner, std::string_view letter, int) {
        int result = 0;
        ExecDiv_LatticeDlg(owner, result, letter.empty() ? 'C' : letter.front());
        return result;
    });
    RegisterCaptionLauncher("ExecRevSubDiv_Dlg", [](TComponent* owner, std::string_view, int) {
        ExecRevSubDiv_Dlg(owner);
        return 1;
    });
    TCellEditServices& s = CellEditServices();
    s.ApplyCellInput = [](TQuarn_Window& window, int position, int column, int& result) {
        ApplyCellInput(&window, position, column, result);
    };
    s.StoreTextCell = [](TQuarn_Window&, int position, int screenColumn) { StoreTextCell(position, screenColumn); };
}

}  // namespace latticor
