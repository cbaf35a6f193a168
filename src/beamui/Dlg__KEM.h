// The entry energy dialog: the kinetic energy or the momentum per nucleon at the lattice entrance.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TKEMDlg : public TForm {
public:
    explicit TKEMDlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3;
    TRadioGroup* RadioGroup1;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;

    void OnCreate_KEMDlg(TObject* Sender);
    void OnClick_RadioGroup1(TObject* Sender);
    void OnExit_Edit1(TObject* Sender);
    void OnClick_OKBtn(TObject* Sender);
    void OnClick_CancelBtn(TObject* Sender);

private:
    // Takes the entry from Edit1 into the energy or momentum at the entrance; false after a refusal.
    bool TakeEntry();
    // The entry energy of the opening back, and the momentum and beam scalars computed from it.
    void ResetEnergy();
    double openingEnergy_ = 0, openingMomentum_ = 0;
};

// Shows the energy dialog owned by owner; result 1 "OK Set new values", 2 "Cancel and Reset", which Esc
// presses and the close box does too: an energy taken from the field before is given back.
void ExecKEMDlg(TComponent* owner, int& result);

}  // namespace latticor
