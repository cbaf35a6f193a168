// The data sheet's grid: the screen rectangles of the cells and of one printed line, the row and column counts
// of each table, the display order of a table's columns, the summary box's place and the clipping of the
// selection to what is visible. Computes and answers; paints nothing.
#pragma once

#include "core/Tables.h"
#include "platform/Graphics.h"

namespace latticor {

constexpr int SheetColumns = 10;
constexpr int MaxVisibleRows = 48;

// Screen cells by screen column 1..10 and screen row 1..48: columns 1..3 in the index panel, 4..10 in the data
// panel, each in its own panel's coordinates.
inline Table<Table<TRect, 1, MaxVisibleRows>, 1, SheetColumns> CellRects;
// The ten cells of one printed line, in printer pixels.
inline Table<TRect, 1, SheetColumns> PrintRowRects;

// Printer page layout of a table print (printer pixels): margins, printable size, a tenth and a hundredth of
// the printable width, and the page's centre.
inline int PrntLeft = 0, PrntRight = 0, PrntTop = 0, PrntBottom = 0, PrntWidth = 0, PrntHeight = 0, PrntLen10 = 0,
           PrntLen1 = 0, PrntX50 = 0;

// Fills CellRects for the current layout units and VisibleRows; mode is kept for the callers' sake.
void LayoutCells(int mode = 1);
// Display place of screen column 1..10, and the screen column of a display place, with the data columns
// scrolled to FirstDataColumn; the index columns 1..3 are their own places.
int PlaceOfScreenColumn(int column);
int ScreenColumnOfPlace(int place);
// Fills PrintRowRects for printed line n (line 1 at the top margin).
void LayoutPrintRow(int n);
// Number of rows of table id.
int TableRowCount(int id);
// count: logical columns of table id (index columns included); lastPlace: the highest display place among them.
void TableColumnRange(int id, int& count, int& lastPlace);
// Mode 0 sets the column order of the current table; mode -1 moves the column at place from to place to.
void ArrangeColumns(int mode, int from, int to);
// Clears the selection and puts the cursor in row 1 and the given screen column, the sheet scrolled to its top
// and its first data column.
void HomeSheetCursor(int column);
// Sets the column order of the current table and puts the cursor on the first data cell (HomeSheetCursor(4)).
void ResetSheetView();
// True for the tables that have a summary box below their last row.
bool HasSummaryBox();
// True when the current table has a summary box and it lies on screen (two free rows under the table).
bool SummaryBoxInView();
// True when screen cell (row, column), with table row top in screen row 1, lies in the summary box.
bool InSummaryBox(int row, int column, int top);
// Brings a table row that lies above the window back into view; returns the row to use.
int ScrollUpToRow(int row);
// The visible part of the selection (or the cursor cell) in table rows, index columns and screen data columns;
// (0, 0) means nothing.
void SelectedRowRange(int& first, int& last);
void SelectedIndexColumns(int& first, int& last);
void SelectedDataColumns(int& first, int& last);

}  // namespace latticor
