// The find dialog.
#include "frame/FindUnit.h"

#include "core/Globals.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Builds a modal dialog that collects a search basis and a search text. Picking a basis runs
// OnClick_RBGroup, which sets the edit's length limit and fills it with the text that Unit holds
// for that basis, so Unit has to be set before the basis. The caller reads both controls once
// ShowModal has returned mrOk.
TUnitDialog::TUnitDialog(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "UnitDialog", "FIND  UNIT(S)", 400, 250);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "Choose basis for search:", {16, 12, 368, 92},
                               {"Element name (12 char.max.)", "Alias name of element (30char. max.)",
                                "Element type (5 char. max.)"});
    Label1 = b.Label("Enter search string:", 16, 116);
    Edit1 = b.Edit("Edit1", {150, 112, 234, 25}).MaxLength(12);
    NotesBox = b.GroupBox("NotesBox", "", {16, 146, 368, 52});
    auto g = b.Inside(NotesBox);
    g.Label("\"Wild\" card(s)\"?\" can be used.", 10, 8);
    g.Label("Search string is case sensiitive.", 10, 28);
    OKBtn = b.Button("OKBtn", "OK", {206, 210, 86, 28}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Cancel", {298, 210, 86, 28}, mrCancel).Cancel();
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RBGroup(s); };
}

void TUnitDialog::OnClick_RBGroup(TObject*) {
    // A Unit outside 1..MaxPositions falls back to 1, which keeps the table reads below in range.
    const int u = Unit >= 1 && Unit <= MaxPositions ? Unit : 1;
    switch (RadioGroup1->ItemIndex()) {
        case 0:
            // The limit changes before the text goes in, so that a 30-character alias is not
            // entered under the limit of 5 left by the type basis.
            Edit1->SetMaxLength(12);
            Edit1->SetText(UnitName[u].view());
            break;
        case 1:
            Edit1->SetMaxLength(30);
            Edit1->SetText(UnitAlias[u].view());
            break;
        case 2:
            Edit1->SetMaxLength(5);
            Edit1->SetText(UnitType[u].view());
            break;
        default: return;
    }
    // The basis may be set before the dialog is shown, when a control cannot take the focus yet.
    if (Visible() && Edit1->CanFocus()) Edit1->SetFocus();
}

}  // namespace latticor
