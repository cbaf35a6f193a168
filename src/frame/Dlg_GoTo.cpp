// The go-to dialog.
#include "frame/Dlg_GoTo.h"

#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"

namespace latticor {

constexpr int CodeNotAnInteger = 1002;  // "Cannot decipher integer number."
constexpr int CodeOutOfLattice = 1003;  // "Index out of range of lattice."

TLineDialog::TLineDialog(TComponent* owner) : TForm(owner) {
    SetName("LineDialog");
    SetCaption("GO  TO ...");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(290);
    SetClientHeight(110);
    StaticText1 = new TStaticText(this, this);
    StaticText1->SetName("StaticText1");
    StaticText1->SetCaption("Enter element index / line number:");
    StaticText1->SetLeft(16);
    StaticText1->SetTop(16);
    Edit1 = new TEdit(this, this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(16, 40, 90, 25);
    Edit1->SetMaxLength(5);
    Edit1->SetAutoSelect(true);
    OKButton = new TButton(this, this);
    OKButton->SetName("OKButton");
    OKButton->SetCaption("OK");
    OKButton->SetBounds(120, 76, 75, 25);
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { OnClick_OK(s); };
    CancelButton = new TButton(this, this);
    CancelButton->SetName("CancelButton");
    CancelButton->SetCaption("Cancel");
    CancelButton->SetBounds(205, 76, 75, 25);
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
}

void TLineDialog::OnClick_OK(TObject*) {
    long long value = 0;
    int errorPos = 0;
    const std::string text = Trim(Edit1->Text());
    if (text.empty() || !ValInt(text, value, errorPos) || errorPos != 0) {
        ShowErrorCode("PLEASE RE-EDIT", CodeNotAnInteger);
        Edit1->SetFocus();
        return;
    }
    if (value < 1 || (!MultiTurn && value > UnitCount + 1)) {
        ShowErrorCode("PLEASE RE-EDIT", CodeOutOfLattice);
        Edit1->SetFocus();
        return;
    }
    Line = int(value);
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
