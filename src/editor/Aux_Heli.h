// The helical dipole and helical quadrupole data dialogs: one class whose two kinds differ in the types they
// edit, their texts, the default helix value and their table (AuxHelDipoleSets or AuxHelQuadSets).
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

class THelixDlg : public TAuxUnitDlg {
public:
    THelixDlg(TComponent* owner, bool quadrupole);

    const bool Quadrupole;
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TEdit *Edit1, *Edit2, *Edit3;
    TStaticText *StaticText1, *StaticText2;
    TRadioGroup* RadioGroup1;
    TButton *SaveBtn, *Button1;

    void OnCreate_Helix(TObject* Sender);
    void OnClick_Save(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;

private:
    void ShowDefaults();
    THelixSet& Set(int k) const;
};

class THelicalBDlg : public THelixDlg {
public:
    explicit THelicalBDlg(TComponent* owner) : THelixDlg(owner, false) {}
};
class THelicalQDlg : public THelixDlg {
public:
    explicit THelicalQDlg(TComponent* owner) : THelixDlg(owner, true) {}
};

// Show the dialogs modally; result 1 Finished, 2 the close box.
void ExecHelicalBDlg(TComponent* owner, int& result);
void ExecHelicalQDlg(TComponent* owner, int& result);

}  // namespace latticor
