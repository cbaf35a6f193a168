// Installation of the beam routines into the optics kernel's hooks.
#include "beam/BeamServices.h"

#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/Scatterers.h"
#include "core/Layout.h"
#include "optics/TwissPropagation.h"

namespace latticor {

void InstallBeamServices() {
    InstallRFStepRoutines();
    SetScatterTwissGrowth(&ScatterTwissGrowth);
    SetPhysicalTablesFiller(&FillPhysicalTables);
}

}  // namespace latticor
