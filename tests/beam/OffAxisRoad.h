// The off-axis orbit command's road in the beam kernel's tests: the thin units inserted, the strengths scaled to
// the momentum, the orbit closed and the lattice rebuilt around it, and the tunes and chromaticity of the rebuilt
// lattice.
#pragma once

namespace latticor::testing {

// Reset tables that keep the test's own directory for the temporary files.
void ResetKeepingTempFiles();

// The lattice that build() makes with the thin units of the off-axis orbit inserted, analysed and surveyed.
void PrepareOrbitRing(void (*build)());

// The tunes of the lattice as it stands, its energies kept.
void TunesAsItStands(double& qx, double& qz);

// Tunes of the lattice rebuilt around the orbit of momentum deviation dp in the orbit tables.
void TunesOnRebuiltOrbit(double dp, double& qx, double& qz);

// The closed orbit of momentum deviation dp of the lattice that build() makes, in the orbit tables, as the
// off-axis orbit command closes it; the nominal matrices restored.
void CloseOrbitOf(void (*build)(), double dp);

// Tunes of the lattice that build() makes, rebuilt around its closed orbit of momentum deviation dp.
void OffAxisTunes(void (*build)(), double dp, double& qx, double& qz);

// dQ/(dp/p) from the off-axis closed orbits of dp/p = +-1e-6 of the lattice that build() makes.
void OffAxisChromaticity(void (*build)(), double& x, double& z);

}  // namespace latticor::testing
