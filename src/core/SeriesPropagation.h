// Series propagation: units of the same name form a series that must hold the same data, so a change of one
// field of one unit is carried to every other member, and a renamed unit takes over its new series' data.
#pragma once

#include <string>
#include <vector>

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

// Units read from a file whose names meet by accident. A unit read joins the series of its name only where it
// holds that series' kind and data: the type and every value that a series edit carries to the members
// (SetUnitParameter without the per-unit columns). One that does not is given a name of its own, the name read
// cut to leave room for "." and a number, unique in the lattice; the units of that name that hold equal data
// share the new name, a series of their own, and take a copy of the auxiliary data sets of the name read.
struct TSeriesRename {
    std::string From, To;        // the name read and the name given
    std::vector<int> Positions;  // the units renamed, in lattice order
    int Reference = 0;           // the first unit that keeps the name read
    bool AuxSetsLost = false;    // an auxiliary table was full: a set of the name read was not copied
};
// Positions first..last of a lattice of count units hold the units read. amongThem: they came from one file, and
// are checked against each other (the first unit of a name keeps it) as well as against the lattice's other
// units; otherwise they are checked only against those, and keep among themselves the series their file gave
// them. Units with a blank name are never a series and keep it.
std::vector<TSeriesRename> SeparateUnequalSeries(int first, int last, int count, bool amongThem);
// The lines of a problems list that name the renames: the first ten in full, the others counted.
std::vector<std::string> SeriesRenameLines(const std::vector<TSeriesRename>& renames);

}  // namespace latticor
