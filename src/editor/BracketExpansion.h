// Bracket expansion: the bracket whose closing line comes first is written out (repeated, inverted, reflected
// or erased) into the plain unit sequence, with the mirror treatment of the units of a reversed part.
#pragma once

namespace latticor {

// Expands the bracket of the last check's list whose closing line is nearest the top: the lines between
// BracketOpenRow[k] (the last opening line before it) and the closing line. helical is set when a helical
// element was reversed. False, with nothing changed, when the result would hold 5001 units or more.
bool ExpandFirstBracket(bool& helical);

// The reversed direction of the unit at row i: a bend's faces exchanged (edge angles and fringe integrals) or a
// solenoid's end plates, with the name's "!!" mark toggled; helical is set for a helical element, whose sense is
// not changed.
void MirrorUnit(int i, bool& helical);

}  // namespace latticor
