// The editor's entries in the window registry and the editor services.
#include "editor/EditorWindows.h"

#include "core/EditorServices.h"
#include "core/WindowRegistry.h"
#include "editor/DlgElem1.h"
#include "editor/DlgElem2.h"
#include "editor/InptData.h"
#include "editor/Wnd_Edit.h"

namespace latticor {

void RegisterEditorWindows() {
    RegisterWorkingWindow("edit", [](TComponent* owner) -> TForm* { return NewForm<TEdit_Window>(owner); });
    TEditorServices& s = EditorServices();
    s.ExecInputDialog = [](TComponent* owner) { return ExecInputDialog(owner); };
    s.ApplyCellInput = [](TComponent* owner, int position, int column, int& result) {
        ApplyCellInput(owner, position, column, result);
    };
    s.StoreTextCell = [](int position, int screenColumn) { StoreTextCell(position, screenColumn); };
    s.ExecElementDlg1 = [](TComponent* owner, int position) { ExecElementDlg1(owner, position); };
    s.ExecElementDlg2 = [](TComponent* owner, int position) { ExecElementDlg2(owner, position); };
}

}  // namespace latticor
