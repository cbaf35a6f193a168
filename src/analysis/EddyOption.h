// The ring window's eddy-current option: the field errors of every magnet with an eddy-current set, taken at one
// time of a linear ramp, inserted as thin multipole units and dipole kicks; and the way back to the lattice
// without them.
#pragma once

namespace latticor {

class TRing_Window;

// "Eddy currents (linear ramp) ON...": checks, the ramp dialog, the errors of every set reduced to kicks and
// multipole strengths, the units inserted and the optics re-run; the lattice with the units becomes store 201.
void EddyON_Click(TRing_Window& window);
// "Eddy currents OFF...": back to the lattice of store 191, without the eddy units and kicks. Nothing while eddy
// currents are off.
void EddyOFF_Click(TRing_Window& window);

}  // namespace latticor
