// The status box and the selection box of the data sheet's header strip.
#pragma once

#include <string>

namespace latticor {

class TCanvas;

// The twelve status fields: lattice state, beam, energy and the optics switches.
void PaintStatus(TCanvas& canvas);
// The two lines that describe the selection, or the text of the cursor cell.
void PaintSelectionBox(TCanvas& canvas);

// The texts of the two selection-box lines for the current state (the cursor-cell text is left in
// CellTextBuffer as well).
void SelectionBoxTexts(std::string& line1, std::string& line2);
// The text of status field (row 1..3, column 1..4), and whether the field is shown.
bool StatusFieldText(int row, int column, std::string& text);

}  // namespace latticor
