// Launchers of the relativistic-data and other-data dialogs.
#include "beamui/BeamDataDialogs.h"

#include "beamui/AidRelat.h"
#include "beamui/OtherDat.h"
#include "core/WindowRegistry.h"
#include "platform/Forms.h"

namespace latticor {

// Ties two dialogs to launcher names so that a window can open them by string; the first passes on
// the dialog's own result, the second a fixed mrOk.
void RegisterBeamDataDialogs() {
    RegisterLauncher("ExecRelativisticDlg", [](TComponent* owner) {
        int result = mrCancel;
        ExecRelativisticDlg(owner, result);
        return result;
    });
    RegisterLauncher("ExecOtherDataDlg", [](TComponent* owner) {
        ExecOtherDataDlg(owner);
        return int(mrOk);
    });
}

}  // namespace latticor
