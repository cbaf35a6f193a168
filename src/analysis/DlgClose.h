// The closure of an off-axis or distorted closed orbit: the orbit of the momentum deviation is found by
// tracking from a first guess, the closing errors and a verdict are shown, the user retries or steers the
// search by hand, and an accepted orbit is recorded.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TOffAxisClosingDlg1 : public TForm {
public:
    explicit TOffAxisClosingDlg1(TComponent* owner);

    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
    TButton *Button1, *Button2, *Button3;

    double OrbitErrorX = 0, OrbitErrorZ = 0, OrbitErrorXP = 0, OrbitErrorZP = 0;  // m, rad
    bool ClosedX = false, ClosedZ = false;
    double MomentumDeviation = 0;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_Retry(TObject* Sender);
    void OnClick_Manual(TObject* Sender);
    void OnClick_Continue(TObject* Sender);

private:
    // The closure search from the present start values, then the errors and the verdict.
    void SearchClosure();
    void ShowClosure();
};

// dpp in: the orbit's momentum deviation; out: the deviation the user may have changed. modalResult 1 closed
// and recorded, 3 not closed (nominal matrices restored), 2 the dialog closed by its title-bar button.
void ExecOffAxisClosingDlg1(TComponent* owner, double& dpp, int& modalResult);

}  // namespace latticor
