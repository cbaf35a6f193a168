// The global renaming dialog.
#include "editor/DlgRenam.h"

#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Checks a renaming request against the UnitName table and changes only the dialog's own fields
// and modal result, never the table. Creation fills both edits from the selected or cursor line.
// Click_ReName then tests the present name before the new one, stopping at the first failure with
// a message and the focus on the field concerned. NameUsed serves both tests with opposite
// outcomes: the present name must be found, the new one must not.
bool NameUsed(const std::string& name) {
    const TUnitName n = name;
    for (int i = 1; i <= MaxUnits + 1; ++i)
        if (UnitName[i] == n) return true;
    return false;
}

}  // namespace

TGlobRenamDlg::TGlobRenamDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "GlobRenamDlg", "GLOBAL  RENAMING OF  UNITS", 430, 280);
    b.Font("Times New Roman", -14);
    Label1 = b.Label("Label1", "Existing name of unit(s) [max. 12 chars]", {16, 18, 250, 20});
    Edit1 = b.Edit("Edit1", {280, 14, 130, 24}).MaxLength(12);
    Label2 = b.Label("Label2", "New name for unit(s) [max. 12 chars]", {16, 54, 250, 20});
    Edit2 = b.Edit("Edit2", {280, 50, 130, 24}).MaxLength(12);
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {16, 88, 398, 128});
    auto g = b.Inside(GroupBox1);
    Label3 = g.Label("Label3", "- If \"new name\" is left blank then existing series becomes individual unnamed units.",
                     {10, 20, 378, 38});
    Label4 = g.Label("Label4", "- Alias names are not affected.", {10, 62, 378, 20});
    Label5 = g.Label("Label5", "- Wild cards not accepted.", {10, 90, 378, 20});
    Button1 = b.Button("Button1", "Re-Name", {110, 232, 100, 30}).Default().OnClick(this, &TGlobRenamDlg::Click_ReName);
    CancelBtn = b.Button("CancelBtn", "Cancel", {230, 232, 100, 30}, mrCancel).Cancel();
    // Assigned after the controls are built, because the handler writes to Edit1 and Edit2.
    OnCreate = [this](TObject* s) { OnCreate_Renam(s); };
}

void TGlobRenamDlg::OnCreate_Renam(TObject*) {
    // SelRowFirst of 0 means no selection; the cursor then counts from 1 within the view, so
    // TopRow 5 and CursorRow 3 give row 7.
    const int row = SelRowFirst != 0 ? SelRowFirst : TopRow + CursorRow - 1;
    // A row outside 1..MaxPositions yields an empty name instead of indexing the table.
    const std::string name = row >= 1 && row <= MaxPositions ? UnitName[row].str() : std::string();
    Edit1->SetText(name);
    Edit2->SetText(name);
}

void TGlobRenamDlg::Click_ReName(TObject*) {
    const std::string present = Edit1->Text(), wanted = Edit2->Text();
    if (Trim(present).empty()) {
        MessageBox("Cannot name unnamed units this way.", "PRESENT NAME IS EMPTY", MB_OK | MB_ICONINFORMATION);
        Edit1->SetFocus();
        return;
    }
    if (!NameUsed(present)) {
        MessageBox("Present name does not exist.", "PLEASE RE-EDIT", MB_OK | MB_ICONWARNING);
        Edit1->SetFocus();
        return;
    }
    if (Trim(wanted).empty()) {
        if (MessageBox("New name is empty. This will turn unit(s) into individual unnamed units.", "PLEASE CONFIRM",
                       MB_OKCANCEL) == IDOK) {
            // Whatever number of spaces was typed, the field holds the full blank name before the
            // dialog closes.
            Edit2->SetText(BlankName.view());
            SetModalResult(mrOk);
        } else {
            Edit2->SetFocus();
        }
        return;
    }
    // An unedited new name is refused here too, since it equals the present name just found.
    if (NameUsed(wanted)) {
        MessageBox("New name already exists.", "PLEASE RE-EDIT", MB_OK | MB_ICONWARNING);
        Edit2->SetFocus();
        return;
    }
    SetModalResult(mrOk);
}

}  // namespace latticor
