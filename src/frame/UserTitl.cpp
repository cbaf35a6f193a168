// The user-title dialog.
#include "frame/UserTitl.h"

#include "core/Globals.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Builds a small modal form for the lattice title: creation fills the box from UserTitle, and only
// the OK handler writes it back, so closing without OK keeps the old title.
TUsrTitle::TUsrTitle(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "UsrTitle", "USER  TITLE", 600, 110);
    b.StayOnTop();
    Label1 = b.Label("Optional Title (69 char max.):", 23, 10);
    Edit1 = b.Edit("Edit1", {23, 35, 550, 25}).MaxLength(69).Hint("Optional user's title with be saved with lattice file.");
    OKButton =
        b.Button("OKButton", "OK", {263, 72, 75, 25}, mrOk).Default().OnClick(this, &TUsrTitle::OnClickOK_UserTitle);
    OnCreate = [this](TObject* s) { OnCreate_UserTitle(s); };
}

void TUsrTitle::OnCreate_UserTitle(TObject*) { Edit1->SetText(UserTitle.view()); }

// Repeats the box's 69-character limit; an empty box gives an empty title.
void TUsrTitle::OnClickOK_UserTitle(TObject*) { UserTitle = Edit1->Text().substr(0, 69); }

void ExecUsrTitle(TComponent* owner, int& result) {
    auto dialog = MakeForm<TUsrTitle>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
