// The vacuum system design aid: the equilibrium pressure along a pipe pumped at equal spacing.
#pragma once

#include <array>

#include "aidsui/BlockAidForm.h"

namespace latticor {

class TVacuumDsgnDlg : public TBlockAidForm {
public:
    explicit TVacuumDsgnDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;  // introduction, input, output, notes
    std::array<TStaticText*, 5> Outputs{}; // StaticText1 .. StaticText5

    void OnCreate_VacuumDsgn(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void DialogStrings() override;
    void OnClickLoadFromNotebook(TObject* Sender);

private:
    void ClearOutputs() override;
};

// Shows the aid owned by owner; returns its modal result.
int ExecVacuumDsgnDlg(TComponent* owner);

}  // namespace latticor
