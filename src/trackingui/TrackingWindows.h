// Where the distribution tracking window makes itself known: the launcher behind the ring and line windows'
// item "Tracking distributions (transverse with momentum spread)...".
#pragma once

namespace latticor {

// Registers the launcher "ExecDistributionTracking" (the environment dialog, then the window).
void RegisterTrackingWindows();

}  // namespace latticor
