// The optics recomputation of the tracking window.
#include "trackingui/TrackingOptics.h"

#include "analysis/CalcDriver.h"
#include "core/Globals.h"

namespace latticor {

int RecomputeTrackingOptics(TComponent* owner) {
    int status = 1;
    if (CoupledAnalysis)
        CalcCoupledOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                          StatusFlags[TengEdwardsValid], StatusFlags[SigmaValid]);
    else
        CalcOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
                   StatusFlags[SigmaValid]);
    return status;
}

}  // namespace latticor
