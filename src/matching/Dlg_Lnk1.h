// The dialog that asks for the ratio linking a parameter to a matching variable, and its launcher.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TLink_Dlg : public TForm {
public:
    explicit TLink_Dlg(TComponent* owner);
    TLabel *Label1, *Label2, *Label3;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;
    double LinkRatio = 0;
    int LinkVariable = 0;  // the matching variable linked to, 1..24
    int LinkKind = 0;      // the variable kind of the linked parameter, 1 = length

    void OnClick_OK(TObject* Sender);
};

// Shows the dialog for variable and kind; modalResult 1 with ratio the accepted number, otherwise 2 and 0.
void ExecLink_Dlg(TComponent* owner, double& ratio, int variable, int& modalResult, int kind);

}  // namespace latticor
