// Where the distribution tracking window makes itself known: the launcher behind the ring and line windows'
// item "Tracking distributions (transverse with momentum spread)..." and the single-particle dialog behind their
// single-particle items.
#pragma once

namespace latticor {

// Registers the launchers "ExecDistributionTracking" (the environment dialog, then the window) and
// "ExecTrack_Dlg".
void RegisterTrackingWindows();

}  // namespace latticor
