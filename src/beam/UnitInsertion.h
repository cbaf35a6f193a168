// Inserting thin multipole units into the lattice table: moving rows up to make room, making the cleared
// MPOLE row, and the names that mark inserted units (a number right-aligned with a fill character, then a tag).
#pragma once

#include <string>
#include <string_view>

namespace latticor {

// Rows first..UnitCount move up by k (CopyUnitRow from the top down) with their orbit paths (core/OrbitAxis.h),
// and with the KickMemory pairs when withKicks; UnitCount grows by k. The k rows from first are left as they
// were.
void MoveUnitRowsUp(int first, int k, bool withKicks);
// Row i cleared to a new unit without an orbit path and made a normalised MPOLE of the order with the name and
// strength knL; its KickMemory pair is cleared when withKicks.
void MakeThinMultipole(int i, int order, const std::string& name, double knL, bool withKicks);
// number right-aligned in width characters, leading blanks replaced by fill, followed by tag:
// InsertedUnitName(17, 5, '%', "HB") = "%%%17HB".
std::string InsertedUnitName(int number, int width, char fill, std::string_view tag);
// The tag (characters 6 and 7) of unit i when its name has the form of an inserted orbit unit (five digits or
// "%", the tag, nothing but blanks after it); empty otherwise.
std::string_view OrbitUnitTag(int i);

}  // namespace latticor
