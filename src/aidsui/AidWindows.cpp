// Launchers of the design aids.
#include "aidsui/AidWindows.h"

#include "aidsui/AidCostM.h"
#include "aidsui/Aid__SRI.h"
#include "aidsui/AidMMEmm.h"
#include "aidsui/AidRFCav.h"
#include "aidsui/AidRFQpd.h"
#include "aidsui/Aid_Coil.h"
#include "aidsui/Aid_Vacu.h"
#include "aidsui/Aux_Eddy.h"
#include "core/WindowRegistry.h"

namespace latticor {

// Ties nine launcher names to the Exec functions of the design aids. Registering opens nothing:
// each lambda builds its dialog only when the launcher is run, passing on the owner and returning
// the function's int. The names are plain strings that callers have to match exactly, so renaming
// one here breaks its lookup without a compile error.
void RegisterAidWindows() {
    RegisterLauncher("ExecVacuumDsgnDlg", [](TComponent* owner) { return ExecVacuumDsgnDlg(owner); });
    RegisterLauncher("ExecMgntCostWnd", [](TComponent* owner) { return ExecMgntCostWnd(owner); });
    RegisterLauncher("ExecCavityPerf", [](TComponent* owner) { return ExecCavityPerf(owner); });
    RegisterLauncher("ExecRFQPerf", [](TComponent* owner) { return ExecRFQPerf(owner); });
    RegisterLauncher("ExecSRI_Dlg", [](TComponent* owner) { return ExecSRI_Dlg(owner); });
    RegisterLauncher("ExecEmBlowUpDlg", [](TComponent* owner) { return ExecEmBlowUpDlg(owner); });
    RegisterLauncher("ExecCoilDsgnDlg", [](TComponent* owner) { return ExecCoilDsgnDlg(owner); });
    RegisterLauncher("ExecEddyCurrentDlg", [](TComponent* owner) { return ExecEddyCurrentDlg(owner); });
    RegisterLauncher("ExecECSummary_Dlg", [](TComponent* owner) { return ExecECSummary_Dlg(owner); });
}

}  // namespace latticor
