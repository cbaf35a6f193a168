// The editor's cell and element dialogs for the windows below the editor library: the editor installs them at
// start-up (RegisterEditorWindows), and the data sheet's double-click handlers call them when they are set.
#pragma once

#include <functional>

namespace latticor {

class TComponent;

struct TEditorServices {
    // The one-cell input for the cursor cell: 1 all units of the name, 6 only the unit, 2 nothing to apply.
    std::function<int(TComponent* owner)> ExecInputDialog;
    // Applies the typed text to a logical column of position in the current table; result 1 stored, 2 not.
    std::function<void(TComponent* owner, int position, int column, int& result)> ApplyCellInput;
    // Stores the typed text as the name, alias (screen column 2) or type (3) of position.
    std::function<void(int position, int screenColumn)> StoreTextCell;
    // The read-only element summary and the element editor of position.
    std::function<void(TComponent* owner, int position)> ExecElementDlg1, ExecElementDlg2;
};

inline TEditorServices& EditorServices() {
    static TEditorServices services;
    return services;
}

}  // namespace latticor
