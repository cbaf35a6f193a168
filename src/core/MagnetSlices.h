// Which consecutive units are slices of one magnet. A cut leaves the record: SliceOfPrevious[p] is set where
// position p continues the magnet that the position before it belongs to. It is part of the unit's row, so that
// it moves, is stored and is cleared with it (a new unit is a magnet of its own), and it holds only between
// units that could be slices of one magnet by their type and names (SliceLike): a unit renamed, or one that comes
// to stand after another, begins a magnet of its own whatever its mark says.
//
// The slices of an element that its set divides (an RF cavity, RFQ cell, wiggler or helical magnet of several
// slices) are one magnet by the set, as its optics and RF steps take them, with or without the record.
//
// A lattice file names the units that begin a magnet of their own though they follow a unit of their name and
// type (LatticeBlocks.h); every other such unit is read as a slice of the magnet before it, as the files written
// before the record was kept are read: the cut magnets they hold stay whole.
#pragma once

#include <string_view>
#include <vector>

#include "core/Globals.h"

namespace latticor {

inline Table<bool, 1, MaxSlots> SliceOfPrevious;

// Whether names a and b are those of slices of one unit: equal but for the marks of a cut bend's face slices
// ("B<", "B", ..., "B>"), a name of full length having lost its last letter to its mark.
bool SameCutName(std::string_view a, std::string_view b);

// Whether positions q - 1 and q have the type and names of slices of one magnet (false for q < 2).
bool SliceLike(int q);

// Whether the unit at q is of a kind that no misalignment moves (drifts, markers, monitors, correctors,
// scatterers): such units are one whenever they are SliceLike, whatever their marks, and the file names none.
bool PassesWithoutBody(int q);

// Whether positions q - 1 and q are slices of one magnet: by the record, by a kind that no misalignment moves, or
// as slices of one element that its set divides (ContinuesElement, GroupCodes.h), whatever the record says.
bool SlicesOfOneMagnet(int q);

// Whether position q begins a magnet of its own though it follows a unit of its name and type: what a lattice
// file names, since a file that does not name it has it as a slice of the magnet before it.
inline bool BeginsOwnMagnet(int q) { return SliceLike(q) && !SlicesOfOneMagnet(q); }

// Marks positions first..last (from 2 on) as a file without the record has them: a slice of the magnet before
// it wherever its type and name are those of the unit before it.
void MarkSlicesByNames(int first, int last);

// Position p begins a magnet of its own: the one before it ends there.
inline void StartMagnetAt(int p) {
    if (p >= 1 && p <= MaxPositions) SliceOfPrevious[p] = false;
}

// The rows first..last now hold in reverse order the units they held: each stays a slice of the magnet it was a
// slice of, the run now continuing backwards; row first begins a magnet. before[k] is SliceOfPrevious[first + k]
// as it was before the rows were reversed.
void ReverseSliceMarks(int first, int last, const std::vector<bool>& before);

}  // namespace latticor
