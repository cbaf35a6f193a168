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
// then per unit, in the lattice's order, its position and the nine values of AxisPathSlots. Nothing is written
// for a lattice without a path, and a file that ends after its notebook has none.
void WriteAxisPathRecords(LineWriter& w, int n);
// Reads them into the tables, every other unit of 1..n left without a path: 0, the status of a number missing
// or malformed, or StatusBadAxisPath (the line noted in r) for anything else after the notebook, a count above
// the lattice, a position out of the lattice's order or of a unit that is no bend, or a path whose magnet length,
// unit length or momentum is not above zero, from which no matrix can be made. A file of a newer format may
// hold what this reader does not know after its notebook: without the marker it is passed over.
int ReadAxisPathRecords(LineReader& r, int n, bool newerFormat);
// Brings one unit read from a file of the given layout into the current model: old keys renamed, fields the
// format lacks fixed, the group of four moved to the tables of the type, old multipole orders raised.
void ConvertUnit(int i, int layout);

}  // namespace latticor
