// Registration of the distribution tracking window and the single-particle tracking dialog.
#include "trackingui/TrackingWindows.h"

#include "core/WindowRegistry.h"
#include "trackingui/DlgTrack.h"
#include "trackingui/PltDist1.h"
#include "trackingui/Plt_Maps.h"

namespace latticor {

void RegisterTrackingWindows() {
    RegisterLauncher("ExecDistributionTracking", [](TComponent* owner) { return OpenDistributionTracking(owner); });
    RegisterLauncher("ExecTransverseMaps", [](TComponent* owner) { return OpenTransverseMaps(owner); });
    RegisterLauncher("ExecTrack_Dlg", [](TComponent* owner) { return OpenSingleParticleTracking(owner); });
}

}  // namespace latticor
