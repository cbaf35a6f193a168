// Registration of the distribution tracking window.
#include "trackingui/TrackingWindows.h"

#include "core/WindowRegistry.h"
#include "trackingui/PltDist1.h"
#include "trackingui/Plt_Maps.h"

namespace latticor {

void RegisterTrackingWindows() {
    RegisterLauncher("ExecDistributionTracking", [](TComponent* owner) { return OpenDistributionTracking(owner); });
    RegisterLauncher("ExecTransverseMaps", [](TComponent* owner) { return OpenTransverseMaps(owner); });
}

}  // namespace latticor
