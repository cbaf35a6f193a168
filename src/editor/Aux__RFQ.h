// The RFQ cell data dialog: the integration steps and slices per cell that all RFQ cells of the lattice share
// (AuxRFQData).
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TAuxRFQDlg : public TForm {
public:
    explicit TAuxRFQDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2;
    TEdit *Edit14, *Edit15;
    TButton *OKBtn, *CancelBtn;

    void OnCreate_AuxRFQ(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Shows the dialog modally; result 1 when the data were stored, 2 Cancel or the close box.
void ExecAuxRFQDlg(TComponent* owner, int& result);

}  // namespace latticor
