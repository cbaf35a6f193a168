// A small lattice for the data-sheet painting tests, and the reading of painted cell texts from a canvas's
// text log, and the stores that the sheet's tables read.
#pragma once

#include <string>
#include <vector>

#include "core/Globals.h"
#include "platform/Canvas.h"
#include "support/TestSupport.h"
#include "platform/Testing.h"

namespace latticor::testing {

// The position tables and the pair tables of results and lattice values that the sheet's tables read.
std::vector<PosTable*> SheetStores();
std::vector<PosPairTable*> SheetPairStores();

// Four units (drift, normalised focusing quadrupole, bend, field-defined quadrupole) and the exit, shown as
// table 1 at a screen width of 1024 with 24 rows; the canvas log is on while the fixture lives.
class SheetPaintTest : public LatticorTest {
protected:
    void SetUp() override;
    void ShowTable(int id);
    // Confirms a 1 GeV/u proton beam: energies and momenta along the lattice.
    void ConfirmProtonBeam();

    // The text last drawn into this rectangle, or into its left part (a heading leaves the column number's box
    // at the cell's end free); "<none>" when nothing was.
    static std::string TextIn(const TCanvas& canvas, const TRect& r);
    // The text drawn in data cell (screen column c, screen row r).
    static std::string CellAt(const TCanvas& canvas, int c, int r);
    static const TTextLogEntry* EntryIn(const TCanvas& canvas, const TRect& r);

    // One cell of the current table: its table row and display place, the text painted there ("<none>" for
    // nothing) and the text copied from it.
    struct TCellCase {
        int Row;
        int Place;
        std::string Painted;
        std::string Copied;
    };
    // Scrolls each case's cell into view (a place beyond 10 in screen column 4, or as far right as the sheet
    // scrolls; a row beyond the first screen on the first screen row), paints the sheet and checks both texts.
    static void ExpectCells(const std::vector<TCellCase>& cases);
    // The two head lines of screen columns 4..10 as painted with the sheet scrolled to firstDataColumn.
    static std::vector<std::string> HeadLine(int line, int firstDataColumn = 1);
    static std::string Title();
    static std::string Text(int row, int place);

    Session session_;
};

}  // namespace latticor::testing
