// The RF cavity advanced data dialog: the Fourier harmonics of the axial field profile, the integration steps
// and the slices of a cavity series, kept in its set of AuxCavitySets.
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

class TAuxCavDlg : public TAuxUnitDlg {
public:
    explicit TAuxCavDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TEdit* Edit1;
    TStaticText *StaticText1, *StaticText2;
    TLabel* HarmonicLabels[12];
    TEdit* HarmonicEdits[12];  // Edit2 .. Edit13: A1, A3, .., A23
    TEdit *Edit14, *Edit15, *Edit16;
    TButton *SaveBtn, *DefaultBtn, *OKBtn, *Button1, *Button2, *Button3;

    void OnCreate_AuxCav(TObject* Sender);
    void OnClick_Save(TObject* Sender);
    void OnClick_Default(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;
    void DialogStrings() override;

private:
    void ShowDefaults();
};

// Shows the dialog modally; result 1 Finished, 2 the close box.
void ExecAuxCavDlg(TComponent* owner, int& result);

}  // namespace latticor
