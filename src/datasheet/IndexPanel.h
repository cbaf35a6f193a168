// The index panel of the data sheet (row number, unit name or alias, unit type, with family colours, selection
// highlight and cursor underline) and the names of a table's closing rows.
#pragma once

namespace latticor {

class TCanvas;
class TBrush;

// Paints the whole index panel.
void PaintIndexColumns(TCanvas& canvas);
// Texts of the index cells of table rows rowFrom..rowTo and columns colFrom..colTo (1..3).
void PaintIndexCells(TCanvas& canvas, bool highlighted, int rowFrom, int rowTo, int colFrom, int colTo);
// The dotted row grid (drawn, or erased in white when GridLines is off) and the column boundaries.
void PaintIndexGrid(TCanvas& canvas);
void PaintIndexDividers(TCanvas& canvas);
// Draws (red) or erases the cursor-row underline in the index panel (panel 1) or the data panel (panel 2).
void PaintRowUnderline(TCanvas& canvas, int panel, bool red);
// The background of the name and type cells of the element family at position p, or nullptr for none.
const TBrush* IndexFamilyBrush(int p);
// Writes the names of the closing rows (lattice exit, whole-lattice matrix) of the current table.
void LabelClosingRows();

}  // namespace latticor
