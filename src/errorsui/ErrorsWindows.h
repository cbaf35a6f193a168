// Registration of the errors subsystem's windows and dialogs in the window registry.
#pragma once

namespace latticor {

// Registers the working windows "kick" and "algn", the kick window's statistics runs, and the launchers
// "ExecMCO_Dlg" (the measured closed-orbit import) and "ExecKickEnvironDlg" (caption and mode).
void RegisterErrorsWindows();

}  // namespace latticor
