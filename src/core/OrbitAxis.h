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

// For a magnet with a path, the values of its own row the rebuild left it with and the path was made for: its
// bend angles or fields ([2i-1] x, [2i] z), its pole faces and its length. The path keeps its own angle, length
// and faces, so it stands for the unit only while these are unchanged; once an edit or a fit changes one, the
// unit is an ordinary unit of its row. Gradients are read from the row by the path's map and need no check.
// Never written: a reader of a path takes them from the row it reads with it.
inline PosPairTable AxisRowAngles;
inline PosPairTable AxisRowFaces;
inline PosTable AxisRowLength;

// Whether the reference orbit crosses the magnet at position i off its axis (a path through it is kept).
inline bool CarriesAxisPath(int i) {
    return AxisOffset[2 * i - 1] != 0 || AxisOffset[2 * i] != 0 || AxisSlope[2 * i - 1] != 0 ||
           AxisSlope[2 * i] != 0;
}

// Position i's path is made for the row values it holds now (those are the values it was made for).
inline void TieAxisPathToRow(int i) {
    const bool path = CarriesAxisPath(i);
    AxisRowAngles[2 * i - 1] = path ? BendAngleX[i] : 0.0;
    AxisRowAngles[2 * i] = path ? BendAngleZ[i] : 0.0;
    AxisRowFaces[2 * i - 1] = path ? EdgeAngle1[i] : 0.0;
    AxisRowFaces[2 * i] = path ? EdgeAngle2[i] : 0.0;
    AxisRowLength[i] = path ? UnitLength[i] : 0.0;
}

// Whether position i's row still holds the angles, faces and length its path was made for.
inline bool AxisPathMatchesRow(int i) {
    return AxisRowAngles[2 * i - 1] == BendAngleX[i] && AxisRowAngles[2 * i] == BendAngleZ[i] &&
           AxisRowFaces[2 * i - 1] == EdgeAngle1[i] && AxisRowFaces[2 * i] == EdgeAngle2[i] &&
           AxisRowLength[i] == UnitLength[i];
}

// Whether position i holds a path that stands for its unit: one made for the row the unit holds now. An edit of
// the row's angles, faces or length leaves the path in the tables (an undo brings it back into force) but out of
// every matrix and file.
inline bool AxisPathInForce(int i) { return CarriesAxisPath(i) && AxisPathMatchesRow(i); }

// Whether the path of position i is one from which its bend matrix is made: a bend crossed off its axis, of a
// length, own length and momentum above zero, whose path is in force. The lattice file keeps these and no other.
inline bool AxisPathUsable(int i) {
    return (UnitType[i] == "SBEND" || UnitType[i] == "RBEND") && AxisPathInForce(i) && UnitLength[i] > 0 &&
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
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces, &AxisRowAngles, &AxisRowFaces}) {
        (*t)[2 * dst - 1] = (*t)[2 * src - 1];
        (*t)[2 * dst] = (*t)[2 * src];
    }
    AxisMomentum[dst] = AxisMomentum[src];
    AxisRowLength[dst] = AxisRowLength[src];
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

// Position i without a path: an ordinary unit of the values it holds.
inline void ClearAxisPath(int i) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces, &AxisRowAngles, &AxisRowFaces})
        (*t)[2 * i - 1] = (*t)[2 * i] = 0;
    AxisMomentum[i] = 0;
    AxisRowLength[i] = 0;
}

}  // namespace latticor
