// Hands the optics kernel and the start-up the beam routines they call back (RF energy gain, scatterer growth,
// the physical data tables), which they cannot link themselves because the beam kernel sits above them.
#pragma once

namespace latticor {

void InstallBeamServices();

}  // namespace latticor
