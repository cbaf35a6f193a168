// Registration of the errors subsystem's dialogs in the window registry.
#pragma once

namespace latticor {

// Registers the launchers "ExecMCO_Dlg" (the measured closed-orbit import) and "ExecKickEnvironDlg" (caption
// and mode).
void RegisterErrorsWindows();

}  // namespace latticor
