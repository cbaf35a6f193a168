// The relativistic beam-data calculator: from a kinetic energy or momentum per nucleon it shows the particle's
// energy, momentum, beta, gamma, beta gamma and rigidities, and copies them as a text block. Only from the main
// window may it change the beam ("Set new data"); elsewhere the beam state is restored when it closes.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TRelativisticDlg : public TForm {
public:
    explicit TRelativisticDlg(TComponent* owner);

    TLabel* Label16;
    TStaticText* StaticText1;
    TButton* Button1;
    TRadioGroup* RadioGroup1;
    TEdit* Edit1;
    TButton* Button3;
    // Result fields Edit2..Edit8 (kinetic energy, momentum, beta, gamma, beta gamma, magnetic and electric
    // rigidity) with their name and unit labels.
    TEdit* Results[7];
    TLabel* NameLabels[7];
    TLabel* UnitLabels[7];
    TButton* Button2;
    TButton* Button4;
    TButton* OKBtn;
    TButton* CancelBtn;
    // The text block of the copy commands.
    TStringList DataLines;

    void OnCreate_RelativisiticDlg(TObject* Sender);
    void OnClick_ChangeBeamIon(TObject* Sender);
    void OnClick_RadioGroup1(TObject* Sender);
    void OnClick_Edit1(TObject* Sender);
    void OnExit_Edit1(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnClick_CopyToClipBoard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void DialogStrings();
    void OnClick_OKBtn(TObject* Sender);
    void OnClick_CancelBtn(TObject* Sender);

private:
    // Evaluates Edit1 and makes it the entry energy or momentum; false after the message (focus on Edit1).
    // Zero is refused with 1005 (an energy of 0 leaves beta 0 to divide by), a negative value with 1006 on
    // leaving the field and with 1005 when computing.
    bool AcceptEdit1(bool computing);
    void ClearResults();
};

// Keeps the beam state, shows the calculator with owner as its owner and restores the state unless the
// working window is "main" and "Set new data" was chosen; result 1 then, otherwise 2.
void ExecRelativisticDlg(TComponent* owner, int& result);

}  // namespace latticor
