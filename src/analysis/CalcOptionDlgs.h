// The calculation option dialogs: the quadrupole fringe-field correction (unit FringeFd) and the paraxial
// chromaticity formula (unit ChromFor), and the choice of
// emittances when synchrotron radiation is switched on in a ring (unit Dlg_SREm).
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TFringeDlg : public TForm {
public:
    explicit TFringeDlg(TComponent* owner);
    TCheckBox* CheckBox1;
    TButton* OKBtn;
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    void OnClick_OK(TObject* Sender);
};
// Result 1 after OK, 2 when the window is closed otherwise.
void ExecFringeDlg(TComponent* owner, int& result);

class TChromFormDlg : public TForm {
public:
    explicit TChromFormDlg(TComponent* owner);
    TRadioGroup* RadioGroup1;
    TButton *OKBtn, *CancelBtn;
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2;
};
// Result 1 OK (ChromaticityFormula set from the chosen item), 2 Cancel.
void ExecChromFormDlg(TComponent* owner, int& result);

class TSREm_Dlg : public TForm {
public:
    explicit TSREm_Dlg(TComponent* owner);
    TRadioGroup* RGrp1;
    TButton* OKBtn;
    TGroupBox* GroupBox1;
    TLabel *Label2, *Label3;
    bool UseEquilibrium = false;
    void OnClick_OK(TObject* Sender);
};
// The choice between the entered emittances and the equilibrium emittances after damping. Result 1 OK, 2 when
// the window is closed otherwise (useEquilibrium then false).
void ExecSREm_Dlg(TComponent* ringWindow, int& result, bool& useEquilibrium);

}  // namespace latticor
