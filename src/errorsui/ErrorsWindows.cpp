// Launchers of the errors dialogs, for the windows of lower libraries that open them.
#include "errorsui/ErrorsWindows.h"

#include "core/WindowRegistry.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/StatsDrivers.h"
#include "errorsui/Wnd_Algn.h"
#include "errorsui/Wnd_Kick.h"

namespace latticor {

void RegisterErrorsWindows() {
    RegisterWorkingWindow("kick", [](TComponent* owner) -> TForm* { return NewForm<TKick_Window>(owner); });
    RegisterWorkingWindow("algn", [](TComponent* owner) -> TForm* { return NewForm<TAlgn_Window>(owner); });
    RegisterKickStatisticsRuns();
    RegisterLauncher("ExecMCO_Dlg", [](TComponent* owner) {
        int result = 0;
        ExecMCO_Dlg(owner, result);
        return result;
    });
    RegisterCaptionLauncher("ExecKickEnvironDlg", [](TComponent* owner, std::string_view caption, int mode) {
        int result = 0;
        ExecKickEnvironDlg(owner, std::string(caption), mode, result);
        return result;
    });
}

}  // namespace latticor
