// The momentum request of a new off-axis orbit: the fractional momentum deviation, and the guard of the memory
// of stored orbits, whose last entry is given up when all nine are in use.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TOffAxisMomDlg : public TForm {
public:
    explicit TOffAxisMomDlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;
    TGroupBox* GroupBox1;
    double MomentumDeviation = 0;

    void OnClick_OK(TObject* Sender);
};

// The largest momentum deviation the orbit dialogs accept (a little above the 0.04 their messages name).
constexpr double MaxOrbitMomentumDeviation = 0.041;

class TInputCheck;

// The momentum deviation field of an orbit dialog, read as a plain number: 1004 when it is none, 602 beyond
// MaxOrbitMomentumDeviation.
double OrbitMomentumField(TInputCheck& in, TEdit* edit);
// The place of the orbit dialogs: top ScreenUnit200 - 2 ScreenUnit4, left ScreenUnit200 + ScreenUnit100 -
// 2 ScreenUnit4.
void PlaceOrbitDialog(TForm& d);

// Shows the dialog: modalResult 1 with dpp the accepted deviation (0 unless one was accepted), 2 cancelled.
void ExecOffAxisMomDlg(TComponent* window, int& modalResult, double& dpp);

}  // namespace latticor
