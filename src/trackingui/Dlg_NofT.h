// The number-of-turns dialog of the distribution window's "Run #" command.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TNumOfTurn_Dlg : public TForm {
public:
    explicit TNumOfTurn_Dlg(TComponent* owner);

    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;
    int Turns = 0;

    // A whole number of at least 0 (1002 not an integer, 1006 negative; the dialog stays open).
    void OnClick_OK(TObject* sender);
};

// Proposes turns; on OK turns is the number entered.
void ExecNumOfTurn_Dlg(TComponent* owner, int& result, int& turns);

}  // namespace latticor
