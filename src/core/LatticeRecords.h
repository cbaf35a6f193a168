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
// Brings one unit read from a file of the given layout into the current model: old keys renamed, fields the
// format lacks fixed, the group of four moved to the tables of the type, old multipole orders raised.
void ConvertUnit(int i, int layout);

}  // namespace latticor
