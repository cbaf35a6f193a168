// The multi-turn injection dialog: septum position and thickness, beamlets per slice, turns, and the momentum
// deviation, spread and linac ramp of the injected beam.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// The injection parameters of the tracking window (thickness [m], momenta relative).
struct TInjectionParams {
    int SeptumIndex = 6;
    double SeptumThickness = 0.0001;
    int Beamlets = 1;
    int Turns = 3;
    double DpP = -0.0035;
    double Spread = 0.002;
    double LinacRamp = 0;
};

class TMTI_Dlg : public TForm {
public:
    explicit TMTI_Dlg(TComponent* owner);

    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    TLabel *Label15, *Label16;
    TButton *OKBtn, *CancelBtn;
    TInjectionParams Params;

    void OnCreate_MTI();
    void OnClick_OK(TObject* sender);
};

void ExecMTI_Dlg(TComponent* owner, int& result, TInjectionParams& params);

}  // namespace latticor
