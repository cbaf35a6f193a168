// The dialog of the two-sextupole chromaticity fit and its launcher; built like the tune fit dialog.
#pragma once

#include "matching/Fit_Tune.h"

namespace latticor {

class TSextFitDlg : public TTuneFitDlg {
public:
    explicit TSextFitDlg(TComponent* owner);
    double DesiredChromX = 0, DesiredChromZ = 0;
    void OnClick_Compute(TObject* Sender) override;

protected:
    void Populate() override;
    double ProposedStep(int i) const override;
};

// Saves SextK, runs the dialog and returns the outcome (1 accepted, 2 unchanged, 3 restored, 4 restoring
// failed); the close box after a computation restores, as Reset and Esc do.
void ExecSextFitDlg(TComponent* owner, int& outcome);

}  // namespace latticor
