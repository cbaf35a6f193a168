// The find dialog: the basis of a search (unit name, alias or type) and the search text, proposed from a unit.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TUnitDialog : public TForm {
public:
    explicit TUnitDialog(TComponent* owner);

    TRadioGroup* RadioGroup1;
    TLabel* Label1;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;
    TGroupBox* NotesBox;
    // The unit whose name, alias or type a change of basis puts into the edit.
    int Unit = 1;

    // Basis 0 name (12 characters), 1 alias (30), 2 type (5): the edit takes the unit's text of that basis.
    void OnClick_RBGroup(TObject* Sender);
};

}  // namespace latticor
