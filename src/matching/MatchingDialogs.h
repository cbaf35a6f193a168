// Registers the launchers of the fit dialogs, which the ring and line windows open by name.
#pragma once

namespace latticor {

// "ExecTuneFitDlg" (tune fit), "ExecSextFitDlg" (chromaticity fit): each launcher returns the fit's outcome (1 to 4).
void RegisterMatchingDialogs();

}  // namespace latticor
