// Thin units for an off-axis or distorted central orbit: zero-strength MPOLE units placed where the new
// orbit will need the dipole and lower-order components of thin lenses, thin multipoles, gradient-magnet
// fringes and dipole kicks. OrbitGeometry gives them their strengths once the orbit is closed.
#pragma once

namespace latticor {

// Status of InsertOrbitUnits.
enum : int {
    OrbitUnitsInserted = 7777,
    OrbitUnitsNoRoom = 1,           // 5000 units reached before a kick pair, a thin quadrupole or a fringe unit
    OrbitUnitsNoRoomMultipole = 2,  // 4998 units reached at a thin multipole (4997 at a decapole)
};

// Inserts, in three passes: with withKicks, "HK" (order 1, the horizontal kick) and "VK" (order -1, the vertical
// kick) before every unit with a dipole kick, and after the last unit for a kick at the lattice exit N + 1 (named
// by the new exit); "VB" (order -1) and "HB" (order 1) after every THINQ, SKEWQ of no length and MPOLE of order
// 2 to 5 or -2 to -5, followed for an MPOLE of order n or -n by "QU", "SX", "OC" (orders 2, 3, 4, rolled by
// OrbitGeometry to the phase of each component) up to order n - 1; with the quadrupole fringe correction, "EN"
// before and "EX" after every QUADR, SBEND or RBEND magnet with a gradient (consecutive units of one type are one
// magnet). Names: the position of the unit they belong to, right-aligned in five characters with "%" for blanks,
// then the tag.
// KickMemory moves with the rows, the exit's to the new exit; inserted units have zero kicks. Units inserted
// before a lack of room stay.
void InsertOrbitUnits(int& status, bool withKicks);

}  // namespace latticor
