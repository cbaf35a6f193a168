// The paint entry of the data panel: special screens, grid and column lines, the selection highlight, the rows
// of the current table and its summary box. PaintTableRows maps a table id to its row painter, on the screen
// and on the printed page alike.
#pragma once

#include "datasheet/SummaryBoxes.h"

namespace latticor {

class TCanvas;

// Paints the whole data panel of the current table (the canvas of PaintData2).
void PaintDataSheet(TCanvas& canvas);
// Paints rows firstRow..lastRow in columns firstColumn..lastColumn (4..10) of the current table, plain or as
// selected; target 1 the screen, target offset + 3 a printed page.
void PaintTableRows(TCanvas& canvas, bool selected, int firstRow, int lastRow, int firstColumn, int lastColumn,
                    int target);
// The summary box of the current table under its last row.
void PaintSummaryBox(TCanvas& canvas, bool selected);
// The lines of the current table's summary box.
void PaintSummaryLines(TCanvas& canvas, const TSummaryLines& lines);
// The dotted row lines of the data panel (erased in white while GridLines is off).
void PaintDataGrid(TCanvas& canvas);
// The solid column lines of the data panel.
void PaintColumnLines(TCanvas& canvas);

}  // namespace latticor
