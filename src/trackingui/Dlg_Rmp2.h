// The ramp rates of the map window: a momentum ramp of the beam and a field ramp of the machine per turn.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TRamps_Dlg : public TForm {
public:
    explicit TRamps_Dlg(TComponent* owner);

    TEdit *Edit1, *Edit2;
    TButton *OKBtn, *CancelBtn;
    double MomentumRamp = 0, FieldRamp = 0;

    void OnShow_Ramps();
    void OnClick_OK(TObject* sender);
};

// Asks for (dp/p) and (dB/B) per turn, each an expression of at most 0.01 in size. result is the modal result;
// both values change only on OK.
void ExecRamps_Dlg(TComponent* owner, int& result, double& momentumRampPerTurn, double& fieldRampPerTurn);

}  // namespace latticor
