// The optics recomputation of the tracking window.
#include "trackingui/TrackingOptics.h"

#include "analysis/CalcDriver.h"

namespace latticor {

int RecomputeTrackingOptics(TComponent* owner) {
    int status = 1;
    RefreshOptics(status, owner);
    return status;
}

}  // namespace latticor
