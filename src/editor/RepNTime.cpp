// The repetition dialog.
#include "editor/RepNTime.h"

#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for a repeat count and hands it back in RepeatCount. The OK button has no modal result of
// its own: its handler checks the entry, stores it and only then closes the dialog, so a rejected
// entry leaves the dialog open. Cancel closes it without touching RepeatCount, so the value is a
// new answer only after mrOk.
TRepNTimeDlg::TRepNTimeDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "RepNTimeDlg", "Repeat selected structure 'n' times", 400, 270);
    b.Font("Times New Roman", -14);
    Label1 = b.Label("Label1", "Enter number of repeats desired:", {16, 18, 230, 20});
    Edit1 = b.Edit("Edit1", {260, 14, 60, 24}).MaxLength(3);
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {16, 52, 368, 158});
    auto g = b.Inside(GroupBox1);
    Label7 = g.Label("Label7", "When decompressed:", {10, 20, 340, 20});
    Label2 = g.Label("Label2", "0   deletes selected structure..", {10, 44, 340, 20});
    Label3 = g.Label("Label3", "-2    follows selected structure by its refelection. ", {10, 66, 340, 20});
    Label4 = g.Label("Label4", "-1    inverts the selected structure.", {10, 88, 340, 20});
    Label5 = g.Label("Label5", "'n'   duplicates selected structure 'n' times.", {10, 110, 340, 20});
    Label6 = g.Label("Label6", "1   leaves structure unaffected.", {10, 132, 340, 20});
    Button1 = b.Button("Button1", "OK", {100, 224, 90, 30}).Default().OnClick(this, &TRepNTimeDlg::Click_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {210, 224, 90, 30}, mrCancel).Cancel();
}

void TRepNTimeDlg::Click_OK(TObject*) {
    TInputCheck in(*this);
    // The length limit of 3 characters still admits entries such as 100 or -99, so the range is
    // tested here: -2, 0 and 99 pass, -3 and 100 do not.
    const int count = in.Integer(Edit1).Satisfies([](int n) { return n >= -2 && n <= 99; },
                                                  "Number of repeats must be in the range -2 to 99");
    if (!in.Passed()) return;
    RepeatCount = count;
    SetModalResult(mrOk);
}

}  // namespace latticor
