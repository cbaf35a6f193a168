// The table of selectable matching variables of a transfer line: which parameter of each unit numerical
// matching may vary ("  Free  ") and the default limits of each class.
#pragma once

namespace latticor {

// Clears every mark ("   --   ", no variable) and limit, sets MatchVarCount to 0, then marks by unit type:
// lengths, bend angles (horizontal or vertical by the unit's bend plane), edge angles, gradients, skew gradients
// and solenoid fields (the last two only in a coupled analysis), and the move of a unit between two
// differently named drifts, with the default limits of their classes.
void ResetMatchSelection();

}  // namespace latticor
