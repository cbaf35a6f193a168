// The count dialog of the subdivision of one series.
#include "editor/Div_Unit.h"

#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for the slice count of one series in a modal dialog. ExecNumberSlices proposes a value,
// runs the form and hands SliceCount on when the form ends with mrOk. The Slice button goes
// through Click_Slice, which stores the count and closes the form after the check has passed, so a
// refused entry leaves the form open with the previous count.
TNumberSlices::TNumberSlices(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "NumberSlices", "SUB-DIVISION  OF  SELECTED  LATTICE UNIT", 470, 220);
    b.Font("Times New Roman", -14);
    Label1 = b.Label("Label1", "Number of slices into which selected element is to be divided", {16, 18, 370, 20});
    Edit1 = b.Edit("Edit1", {390, 14, 60, 24}).MaxLength(5);
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {16, 52, 438, 110});
    auto g = b.Inside(GroupBox1);
    Label2 = g.Label("Label2",
                     "- Selected unit is on the line of the high-light box or on the first line of a block or set of "
                     "lines.",
                     {10, 20, 418, 38});
    Label3 = g.Label("Label3", "- All units with the same name are treated equally.", {10, 64, 418, 20});
    SliceBtn = b.Button("SliceBtn", "Slice unit", {130, 176, 100, 30}).Default().OnClick(this, &TNumberSlices::Click_Slice);
    CancelBtn = b.Button("CancelBtn", "Cancel", {250, 176, 100, 30}, mrCancel).Cancel();
}

void TNumberSlices::Click_Slice(TObject*) {
    TInputCheck in(*this);
    // Both limits belong to the range: 2 and 100 pass, 1 and 101 are refused.
    const int n = in.Integer(Edit1).Satisfies([](int v) { return v >= 2 && v <= 100; },
                                              "Number of slices should be in range 2 to 100");
    if (!in.Passed()) return;
    SliceCount = n;
    SetModalResult(mrOk);
}

void ExecNumberSlices(TComponent* owner, int& modalResult, int& sliceCount) {
    auto dialog = MakeForm<TNumberSlices>(owner);
    dialog->Edit1->SetText("2");
    modalResult = dialog->ShowModal();
    // After a cancel the caller's sliceCount is left untouched.
    if (modalResult == mrOk) sliceCount = dialog->SliceCount;
}

}  // namespace latticor
