// Where the distribution tracking and map windows make themselves known: the launchers behind the ring and line
// windows' items "Tracking distributions (transverse with momentum spread)..." and "MAPS (transverse)...", and the
// single-particle dialog behind their single-particle items.
#pragma once

namespace latticor {

// Registers the launchers "ExecDistributionTracking" (the environment dialog, then the window),
// "ExecTransverseMaps" (the map dialog, the reduced lattice, then the map window) and "ExecTrack_Dlg".
void RegisterTrackingWindows();

}  // namespace latticor
