// Hands the optics kernel the beam routines it calls back (RF energy gain and scatterer growth), which it
// cannot link itself because the beam kernel sits above it.
#pragma once

namespace latticor {

void InstallBeamServices();

}  // namespace latticor
