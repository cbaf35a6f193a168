// The launchers of the beam-data dialogs, registered by name for the working windows that open them.
#pragma once

namespace latticor {

// "ExecRelativisticDlg" (modal result 1 or 2) and "ExecOtherDataDlg" (result 1).
void RegisterBeamDataDialogs();

}  // namespace latticor
