// The line window's road into numerical matching: the table of selectable variables built the first time for a
// lattice, then the switch to the matching window.
#pragma once

#include "analysis/MatchSelection.h"

namespace latticor {

class TLine_Window;

// The line window's "m&Atching": prepares the matching state and switches to the matching window.
void NMatch_Click(TLine_Window& window);

}  // namespace latticor
