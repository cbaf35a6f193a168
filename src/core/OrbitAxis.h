// The path of the reference orbit through magnets that it crosses off their own axes, kept per position with
// the unit (as its kicks and misalignments are) for a lattice rebuilt about an off-axis or distorted orbit.
#pragma once

#include <array>
#include <string_view>

#include "core/Globals.h"

namespace latticor {

// The orbit's offset [m] and slope [rad] from the magnet's axis in the bend plane, [2i-1] at the entry of
// position i, [2i] at its exit (the slopes those just inside the pole faces, the faces' lenses of the bend
// plane taken); zero for every other unit.
inline PosPairTable AxisOffset;
inline PosPairTable AxisSlope;

// For a magnet with a path, its own bend angle [rad] ([2i-1]; 0 for a magnet that does not bend) and length [m]
// ([2i]), its own pole-face angles [rad], and the orbit's momentum over the magnet's nominal momentum
// (1 + dp/p + its momentum offset), from which its matrix about the orbit is taken; zero for every other unit.
inline PosPairTable AxisMagnet;
inline PosPairTable AxisFaces;
inline PosTable AxisMomentum;

// Whether the reference orbit crosses the magnet at position i off its axis (a path through it is kept).
inline bool CarriesAxisPath(int i) {
    return AxisOffset[2 * i - 1] != 0 || AxisOffset[2 * i] != 0 || AxisSlope[2 * i - 1] != 0 ||
           AxisSlope[2 * i] != 0;
}

// Whether the path of position i is one from which its bend matrix is made: a bend crossed off its axis, of a
// length, own length and momentum above zero. The lattice file keeps these and no other.
inline bool AxisPathUsable(int i) {
    return (UnitType[i] == "SBEND" || UnitType[i] == "RBEND") && CarriesAxisPath(i) && UnitLength[i] > 0 &&
           AxisMagnet[2 * i] > 0 && AxisMomentum[i] > 0;
}

// The number of positions 1..count whose path the lattice file keeps.
inline int AxisPathCount(int count) {
    int n = 0;
    for (int i = 1; i <= count; ++i) n += AxisPathUsable(i) ? 1 : 0;
    return n;
}

// Position dst takes the path of position src (which keeps it).
inline void CopyAxisPath(int dst, int src) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces}) {
        (*t)[2 * dst - 1] = (*t)[2 * src - 1];
        (*t)[2 * dst] = (*t)[2 * src];
    }
    AxisMomentum[dst] = AxisMomentum[src];
}

// The line that opens the paths where a whole-row store or a lattice file keeps them after the units.
inline constexpr std::string_view AxisPathMarker = "AXIS PATH";

// The nine values of the path of position i, in the order the stores and the lattice file keep them: the orbit's
// offsets and slopes at its ends, the magnet's own angle and length, its own faces and the orbit's momentum.
inline std::array<double*, 9> AxisPathSlots(int i) {
    return {&AxisOffset[2 * i - 1], &AxisOffset[2 * i], &AxisSlope[2 * i - 1], &AxisSlope[2 * i],
            &AxisMagnet[2 * i - 1], &AxisMagnet[2 * i], &AxisFaces[2 * i - 1], &AxisFaces[2 * i],
            &AxisMomentum[i]};
}

// Whether any of positions 1..count keeps a value of a path.
inline bool AnyAxisPath(int count) {
    for (int i = 1; i <= count; ++i)
        for (double* v : AxisPathSlots(i))
            if (*v != 0) return true;
    return false;
}

// Position i without a path: an ordinary unit of the values it holds.
inline void ClearAxisPath(int i) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces}) (*t)[2 * i - 1] = (*t)[2 * i] = 0;
    AxisMomentum[i] = 0;
}

}  // namespace latticor
