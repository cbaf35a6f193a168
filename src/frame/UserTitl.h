// The user-title dialog: edits the lattice's optional title (at most 69 characters).
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TUsrTitle : public TForm {
public:
    explicit TUsrTitle(TComponent* owner);
    TLabel* Label1;
    TEdit* Edit1;
    TButton* OKButton;
    void OnCreate_UserTitle(TObject* Sender);
    void OnClickOK_UserTitle(TObject* Sender);
};

// Shows the dialog modally; result is its modal result (1 OK, 2 closed).
void ExecUsrTitle(TComponent* owner, int& result);

}  // namespace latticor
