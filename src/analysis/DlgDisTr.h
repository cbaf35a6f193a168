// The input of a distorted trajectory through a line: the momentum deviation, the choice of dipole kicks, the
// start element and the start values, written to CurrentOrbit.
#pragma once

#include "analysis/DlgDisCO.h"

namespace latticor {

class TDistortedTr_Dlg : public TForm {
public:
    explicit TDistortedTr_Dlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    TLabel* Label1;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    TButton *OKBtn, *CancelBtn;

    void OnClick_OK(TObject* Sender);
};

// modalResult: DistortWithKicks, DistortEditKicks, DistortNoKicks, 2 cancelled.
void ExecDistortedTr_Dlg(TComponent* window, int& modalResult);

}  // namespace latticor
