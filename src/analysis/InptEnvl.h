// The envelope input dialog (unit InptEnvl): the beam at the lattice entrance and, on OK, the optics that
// depend on it and the beam envelopes along the lattice.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TEnvelopeDlg : public TForm {
public:
    explicit TEnvelopeDlg(TComponent* owner);
    TGroupBox* GroupBox1;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11,
        *Label12, *Label13, *Label14;
    TButton *OKBtn, *CancelBtn;
    void OnCreate_Dlg();
    void OnClick_OK(TObject* Sender);
};

// True when the transverse beam is coupled: a line with coupling elements or rotated planes, or a ring
// analysed with coupling.
bool EnvelopeBeamCoupled();
// Shows the dialog; result 1 after OK (envelopes computed), 2 Cancel (nothing changed).
void ExecEnvelopeDlg(TComponent* owner, int& result);

}  // namespace latticor
