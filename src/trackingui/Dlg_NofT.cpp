// The number-of-turns dialog.
#include "trackingui/Dlg_NofT.h"

#include <string>

#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for a whole number of turns: ExecNumOfTurn_Dlg puts the caller's number in the box, the OK
// handler checks the text and stores it in Turns, and the caller's variable changes only when the
// form closes with mrOk.
TNumOfTurn_Dlg::TNumOfTurn_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "NumOfTurn_Dlg", "NUMBER  OF  TURNS  TO  BE  TRACKED...", 400, 110);
    b.Label("Enter number of turns to be tracked from the present position:", 14, 14);
    Edit1 = b.Edit("Edit1", {14, 40, 90, 25}).MaxLength(5);
    OKBtn = b.Button("OKBtn", "OK", {200, 74, 80, 26}).Default().OnClick(this, &TNumOfTurn_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {294, 74, 80, 26}, mrCancel).Cancel();
    b.Position(poScreenCenter);
}

void TNumOfTurn_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    in.Integer(Edit1).NotNegative().Into(Turns);
    if (!in.Commit()) return;
    SetModalResult(mrOk);
}

void ExecNumOfTurn_Dlg(TComponent* owner, int& result, int& turns) {
    auto d = MakeForm<TNumOfTurn_Dlg>(owner);
    d->Edit1->SetText(std::to_string(turns));
    // With the whole text selected, the first key typed replaces the proposed number.
    d->Edit1->SelectAll();
    result = d->ShowModal();
    if (result == mrOk) turns = d->Turns;
}

}  // namespace latticor
