// The input of a distorted closed orbit of a ring: the momentum deviation and the choice of dipole kicks,
// written to CurrentOrbit.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Modal results of the choice of kicks (the line's dialog adds the track without kicks).
constexpr int DistortWithKicks = 1, DistortEditKicks = 4, DistortNoKicks = 7;

class TDistortedCO_Dlg : public TForm {
public:
    explicit TDistortedCO_Dlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TRadioButton *RadioButton1, *RadioButton2;
    TLabel *Label1, *Label2, *Label3;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;

    void OnClick_OK(TObject* Sender);
};

// modalResult: DistortWithKicks, DistortEditKicks, 2 cancelled.
void ExecDistortedCO_Dlg(TComponent* window, int& modalResult);

}  // namespace latticor
