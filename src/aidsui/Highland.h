// The multiple-scattering angle aid: the RMS projected angle of an ion crossing a thin scatterer.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class THighland_Dlg : public TForm {
public:
    explicit THighland_Dlg(TComponent* owner);

    TPaintBox* Image1;  // the formula
    TRadioGroup* RadioGroup1;
    TGroupBox *GroupBox1, *GroupBox2;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    TButton *Calc_Btn, *CancelBtn;
    double ScatteringAngle = 0;  // [rad], the result handed back

    void OnShow_Highland(TObject* Sender);
    void OnClick_RG1(TObject* Sender);
    void OnClick_Calc(TObject* Sender);
    void OnPaint_Image1(TObject* Sender);
};

// Shows the aid owned by owner; with result 1 (Calculate) angle receives the computed angle, else it is kept.
void ExecHighland_Dlg(TComponent* owner, int& result, double& angle);

}  // namespace latticor
