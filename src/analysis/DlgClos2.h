// Manual control of an orbit's closure: new start values (seeds) for the closed-orbit search, with the stored
// orbit nearest in momentum shown as a guide.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TOffAxisClosingDlg2 : public TForm {
public:
    explicit TOffAxisClosingDlg2(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
    TButton *RetryBtn, *CancelBtn;
    double MomentumDeviation = 0;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_Retry(TObject* Sender);
};

// The stored orbit (1 .. LatticeCopyCount) nearest to the deviation dp; 1, the central orbit, unless another
// lies strictly closer than |dp|.
int NearestStoredOrbit(double dp);

// dpp in: the present deviation; out: the one entered after Re-try. modalResult 1 Re-try, 2 Cancel.
void ExecOffAxisClosingDlg2(TComponent* owner, double& dpp, int& modalResult);

}  // namespace latticor
