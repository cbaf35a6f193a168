// The go-to dialog.
#include "frame/Dlg_GoTo.h"

#include <string>

#include "core/Globals.h"
#include "shell/InputCheck.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Asks for a line number and hands it back only when it is valid. ExecLineDialog fills in the
// proposed line and runs the dialog; OnClick_OK checks the entry and stores it in Line, and on
// cancel the caller's value stays unchanged.
TLineDialog::TLineDialog(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "LineDialog", "GO  TO ...", 290, 110);
    StaticText1 = b.StaticText("StaticText1", "Enter element index / line number:", 16, 16);
    Edit1 = b.Edit("Edit1", {16, 40, 90, 25}).MaxLength(5);
    OKButton = b.Button("OKButton", "OK", {120, 76, 75, 25}).Default().OnClick(this, &TLineDialog::OnClick_OK);
    CancelButton = b.Button("CancelButton", "Cancel", {205, 76, 75, 25}, mrCancel).Cancel();
}

void TLineDialog::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const int line = in.Integer(Edit1).AtLeast(1, CodeOutOfRange);
    // The lattice exit counts as a line: 50 units allow 1 to 51. Multi-turn tables run past that,
    // so no upper limit applies here.
    in.Require(MultiTurn || line <= UnitCount + 1, CodeOutOfRange, Edit1);
    if (!in.Passed()) return;
    Line = line;
    SetModalResult(mrOk);
}

void ExecLineDialog(TComponent* owner, int& result, int& line) {
    auto dialog = MakeForm<TLineDialog>(owner);
    dialog->Edit1->SetText(std::to_string(line));
    dialog->Edit1->SelectAll();
    result = dialog->ShowModal();
    if (result == mrOk) line = dialog->Line;
}

}  // namespace latticor
