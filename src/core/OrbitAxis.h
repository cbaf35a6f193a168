// The path of the reference orbit through magnets that it crosses off their own axes, kept per position with
// the unit (as its kicks and misalignments are) for a lattice rebuilt about an off-axis or distorted orbit.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"

namespace latticor {

// The orbit's offset [m] and slope [rad] from the magnet's axis in the bend plane of the magnet's own frame (its
// own x for a magnet that does not bend), [2i-1] at the entry of position i, [2i] at its exit (the slopes those
// just inside the pole faces, the faces' lenses of the bend plane taken); zero for every other unit. A solenoid
// (SOLEN) keeps the orbit in the frame of its unit before the unit's roll, the slopes outside its field, its own
// angle, faces and AxisRoll zero.
inline PosPairTable AxisOffset;
inline PosPairTable AxisSlope;

// For an orbit that leaves the magnet's mid-plane or a magnet rolled against the bend of its rebuilt unit: the
// orbit's offset [m] and slope [rad] across the bend plane of the magnet's own frame, as AxisOffset and AxisSlope
// (the slopes just inside the faces, the faces' lenses of the other plane taken), and the roll [rad] of the
// magnet's own frame against the rebuilt unit's frame (x_own = cos r x + sin r z); zero for a magnet crossed in
// its mid-plane, unrolled against its unit.
inline PosPairTable AxisCross;
inline PosPairTable AxisCrossSlope;
inline PosTable AxisRoll;

// For a magnet with a path, its own bend angle [rad] ([2i-1]; 0 for a magnet that does not bend) and length [m]
// ([2i]), its own pole-face angles [rad], and the orbit's momentum over the magnet's nominal momentum
// (1 + dp/p + its momentum offset), from which its matrix about the orbit is taken; zero for every other unit.
inline PosPairTable AxisMagnet;
inline PosPairTable AxisFaces;
inline PosTable AxisMomentum;

// For a magnet with a path, the values of its own row the path was made for: its bend angles or fields ([2i-1] x,
// [2i] z, in the form AxisRowNormalised says), its pole faces and its length. An edit or a fit of these changes
// the magnet by as much: the path's own angle, length and faces follow the row's change since (AxisMagnetNow), so
// that the optics move with the edit and a file or store keeps the path made for the row it keeps with it.
// Gradients are read from the row by the path's map. Never written: a reader of a path takes them from the row it
// reads with it.
inline PosPairTable AxisRowAngles;
inline PosPairTable AxisRowFaces;
inline PosTable AxisRowLength;
inline PosTable AxisRowNormalised;  // 1 for a normalised row, 0 for one of fields

// Whether the path of position i leaves the magnet's mid-plane or is rolled against its unit.
inline bool AxisPathAcross(int i) {
    return AxisCross[2 * i - 1] != 0 || AxisCross[2 * i] != 0 || AxisCrossSlope[2 * i - 1] != 0 ||
           AxisCrossSlope[2 * i] != 0 || AxisRoll[i] != 0;
}

// Whether the reference orbit crosses the magnet at position i off its axis (a path through it is kept).
inline bool CarriesAxisPath(int i) {
    return AxisOffset[2 * i - 1] != 0 || AxisOffset[2 * i] != 0 || AxisSlope[2 * i - 1] != 0 ||
           AxisSlope[2 * i] != 0 || AxisPathAcross(i);
}

// Whether position i holds a solenoid, whose row has neither bend angles nor pole faces (a file's record keeps its
// field and end codes in their places until the reader converts it).
inline bool AxisRowSolenoid(int i) { return UnitType[i] == "SOLEN"; }

// Position i's path is made for the row values it holds now (those are the values it was made for).
inline void TieAxisPathToRow(int i) {
    const bool path = CarriesAxisPath(i), bends = path && !AxisRowSolenoid(i);
    AxisRowAngles[2 * i - 1] = bends ? BendAngleX[i] : 0.0;
    AxisRowAngles[2 * i] = bends ? BendAngleZ[i] : 0.0;
    AxisRowFaces[2 * i - 1] = bends ? EdgeAngle1[i] : 0.0;
    AxisRowFaces[2 * i] = bends ? EdgeAngle2[i] : 0.0;
    AxisRowLength[i] = path ? UnitLength[i] : 0.0;
    AxisRowNormalised[i] = path && NormalisedDef[i] ? 1.0 : 0.0;
}

// Whether the path of position i bends horizontally (the row it was made for bends horizontally).
inline bool AxisPathHorizontal(int i) { return AxisRowAngles[2 * i - 1] != 0; }

// Whether position i holds a path that stands for its unit: one whose row has not been turned to bend in the other
// plane only (a solenoid's always does). Such an edit leaves the path in the tables (an undo brings it back into
// force) but out of every matrix and file.
inline bool AxisPathInForce(int i) {
    if (!CarriesAxisPath(i)) return false;
    if (AxisRowSolenoid(i)) return true;
    return AxisPathHorizontal(i) ? BendAngleX[i] != 0 || BendAngleZ[i] == 0 : BendAngleZ[i] != 0 || BendAngleX[i] == 0;
}

// The magnet of position i's path as its row stands now: the own bend angle [rad] (0 for a magnet that does not
// bend), length [m] and pole faces [rad] the path was made with, each moved by the change of the row's value since
// (the angle by that of the row's angle in the path's plane, a field converted at the unit's rigidity over its
// length; a solenoid's row moves the length alone).
struct TAxisMagnet {
    double Angle = 0, Length = 0, Face1 = 0, Face2 = 0;
};
TAxisMagnet AxisMagnetNow(int i);

// The ranges of a path's values that the program's own orbits give, beyond which its map is not a magnet's: offsets
// within 1 m of the magnet's axis and, in a bend, within half its radius; slopes within 1 rad; the magnet's own
// angle 0 or of a size between 1e-12 rad and 2 pi (an edit that leaves less makes it straight, AxisMagnetNow); its
// own length one of a unit; pole faces within pi/2; the orbit's momentum within a factor of 1.25 of the magnet's;
// across the bend plane, offsets and slopes as in it and the magnet's roll within pi.
// The orbits give momenta within some 5% of the magnets' (dp/p within 0.041 and the offsets of the energy profile).
// An orbit further off turns against the magnet's axis by its angle times |1 - 1/ratio|, a bend of 0.4 rad at a
// ratio of 0.2 by pi/2, and its map about the orbit has no finite value; within a factor of 1.25, an orbit within a
// centimetre of the axis has one for every angle up to 2 pi with faces up to 0.45 rad.
constexpr double MaxAxisOffset = 1, MaxAxisSlope = 1, MinAxisAngle = 1e-12, MaxAxisMomentumFactor = 1.25;

inline std::array<double*, 9> AxisPathSlots(int i);
inline std::array<double*, 5> AxisAcrossSlots(int i);

// The first of the nine values v of a path (in the order of AxisPathSlots) outside its range, 0..8, or -1 when all
// lie inside.
inline int AxisPathValueOutOfRange(const std::array<double, 9>& v) {
    const double angle = std::fabs(v[4]), length = v[5];
    if (!(length >= ShortestUnitLength && length <= LongestUnitLength)) return 5;
    if (!(angle == 0 || (angle >= MinAxisAngle && angle <= 2 * std::numbers::pi))) return 4;
    // Half the radius of the bend: |w| h <= 1/2, h = angle / length.
    for (int k = 0; k < 2; ++k)
        if (!(std::fabs(v[k]) <= MaxAxisOffset && std::fabs(v[k]) * angle <= 0.5 * length)) return k;
    for (int k = 2; k < 4; ++k)
        if (!(std::fabs(v[k]) <= MaxAxisSlope)) return k;
    for (int k = 6; k < 8; ++k)
        if (!(std::fabs(v[k]) < std::numbers::pi / 2)) return k;
    if (!(v[8] >= 1 / MaxAxisMomentumFactor && v[8] <= MaxAxisMomentumFactor)) return 8;
    return -1;
}

// The same for the values position i holds in AxisPathSlots(i).
inline int AxisPathValueOutOfRange(int i) {
    std::array<double, 9> v;
    const std::array<double*, 9> slots = AxisPathSlots(i);
    for (std::size_t k = 0; k < 9; ++k) v[k] = *slots[k];
    return AxisPathValueOutOfRange(v);
}

// The first of the five values of AxisAcrossSlots(i) outside its range, 0..4, or -1 when all lie inside.
inline int AxisAcrossValueOutOfRange(int i) {
    const std::array<double*, 5> v = AxisAcrossSlots(i);
    for (int k = 0; k < 2; ++k)
        if (!(std::fabs(*v[k]) <= MaxAxisOffset)) return k;
    for (int k = 2; k < 4; ++k)
        if (!(std::fabs(*v[k]) <= MaxAxisSlope)) return k;
    if (!(std::fabs(*v[4]) <= std::numbers::pi)) return 4;
    return -1;
}

// Whether the path of position i is one from which its matrix is made: a bend or a solenoid crossed off its axis,
// of a length above zero, whose path is in force and whose values as its row stands now (AxisPathValuesNow) lie in
// their ranges (a solenoid's of a magnet without angle, faces or roll). The lattice file keeps these and no other.
// A position without a path holds an orbit momentum of 0, outside its range: one read of the tables tells it, for
// every unit of a lattice that keeps no path.
bool AxisPathUsableHeld(int i);
inline bool AxisPathUsable(int i) { return AxisMomentum[i] != 0 && AxisPathUsableHeld(i); }

// The number of positions 1..count whose path the lattice file keeps.
inline int AxisPathCount(int count) {
    int n = 0;
    for (int i = 1; i <= count; ++i) n += AxisPathUsable(i) ? 1 : 0;
    return n;
}

// Position dst takes the path of position src (which keeps it).
inline void CopyAxisPath(int dst, int src) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisCross, &AxisCrossSlope, &AxisMagnet, &AxisFaces,
                            &AxisRowAngles, &AxisRowFaces}) {
        (*t)[2 * dst - 1] = (*t)[2 * src - 1];
        (*t)[2 * dst] = (*t)[2 * src];
    }
    AxisRoll[dst] = AxisRoll[src];
    AxisMomentum[dst] = AxisMomentum[src];
    AxisRowLength[dst] = AxisRowLength[src];
    AxisRowNormalised[dst] = AxisRowNormalised[src];
}

// Positions a and b exchange their paths.
inline void SwapAxisPaths(int a, int b) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisCross, &AxisCrossSlope, &AxisMagnet, &AxisFaces,
                            &AxisRowAngles, &AxisRowFaces}) {
        std::swap((*t)[2 * a - 1], (*t)[2 * b - 1]);
        std::swap((*t)[2 * a], (*t)[2 * b]);
    }
    for (PosTable* t : {&AxisRoll, &AxisMomentum, &AxisRowLength, &AxisRowNormalised}) std::swap((*t)[a], (*t)[b]);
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

// The nine values of AxisPathSlots of position i with the magnet as its row stands now (AxisMagnetNow): what a
// file or store keeps with the row.
std::array<double, 9> AxisPathValuesNow(int i);

// The line that opens the values across the bend plane of the paths that have them (AxisPathAcross), after the
// paths.
inline constexpr std::string_view AxisPathAcrossMarker = "AXIS PATH ACROSS";

// The five values across the bend plane of the path of position i, in the order the stores and the lattice file
// keep them: the orbit's offsets and slopes at its ends and the magnet's roll against its unit.
inline std::array<double*, 5> AxisAcrossSlots(int i) {
    return {&AxisCross[2 * i - 1], &AxisCross[2 * i], &AxisCrossSlope[2 * i - 1], &AxisCrossSlope[2 * i],
            &AxisRoll[i]};
}

// Position i without a path: an ordinary unit of the values it holds.
inline void ClearAxisPath(int i) {
    for (PosPairTable* t : {&AxisOffset, &AxisSlope, &AxisCross, &AxisCrossSlope, &AxisMagnet, &AxisFaces,
                            &AxisRowAngles, &AxisRowFaces})
        (*t)[2 * i - 1] = (*t)[2 * i] = 0;
    AxisRoll[i] = 0;
    AxisMomentum[i] = 0;
    AxisRowLength[i] = 0;
    AxisRowNormalised[i] = 0;
}

}  // namespace latticor
