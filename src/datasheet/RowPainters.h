// The row-painter frame shared by every data-sheet table, and the row painters of tables 1 to 4.
// A row painter draws the cell texts of table rows firstRow..lastRow that fall in the screen (or page) columns
// firstColumn..lastColumn (4..10). target 1 is the data sheet; target 3 + k a printed page whose data columns
// show the display places k + 4 .. k + 10. Font, colours and background mode are the caller's.
#pragma once

#include <functional>
#include <optional>

#include "datasheet/TableCellTexts.h"

namespace latticor {

class TCanvas;

// The painted cell of logical column n of a table row; nothing when the cell stays empty.
using TScreenCellFunction = std::optional<TPaintedCell> (*)(int row, int n);

// Calls paint for the rows firstRow..lastRow (none beyond rowLimit) that the target shows: on the screen the
// rows in the visible lines, on a printed page each row (with typeFilter, those the type filter keeps) with its
// print line laid out. line is the screen or print line, columnBase what a display place less gives its column.
void ForEachShownRow(int firstRow, int lastRow, int rowLimit, int target, bool typeFilter,
                     const std::function<void(int row, int line, int columnBase)>& paint);
// Runs the frame over logical columns 4..lastLogical: rows beyond TableRows are not painted, on a printed page
// with the type filter on (and typeFilter set) the left-out units take no line, and each cell is drawn as one
// line of at most 17 characters, right-aligned (or centred) and vertically centred in its rectangle.
void PaintRowsInFrame(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target,
                      int lastLogical, TScreenCellFunction cell, bool typeFilter = true);
// Draws one cell's text in its rectangle, right-aligned (or centred) and vertically centred: a number in the form
// that the rectangle shows whole in the canvas's font (fewer decimals or an exponent), a text cut to 17
// characters.
void DrawCell(TCanvas& canvas, const TPaintedCell& cell, TRect rect);

void PaintStoredLatticeRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintLatticeRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintMatrixRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintTwissRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);
void PaintGeometryRows(TCanvas& canvas, int firstRow, int lastRow, int firstColumn, int lastColumn, int target);

}  // namespace latticor
