// Where the distribution tracking and map windows make themselves known: the launchers behind the ring and line
// windows' items "Tracking distributions (transverse with momentum spread)..." and "MAPS (transverse)...".
#pragma once

namespace latticor {

// Registers the launchers "ExecDistributionTracking" (the environment dialog, then the window) and
// "ExecTransverseMaps" (the map dialog, the reduced lattice, then the map window).
void RegisterTrackingWindows();

}  // namespace latticor
