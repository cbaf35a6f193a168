// Registration of the fit launchers.
#include "matching/MatchingDialogs.h"

#include "core/WindowRegistry.h"
#include "matching/Fit_Dsp.h"
#include "matching/Fit_Sext.h"
#include "matching/Fit_Tune.h"

namespace latticor {

void RegisterMatchingDialogs() {
    RegisterLauncher("ExecTuneFitDlg", [](TComponent* owner) {
        int outcome = 2;
        ExecTuneFitDlg(owner, outcome);
        return outcome;
    });
    RegisterLauncher("ExecDxTuneFitDlg", [](TComponent* owner) {
        int outcome = 2;
        ExecDxTuneFitDlg(owner, outcome);
        return outcome;
    });
    RegisterLauncher("ExecDxDDxTuneFitDlg", [](TComponent* owner) {
        int outcome = 2;
        ExecDxDDxTuneFitDlg(owner, outcome);
        return outcome;
    });
    RegisterLauncher("ExecSextFitDlg", [](TComponent* owner) {
        int outcome = 2;
        ExecSextFitDlg(owner, outcome);
        return outcome;
    });
}

}  // namespace latticor
