// Installation of the beam routines into the optics kernel's hooks.
#include "beam/BeamServices.h"

#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "core/Layout.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/SigmaMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor {

// Fills the kernel's hooks with plain function addresses; main calls it once, ahead of
// LatticorMain. The two RF step integrators go in through InstallRFStepRoutines, which passes on
// CavityGain and RfqCellGain.
void InstallBeamServices() {
    InstallRFStepRoutines();
    SetScatterTwissGrowth(&ScatterTwissGrowth);
    SetScatterLongGrowth(&ScatterLongGrowth);
    SetCavitySectionGain(&CavitySectionGain);
    SetHighlandAngle(&HighlandAngle);
    SetPhysicalTablesFiller(&FillPhysicalTables);
}

}  // namespace latticor
