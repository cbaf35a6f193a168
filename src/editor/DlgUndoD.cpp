// The offer to undo the last sub-division.
#include "editor/DlgUndoD.h"

#include "core/TempStore.h"
#include "editor/Dlg_DivL.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

// Asks whether the last sub-division is to be undone and, on "Undo", has RestoreOfferedLattice put
// a saved lattice in place of the present one. The form only yields a modal result, which
// ExecRevSubDiv_Dlg tests.
TRevSubDiv_Dlg::TRevSubDiv_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "RevSubDiv_Dlg", "REVERSE  SUB-DIVISION", 420, 120);
    b.Font("Times New Roman", -14);
    Label1 = b.Label("Label1", "If desired the last sub-division performed on the lattice can be undone.",
                     {16, 18, 388, 40});
    OKBtn = b.Button("OKBtn", "Undo", {100, 72, 100, 30}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Leave", {220, 72, 100, 30}, mrCancel).Cancel();
}

void ExecRevSubDiv_Dlg(TComponent* window) {
    auto dialog = MakeForm<TRevSubDiv_Dlg>(window);
    if (dialog->ShowModal() != mrOk) return;
    int status = 0;
    // A store that cannot be read leaves the present lattice untouched, so the second store can
    // still be tried after the warning.
    RestoreOfferedLattice(status, 190);
    if (status == StatusStoreOk) return;
    MessageBox("Cannot retrieve lattice from before last sub-division. Continuing with present lattice.", "WARNING",
               MB_OK | MB_ICONINFORMATION);
    RestoreOfferedLattice(status, RecoveryLatticeFile);
}

}  // namespace latticor
