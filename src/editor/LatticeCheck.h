// The lattice check of the editor: every typed element type becomes a type key, the values the key does not
// use are cleared, derived values are filled in, each unit is tested against the limits of its key, the
// bracket lines are recorded and the RF cavity phases and frequencies are checked across the lattice.
#pragma once

#include <string>

#include "core/Tables.h"

namespace latticor {

constexpr int MaxBrackets = 30;

// The bracket list of the last check: rows of the opening and closing lines in lattice order and the count
// of each closing line (-2 reflect, -1 invert, 0 erase, 1..99 repeat).
inline int BracketCount = 0;
inline Table<int, 0, MaxBrackets> BracketOpenRow, BracketCloseRow, BracketRepeat;

// A fault found by the check: its code (1..44), the unit's row and the display place of the cell to show.
struct TLatticeFault {
    int Code = 0;
    int Row = 0;
    int Place = 0;
};

// The message of a fault code and the caption of its box for the unit at row.
std::string LatticeFaultText(int code);
std::string LatticeFaultCaption(int code, int row);

// The type key a typed element type (any case) stands for under the check's rules, or "" when it matches no
// rule; "((   " for an opening line and ")" for a closing line (whose count is read separately).
std::string CheckedTypeKey(const std::string& typed, double bendX, double bendZ, double edge1, double edge2,
                           double quadK, double thinKL, double skewK, int& fault);

// Checks units 1..CountUnits() in place. forSubdivision skips the sector-dipole angle limit. On a fault:
// false, fault filled, UnitCount 5001. On success: true, UnitCount the real count, the bracket list filled;
// LatticeChecked and LatticeCompressed are left for the caller (both false on return). The slice checks of
// the scatterer and cavity groups run after the last unit; a repaired group gives false with fault.Code 0.
bool CheckLatticeData(bool forSubdivision, TLatticeFault& fault);

}  // namespace latticor
