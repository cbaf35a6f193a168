// The matching-variable marks of table 14: each cell of a unit's nine parameter kinds says whether the
// parameter does not apply ("   --   "), may be chosen ("  Free  "), is variable n (" VAR. n ") or is linked to
// variable n ("Link V n"). The marks are the record of the variables; namesakes carry the same marks.
#pragma once

namespace latticor {

constexpr const char* NotApplicableMark = "   --   ";
constexpr const char* FreeMark = "  Free  ";

// Makes the cell (position, kind 1..9) the next matching variable (select) or releases the variable or link it
// holds; a released variable frees its link and the later variables move down by one, links and link ratios
// following them.
void ToggleMatchVariable(int position, int kind, bool select);
// The cell marked as variable n, or as the link of variable n; (0, 0) when there is none.
void FindMatchVariable(int n, int& position, int& kind);
void FindVariableLink(int n, int& position, int& kind);

// Why a right-button press on cell (position, kind) of table 14 cannot link it to the newest variable.
enum class TMatchLinkCheck { Ignored, NoVariable, NotFree, Incompatible, ExistingLink, Allowed };
TMatchLinkCheck CheckMatchLink(int position, int kind);
// Makes the cell the link of the newest variable n with the ratio: mark "Link V n", number -n, shared marks.
void LinkMatchCell(int position, int kind, double ratio);

// What a double click on table 14 asks of its caller.
enum class TMatchClick { Refresh, CellInput, Refused };
// The double click on table 14 at position and logical column: chooses or releases the variable of columns
// 4..12; refuses with a message once 24 variables are chosen; columns 13..24 want the cell input.
TMatchClick MatchParamDoubleClick(int position, int column);

}  // namespace latticor
