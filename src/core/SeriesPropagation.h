// Series propagation: units of the same name form a series that must hold the same data, so a change of one
// field of one unit is carried to every other member, and a renamed unit takes over its new series' data.
#pragma once

#include "core/Globals.h"

namespace latticor {

// The strength table of a logical column of the lattice table (bend angles, gradients, multipoles, solenoid,
// electric elements, RF frequency), or nullptr for any other column.
PosTable* StrengthField(int column);

// Carries the value of one column of one unit to the other members of its series among units 1..count.
// sheetRelative: row and column are a screen row and column of the data sheet; otherwise row is the lattice
// position and column the display place. copyPerUnit permits the per-unit columns (phase, mode, group code,
// roll, chamber shape, walls).
void SetUnitParameter(int row, int column, int count, bool sheetRelative, bool copyPerUnit);
// Copies the nine matching marks of position i to every other position of the same name.
void ShareMatchMarks(int i);

}  // namespace latticor
