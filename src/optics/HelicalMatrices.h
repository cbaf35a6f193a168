// First-order matrix of a helical quadrupole (MHELQ magnetic, EHELQ electrostatic): a quadrupole whose axes
// turn about the beam axis by pi per helix period, divided into slices that occupy consecutive positions.
#pragma once

namespace latticor {

// Fills the slices i .. i+ns-1 (ns from the unit's helical set, 1 without one) and sets i to the last slice.
void HelicalQuadMatrix(int& i, double AoverM);

}  // namespace latticor
