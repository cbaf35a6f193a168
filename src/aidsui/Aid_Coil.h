// The water-cooled coil design aid: one water circuit of a coil of hollow conductor.
#pragma once

#include <array>

#include "aids/CoilDesign.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TCoilDsgnDlg : public TForm {
public:
    explicit TCoilDsgnDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;  // intro, input, output, response, notes
    TRadioButton *RadioButton1, *RadioButton2;  // Copper, Aluminium
    std::array<TEdit*, 8> Inputs{};             // Edit1 .. Edit8
    std::array<TStaticText*, 9> Outputs{};      // StaticText1 .. StaticText9
    TEdit* Edit9;                               // time stamp for the reload
    TButton *ComputeBtn, *FinishBtn, *Button1, *Button2, *Button3;
    TStringList Block;
    TCoilMaterial Material = CoilCopper;

    void OnCreate_CoilDsgn(TObject* Sender);
    void OnClick_RB1(TObject* Sender);
    void OnClick_RB2(TObject* Sender);
    void OnExit_Edit(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);

private:
    void ClearOutputs();
};

int ExecCoilDsgnDlg(TComponent* owner);

}  // namespace latticor
