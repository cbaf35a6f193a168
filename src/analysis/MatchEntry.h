// The line window's road into numerical matching: the table of selectable matching variables with their
// default limits, built before matching is entered the first time for a lattice.
#pragma once

namespace latticor {

class TLine_Window;

// Marks every parameter cell of table 14 "   --   " or "  Free  " by the unit's type and sets the default limits.
void ResetMatchSelection();
// The line window's "m&Atching": prepares the matching state and switches to the matching window.
void NMatch_Click(TLine_Window& window);

}  // namespace latticor
