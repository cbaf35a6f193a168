// Eddy-current units: thin multipoles around every bend and quadrupole that has an eddy-current data set, for
// the field errors of a linearly ramped magnet (sextupole and decapole in bends, quadrupole and octupole in
// quadrupoles). The ring window gives them their strengths and removes them by restoring its lattice copy.
#pragma once

namespace latticor {

// Status of EddyCurrentsOn when there is no room; otherwise the status keeps the caller's value.
constexpr int EddyUnitsNoRoom = -1;

// True for a unit i of type SBEND, RBEND or QUADR: the magnets that can have an eddy-current set.
bool IsEddyMagnet(int i);

// Number 1..25 of the first eddy-current set named like unit i, 0 when there is none.
int EddySetNumber(int i);

// The eddy-current sets kept by name: each set's UnitIndex moves to the first SBEND, RBEND or QUADR named like
// the set; a set with no such unit left is deleted (the set that moves up into its place is checked in turn).
// Returns the number of sets left in use.
int AnchorEddySetsByName();

// Around every SBEND and RBEND with a set s: "ecDE" (order 5) and "ecSX" (order 3) before it, "ecSX" and
// "ecDE" after it; around every QUADR: "ecOC" (order 4) and "ecQU" (order 2), mirrored after it. Names: s
// right-aligned in four characters with "~" for blanks, then the tag ("~~~3ecDE"); the units of a vertical bend (BendAngleZ not 0) are rolled by pi/2. KickMemory does not move.
// status := EddyUnitsNoRoom when 5000 units are reached at a bend or quadrupole, or 4998 at one with a set;
// the units inserted before stay.
void EddyCurrentsOn(int& status);

}  // namespace latticor
