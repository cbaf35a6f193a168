// The writer of the particle coordinate file (".pnt"): a first line with the count of particles, then one line
// per stored particle, lost ones included, with x, x', z, z', dp/p as 23-character reals and the colour as a
// decimal integer, each field followed by a comma.
#pragma once

#include <string>

namespace latticor {

// The file's text for particles 1..count of the particle store.
std::string ParticleFileText(int count);
// Writes particles 1..count to fileName (an existing file is replaced only by a complete one). Returns 0 or the
// input/output code of the failure.
int WriteParticleFile(const std::string& fileName, int count);

}  // namespace latticor
