// The steps dialog of the matching window: the base step of each kind of matching variable.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TSteps_Dlg : public TForm {
public:
    explicit TSteps_Dlg(TComponent* owner);

    TEdit *Edit1, *Edit2, *Edit4, *Edit5, *Edit6;
    TButton *OKBtn, *CancelBtn;

    void OnClick_OK(TObject* Sender);
};

// Shows the dialog modally.
void ExecSteps_Dlg(TComponent* window);

}  // namespace latticor
