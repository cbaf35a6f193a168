// The ramp data dialog of the ring window's eddy-current option: a linear ramp given by its start and final
// momentum (or kinetic energy) per nucleon, its duration and the time at which the errors are taken.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TEddyRamp_Dlg : public TForm {
public:
    explicit TEddyRamp_Dlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TRadioButton *RadioButton1, *RadioButton2;
    TLabel *Label1, *Label2;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TCheckBox* CheckBox1;
    TButton *OKBtn, *CancelBtn;

    double StartMomentum = 0, FinalMomentum = 0;  // GeV/c per nucleon
    double Duration = 0, CalcTime = 0;            // s
    bool Aligned = false;
    bool MomentumMode = true, EnergyMode = false;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_RB12(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Shows the dialog owned by owner with the five values; only with result 1 are they copied back.
void ExecEddyRamp_Dlg(TComponent* owner, int& result, double& startMomentum, double& finalMomentum,
                      double& duration, double& calcTime, bool& aligned);

}  // namespace latticor
