// The calculation option dialogs: the quadrupole fringe-field correction (unit FringeFd) and the paraxial
// chromaticity formula (unit ChromFor).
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

}  // namespace latticor
