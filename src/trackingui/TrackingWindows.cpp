// Registration of the distribution tracking window.
#include "trackingui/TrackingWindows.h"

#include "core/WindowRegistry.h"
#include "trackingui/PltDist1.h"

namespace latticor {

void RegisterTrackingWindows() {
    RegisterLauncher("ExecDistributionTracking", [](TComponent* owner) { return OpenDistributionTracking(owner); });
}

}  // namespace latticor
