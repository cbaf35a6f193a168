// The length dialog of the subdivision of all units.
#include "editor/Div__All.h"

#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for the longest slice length allowed in a modal dialog. ExecMaxSlice proposes a value, runs
// the form and copies MaxSliceLength to the caller if the form ends with mrOk; after a cancel the
// caller's maxLength stays as it was. Click_Slice sets the modal result last, once the length has
// been read and stored.
TMaxSlice::TMaxSlice(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MaxSlice", "SUB-DIVISION  OF  ALL  LATTICE  UNITS", 470, 220);
    b.Font("Times New Roman", -14);
    Label1 = b.Label("Label1", "Maximum length into which elements can be divided [m]", {16, 18, 350, 20});
    Edit1 = b.Edit("Edit1", {370, 14, 84, 24});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {16, 52, 438, 110});
    auto g = b.Inside(GroupBox1);
    Label3 = g.Label("Label3", "- All units with the same name are treated equally.", {10, 20, 418, 20});
    Label2 = g.Label("Label2",
                     "- Units will be subdivided such that the length of slice does not exceed the above value.",
                     {10, 46, 418, 38});
    SliceBtn = b.Button("SliceBtn", "Slice unit(s)", {130, 176, 100, 30}).Default().OnClick(this, &TMaxSlice::Click_Slice);
    CancelBtn = b.Button("CancelBtn", "Cancel", {250, 176, 100, 30}, mrCancel).Cancel();
}

void TMaxSlice::Click_Slice(TObject*) {
    TInputCheck in(*this);
    // No upper limit is asked for here, so a length greater than that of a unit is accepted too.
    const double length = in.Real(Edit1).Positive();
    if (!in.Passed()) return;
    MaxSliceLength = length;
    SetModalResult(mrOk);
}

void ExecMaxSlice(TComponent* owner, int& modalResult, double& maxLength) {
    auto dialog = MakeForm<TMaxSlice>(owner);
    dialog->Edit1->SetText("0.025");
    modalResult = dialog->ShowModal();
    if (modalResult == mrOk) maxLength = dialog->MaxSliceLength;
}

}  // namespace latticor
