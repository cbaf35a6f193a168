// Row painters of the data-sheet tables 5 to 34, in the frame of RowPainters.h (same arguments). Each paints
// the cells of its table's cell function (ResultCells.h); painting changes no data.
#pragma once

namespace latticor {

class TCanvas;

void PaintTrackingRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintKickRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintClosedOrbitRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintBetaModulationRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn,
                             int target);
void PaintEnvelopeRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintOrbitRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintMatchParamRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
// Table 15: the 30 condition rows; each drawn cell is filled first, the wanted-value and weight rows of plain
// cells tinted light yellow; the cursor underline is drawn again after each row on the screen.
void PaintBoundaryRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintMisalignmentRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
// Table 17: the closing row shows the loss totals, summed where they are painted.
void PaintLossRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintChromaticRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintResonanceRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
// Table 20: every third row 1, 4, .. 1999 carries a pass of the separatrix search; no type filter on paper.
void PaintSeparatrixRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintMagnetRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintDrivingTermRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintRadiationRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintSigmaRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintLongTwissRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintBunchedTwissRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintNormDispersionRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn,
                             int target);
void PaintMomentumKickRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintTengEdwardsRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);

// Paints the rows of the current table with its row painter; false for a table that has none.
bool PaintResultTableRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
// Writes the text of a cell of the current table with its cell-text function; false for a table without one.
bool ResultCellText(int row, int place);

}  // namespace latticor
