// The user-title dialog.
#include "frame/UserTitl.h"

#include "core/Globals.h"

namespace latticor {

TUsrTitle::TUsrTitle(TComponent* owner) : TForm(owner) {
    SetName("UsrTitle");
    SetCaption("USER  TITLE");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsDialog);
    SetClientWidth(600);
    SetClientHeight(110);
    Label1 = new TLabel(this, this);
    Label1->SetCaption("Optional Title (69 char max.):");
    Label1->SetLeft(23);
    Label1->SetTop(10);
    Edit1 = new TEdit(this, this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(23, 35, 550, 25);
    Edit1->SetMaxLength(69);
    Edit1->SetHint("Optional user's title with be saved with lattice file.");
    OKButton = new TButton(this, this);
    OKButton->SetName("OKButton");
    OKButton->SetCaption("OK");
    OKButton->SetBounds(263, 72, 75, 25);
    OKButton->SetDefault(true);
    OKButton->SetModalResult(mrOk);
    OKButton->OnClick = [this](TObject* s) { OnClickOK_UserTitle(s); };
    OnCreate = [this](TObject* s) { OnCreate_UserTitle(s); };
}

void TUsrTitle::OnCreate_UserTitle(TObject*) { Edit1->SetText(UserTitle.view()); }

void TUsrTitle::OnClickOK_UserTitle(TObject*) { UserTitle = Edit1->Text().substr(0, 69); }

void ExecUsrTitle(TComponent* owner, int& result) {
    auto dialog = MakeForm<TUsrTitle>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
