// The vacuum system design aid: the equilibrium pressure along a pipe pumped at equal spacing.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TVacuumDsgnDlg : public TForm {
public:
    explicit TVacuumDsgnDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;  // introduction, input, output, notes
    std::array<TEdit*, 8> Inputs{};        // Edit1 .. Edit8
    std::array<TStaticText*, 5> Outputs{}; // StaticText1 .. StaticText5
    TEdit* Edit9;                          // time stamp for the reload
    TButton *ComputeBtn, *FinishBtn, *Button1, *Button2, *Button3;
    TStringList Block;                     // the current text block

    void OnCreate_VacuumDsgn(TObject* Sender);
    void OnExit_Edit(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClickLoadFromNotebook(TObject* Sender);

private:
    void ClearOutputs();
};

// Shows the aid owned by owner; returns its modal result.
int ExecVacuumDsgnDlg(TComponent* owner);

}  // namespace latticor
