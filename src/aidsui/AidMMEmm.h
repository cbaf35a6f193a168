// The emittance-growth aid: the emittance after filamentation for a betatron mismatch, a position and angle
// error and a thin scattering window at injection.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TEmBlowUpDlg : public TForm {
public:
    explicit TEmBlowUpDlg(TComponent* owner);

    TLabel* Label100;
    TGroupBox* GroupBox1;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8;
    TStaticText *StaticText1, *StaticText2, *StaticText3;
    TButton *Button1, *CalcMisM1, *CancelBtn;
    TComponent* OwnerWindow = nullptr;

    void OnCreate_EmBlowUp(TObject* Sender);
    void OnShow_EmBlowUp(TObject* Sender);
    void OnChange_Click(TObject* Sender);
    void OnChange2_Click(TObject* Sender);
    void Calculate_Click(TObject* Sender);
    void OnClick_Btn1(TObject* Sender);
};

int ExecEmBlowUpDlg(TComponent* owner);

}  // namespace latticor
