// The water-cooled coil design aid: one water circuit of a coil of hollow conductor.
#pragma once

#include <array>

#include "aids/CoilDesign.h"
#include "aidsui/BlockAidForm.h"

namespace latticor {

class TCoilDsgnDlg : public TBlockAidForm {
public:
    explicit TCoilDsgnDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;  // intro, input, output, response, notes
    TRadioButton *RadioButton1, *RadioButton2;  // Copper, Aluminium
    std::array<TStaticText*, 9> Outputs{};      // StaticText1 .. StaticText9
    TCoilMaterial Material = CoilCopper;

    void OnCreate_CoilDsgn(TObject* Sender);
    void OnClick_RB1(TObject* Sender);
    void OnClick_RB2(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void DialogStrings() override;
    void OnClick_LoadFromNotebook(TObject* Sender);

private:
    void ClearOutputs() override;
};

int ExecCoilDsgnDlg(TComponent* owner);

}  // namespace latticor
