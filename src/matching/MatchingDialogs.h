// Registers the launchers of the fit dialogs, which the ring and line windows open by name.
#pragma once

namespace latticor {

// "ExecTuneFitDlg" (tune fit), "ExecDxTuneFitDlg", "ExecDxDDxTuneFitDlg" (tunes and dispersion),
// "ExecSextFitDlg" (chromaticity fit): each launcher returns the fit's outcome (1 to 4).
// "ExecFitCoupQxzDlg": the coupling choice, its modal result, and the chosen groups as the second result (bits
// 1 difference, 2 sum, 4 tunes). "ExecFitCoupQxz2Dlg" (a caption launcher whose mode carries the groups in the
// same bits): the coupling fit's outcome. "ExecDecoupMatrixDlg": the decoupling's outcome, and the position
// decoupled as the second result. "ExecGeomFit1Dlg", "ExecGeomFit2Dlg" (geometry fits to an end point and
// closing a ring): 1 finished, 2 reset.
void RegisterMatchingDialogs();
int CouplingGroupBits(bool difference, bool sum, bool tunes);

}  // namespace latticor
