// Registration of the fit launchers.
#include "matching/MatchingDialogs.h"

#include "core/WindowRegistry.h"
#include "matching/Fit_Cou.h"
#include "matching/Fit_Cou3.h"
#include "matching/Fit_Cou5.h"
#include "matching/Fit_Dsp.h"
#include "matching/Fit_Sext.h"
#include "matching/Fit_Tune.h"
#include "matching/FitGeom1.h"
#include "matching/FitGeom2.h"

namespace latticor {

// The three groups of the coupling fit as bits: 1 difference, 2 sum, 4 tunes.
int CouplingGroupBits(bool difference, bool sum, bool tunes) {
    // Difference and tunes without sum give 1 + 4 = 5. The ExecFitCoupQxz2Dlg launcher below
    // unpacks the same bits, so both must change together.
    return (difference ? 1 : 0) | (sum ? 2 : 0) | (tunes ? 4 : 0);
}

// Windows find a launcher by its string, so renaming one here breaks its callers without a compile
// error. The lambdas capture nothing and depend on no local of this function.
void RegisterMatchingDialogs() {
    RegisterLauncher("ExecFitCoupQxzDlg", [](TComponent* owner) {
        // The starting value 2 is what the launcher reports if the dialog leaves its result
        // unchanged.
        int result = 2;
        bool difference = false, sum = false, tunes = false;
        ExecFitCoupQxzDlg(owner, result, difference, sum, tunes);
        // A launcher returns a single int, so the chosen groups travel separately, packed into one
        // number. They are set whatever the result is, so a caller should look at the result
        // first.
        SetLauncherSecondResult(CouplingGroupBits(difference, sum, tunes));
        return result;
    });
    RegisterCaptionLauncher("ExecFitCoupQxz2Dlg", [](TComponent* owner, std::string_view, int groups) {
        int outcome = 2;
        // Each mask leaves zero or its own bit, which converts to bool: groups 5 gives difference
        // and tunes true and sum false.
        bool difference = groups & 1, sum = groups & 2, tunes = groups & 4;
        ExecFitCoupQxz2Dlg(owner, outcome, difference, sum, tunes);
        return outcome;
    });
    RegisterLauncher("ExecDecoupMatrixDlg", [](TComponent* owner) {
        // Position 1 is the default handed to the dialog; whatever the variable holds afterwards
        // becomes the second result.
        int outcome = 2, position = 1;
        ExecDecoupMatrixDlg(owner, outcome, position);
        SetLauncherSecondResult(position);
        return outcome;
    });
    RegisterLauncher("ExecDecoupMatrixQDlg", [](TComponent* owner) {
        int result = 2, position = 1;
        ExecDecoupMatrixQDlg(owner, result, position);
        SetLauncherSecondResult(position);
        return result;
    });
    // The remaining launchers have only an outcome to report and leave the second result alone.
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
    RegisterLauncher("ExecGeomFit1Dlg", [](TComponent* owner) {
        int result = 2;
        ExecGeomFit1Dlg(owner, result);
        return result;
    });
    RegisterLauncher("ExecGeomFit2Dlg", [](TComponent* owner) {
        int result = 2;
        ExecGeomFit2Dlg(owner, result);
        return result;
    });
}

}  // namespace latticor
