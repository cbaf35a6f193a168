// The electrostatic bend data dialog: the transverse curvature of the electrodes of a bend series, kept in its
// set of AuxEBendSets.
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

class TElecBendDlg : public TAuxUnitDlg {
public:
    explicit TElecBendDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TEdit *Edit1, *Edit2;
    TStaticText *StaticText1, *StaticText2;
    TButton *SaveBtn, *Button1;

    void OnCreate_ElecBend(TObject* Sender);
    void OnClick_Save(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;
};

// Shows the dialog modally; result 1 Finished, 2 the close box.
void ExecElecBendDlg(TComponent* owner, int& result);

}  // namespace latticor
