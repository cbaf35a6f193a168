// The real-space beam-shape dialog of the transverse envelope plot: elliptical (correlated) or rectangular
// (uncorrelated) beam occupancy.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TInptBeamDlg1 : public TForm {
public:
    explicit TInptBeamDlg1(TComponent* owner);
    TRadioGroup* RadioGroup1;
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2, *Label3;
    TButton *OKBtn, *CancelBtn;
    bool EllipticalBeam = true;
    void OnClick_OK(TObject* Sender);
};

// Shows the dialog on elliptical; on OK (result 1) elliptical takes the choice, Cancel (2) leaves it.
void ExecInptBeamDlg1(TComponent* owner, bool& elliptical, int& result);

}  // namespace latticor
