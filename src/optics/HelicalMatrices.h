// First-order matrix of a helical quadrupole (MHELQ magnetic, EHELQ electrostatic): a quadrupole whose axes
// turn about the beam axis by pi per helix period, divided into slices that occupy consecutive positions.
#pragma once

#include <string_view>

#include "optics/MatrixStore.h"

namespace latticor {

// The matrix of position i as a slice of its element (HelicalSliceOf): its own gradient, its element's period
// and first slice's length, turned to its axes at its entrance. Each slice is built on its own, so that a slice
// rebuilt alone (an off-momentum position, a distribution's step) is the one the whole lattice's pass builds.
void HelicalQuadMatrix(int i, double AoverM);

// The transverse map of one slice of length L of a helical quadrupole of gradient k [1/m^2] and signed period ls
// [m] in the frame of its axes at the slice's entrance (its path-length entries 0), within 1e-12 at any gradient
// (the drift at 0).
TMatrix6 HelicalQuadSlice(double k, double ls, double L);

// A slice of a helical quadrupole as the lattice holds it: its element's signed period, the length of the
// element's first slice and the angle of its axes at the slice's entrance [rad] (the first slice's roll and the
// helix's turn over the slices before it).
struct THelicalSlice {
    bool Electric = false;  // EHELQ
    double Period = 0, L = 0, Roll = 0;
    int First = 0;  // the position of the element's first slice
};
// Whether a unit of this type is a helical quadrupole, magnetic or electrostatic.
inline bool HelicalQuadType(std::string_view type) { return type == "MHELQ" || type == "EHELQ"; }
// Lattice position p as a slice of a helical quadrupole: the slices of one element are the consecutive positions
// of its name, type and group code, as many as its set has (one without a set, whose period is then the unit's
// length). setsOf, where not 0, the position whose element gives its period, slices and first slice. false for
// any other unit and for a period of 0.
bool HelicalSliceOf(int p, int setsOf, THelicalSlice& s);

}  // namespace latticor
