// The launchers of the exchange dialogs.
#include "exchangeui/ExchangeDialogs.h"

#include "core/WindowRegistry.h"
#include "exchangeui/LoadMadX.h"
#include "exchangeui/WritMAD8.h"

namespace latticor {

void RegisterExchangeDialogs() {
    RegisterLauncher("ExecLoadMADXDlg", [](TComponent* owner) {
        int result = 2, beamItems = 0;
        ExecLoadMADXDlg(owner, result, beamItems);
        SetLauncherSecondResult(beamItems);
        return result;
    });
    RegisterLauncher("ExecMADXDlg", [](TComponent* owner) {
        int modalResult = 0;
        ExecMADXDlg(owner, modalResult);
        return modalResult;
    });
}

}  // namespace latticor
