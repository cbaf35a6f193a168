// The unit records of the lattice file shared by the reader and the import: the layout of a version code,
// the reading of one unit record and its conversion into the current data model.
#pragma once

#include <functional>
#include <string_view>

#include "core/TextFileIO.h"

namespace latticor {

// Whether a type key is an RF cavity or an RFQ cell.
bool IsRFKey(std::string_view t);
// x rounded to the nearest integer, saturated at the int range.
int RoundToInt(double x);
// The layout family of a version code: trunc(code / 10), 20 for every code below 300; 0 when no layout fits.
int LayoutOf(int code);
// Reads the unit record of the layout into row i; fields the layout lacks keep their values.
void ReadUnitRecord(LineReader& r, int i, int layout);
// Reads count unit records of the layout from r, calling readRecord(k) for record k (from 1), up to the first
// failure: 0, or the status of the read; StatusFewerUnits when what follows the units (the option lines of a
// format 4.x file, the beam block of an older one, or the file's end) stands where a record is to begin.
int ReadUnitRecords(LineReader& r, int count, int layout, const std::function<void(int)>& readRecord);
// The orbit paths of the units 1..n that a lattice rebuilt about an off-axis or distorted orbit keeps
// (core/OrbitAxis.h), after the notebook of a format 4.0 file: the marker line, the number of units with a path,
// then per unit, in the lattice's order, its position and the nine values of AxisPathSlots; then, where paths leave
// their magnets' mid-planes or are rolled against their units, the marker of the values across, their number and
// per unit its position and the five values of AxisAcrossSlots. Nothing is written for a lattice without a path,
// and a file that ends after its notebook has none.
void WriteAxisPathRecords(LineWriter& w, int n);
// Reads them into the tables, every other unit of 1..n left without a path: 0, the status of a number missing
// or malformed, or StatusBadAxisPath (the line noted in r) for anything else after the notebook, a count above
// the lattice, a position out of the lattice's order or of a unit that is no bend, or a path whose magnet length,
// unit length or momentum is not above zero, from which no matrix can be made, or values across of a unit
// without a path, out of order or all zero. With moreMayFollow (a file of format 4.1 or newer) the paths may be
// followed by further blocks, and a file without paths may begin with one: r is then left where that begins, for
// their readers.
int ReadAxisPathRecords(LineReader& r, int n, bool moreMayFollow);
// The marker line that opens the fringe integrals of the exit faces where a lattice file keeps them.
inline constexpr std::string_view ExitFringeMarker = "EXIT FRINGE";
// The number of units 1..n whose exit face has a fringe integral of its own (FacesDiffer).
int ExitFringeCount(int n);
// The fringe integrals of the exit faces of the units 1..n that differ from their entry faces' (which the unit
// records hold), after the orbit paths of a format 4.1 file: the marker line, the number of such units, then
// per unit, in the lattice's order, its position and the exit face's value. Nothing is written for a lattice
// whose faces are all equal, which is written in format 4.0.
void WriteExitFringeRecords(LineWriter& w, int n);
// Reads them into the units, whose records have been read: 0, the status of a number missing or malformed, or
// StatusBadFaceFringe (the line noted in r) for anything else where the block stands, a count above the
// lattice or a position out of the lattice's order. Units not named keep the single value of their records. A
// file of a newer format may hold what this reader does not know there: without the marker it is passed over.
int ReadExitFringeRecords(LineReader& r, int n, bool newerFormat);
// Brings one unit read from a file of the given layout into the current model: old keys renamed, fields the
// format lacks fixed, the group of four moved to the tables of the type, old multipole orders raised.
void ConvertUnit(int i, int layout);

}  // namespace latticor
