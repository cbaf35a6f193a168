// The after-edit dialog: after a successful lattice check it confirms the data and asks whether to go back to
// the main window.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TAfterEditDlg : public TForm {
public:
    explicit TAfterEditDlg(TComponent* owner);

    TPanel* Panel1;
    TLabel *Label1, *Label2, *Label3, *Label4;
    TButton* YesBtn;
    TButton* NoBtn;
    bool FieldsDefined = false;  // some unit is defined with field values

    void OnCreate_AfterEdit(TObject* Sender);
};

inline TAfterEditDlg* AfterEditDlg = nullptr;

// Creates, shows and frees the dialog: 6 Yes, 7 No, 2 the close box.
int ExecAfterEditDlg(TComponent* owner);

}  // namespace latticor
