// The cell formats, the cell-text dispatcher and the paint entry: special ids, selection highlight and the
// titles that depend on the orbit in force.
#include <string>

#include "core/Globals.h"
#include "datasheet/CellTexts.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"
#include "datasheet/TableCatalogue.h"

namespace latticor::testing {
namespace {

// Each result is 17 characters wide with at most ten decimals, and every digit or sign beyond the
// space before the point costs one decimal. 999999.5 still has ten (6 + 1 + 10), 1e6 has nine (7 +
// 1 + 9). With 16 characters before the point, as in 1e15 or -1e14, only one is left, so the point
// goes too and a blank fills the width.
TEST(CellFormats, FittedDecimalsKeepSeventeenCharacters) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {999999.5, "999999.5000000000"},  {1e6, "1000000.000000000"}, {-99999, "-99999.0000000000"},
        {-1e5, "-100000.000000000"},      {0, "     0.0000000000"},  {1e15, " 1000000000000000"},
        {-1e14, " -100000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FittedCell(c.x), c.text) << c.x;
    // A negative number that rounds to zero is shown without its minus sign.
    EXPECT_EQ(FixedCell(-0.00004, 4), "           0.0000");
    EXPECT_EQ(IntegerCell(-999), "             -999");
}

// With false the arguments are a screen row and column, with true a table row and place. TopRow =
// 2 makes screen row 1 unit 2, and FirstDataColumn = 3 makes screen column 4 place 6, while
// columns 1 to 3 do not scroll. The answer arrives in the global CellTextBuffer, so it has to be
// read before the next call.
TEST_F(SheetPaintTest, CellTextOfScreenCellsFollowsTheView) {
    TopRow = 2;
    FirstDataColumn = 3;
    CellText(1, 1, false);
    EXPECT_EQ(CellTextBuffer, "    2");
    CellText(1, 4, false);  // place 6: vertical bend of unit 2
    EXPECT_EQ(CellTextBuffer, "     0.0000000000");
    CellText(2, 7, false);  // unit 3, place 9
    EXPECT_EQ(CellTextBuffer, "     0.0000000000");
    CellText(2, 4, false);  // unit 3, place 6
    EXPECT_EQ(CellTextBuffer, "     0.0000000000");
    CellText(2, 3, false);
    EXPECT_EQ(CellTextBuffer, "SBEND");
    // A moved column is found through the column order.
    ArrangeColumns(-1, 9, 4);
    CellText(1, 2, false);
    EXPECT_EQ(CellTextBuffer, "QF");
    // Place 4 now shows the quadrupole strength that stood at place 9. Unit 4 is the one with
    // NormalisedDef off, so its text is these words instead of a number.
    CellText(4, 4, true);
    EXPECT_EQ(CellTextBuffer, "Field definition ");
}

TEST_F(SheetPaintTest, AskingForCellTextsChangesNoSheetState) {
    ShowTable(15);
    ExtraRowsCount = 4;
    // Counted again because ShowTable ran before ExtraRowsCount was changed. The count is then
    // kept, to show that asking for a text leaves TableRows alone.
    TableRows = TableRowCount(15);
    const int rows = TableRows;
    CellText(3, 5, true);
    EXPECT_EQ(CellTextBuffer, NoDataText);
    EXPECT_EQ(TableRows, rows);
    ShowTable(24);
    CellText(1, 5, true);
    EXPECT_EQ(CellTextBuffer, NoDataText);
}

TEST_F(SheetPaintTest, SpecialIdsPaintNoTableText) {
    TableId = 0;
    TBitmap none(700, 480);
    // Emptied first, so that an entry found afterwards could only come from PaintDataSheet.
    none.Canvas().ClearTextLog();
    PaintDataSheet(none.Canvas());
    EXPECT_TRUE(none.Canvas().TextLog().empty());
    EXPECT_EQ(none.Canvas().Pixel(5, 5), clWhite);  // untouched

    TableId = -14;
    TBitmap transition(700, 480);
    // The canvas is filled with red beforehand, because on a new bitmap, which is already white,
    // clearing could not be told from doing nothing.
    transition.Canvas().Brush().SetColor(clRed);
    transition.Canvas().FillRect({0, 0, 700, 480});
    PaintDataSheet(transition.Canvas());
    EXPECT_TRUE(transition.Canvas().TextLog().empty());
    EXPECT_EQ(transition.Canvas().Pixel(5, 5), clWhite);  // cleared
    std::string title;
    TableTitle(title);
    EXPECT_EQ(title, "CHANGING TO RING WINDOW");
}

// The block is given with its first row below its last, and rows 2 and 3 must still be
// highlighted. The cells around it, rows 1 to 4 and columns 4 to 7, are read as well, to show that
// the highlight stops at the edges.
TEST_F(SheetPaintTest, SelectedBlockIsDrawnBoldYellowOnNavy) {
    SelRowFirst = 3;
    SelRowLast = 2;  // dragged upwards
    SelColFirst = 5;
    SelColLast = 6;
    SelAnchorColumn = 4;
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TCanvas& c = sheet.Canvas();
    for (int r = 1; r <= 4; ++r)
        for (int col = 4; col <= 7; ++col) {
            const TTextLogEntry* e = EntryIn(c, CellRects[col][r]);
            ASSERT_NE(e, nullptr) << col << "," << r;
            const bool selected = (r == 2 || r == 3) && (col == 5 || col == 6);
            EXPECT_EQ(e->Color, selected ? clYellow : clBlack) << col << "," << r;
            EXPECT_EQ(e->FontStyle.Contains(fsBold), selected) << col << "," << r;
        }
    const TRect cell = CellRects[5][2];
    // One pixel in from the corner lies inside the cell, so it shows the background colour.
    EXPECT_EQ(c.Pixel(cell.Left + 1, cell.Top + 1), clNavy);
    EXPECT_EQ(c.Pixel(CellRects[4][2].Left + 1, CellRects[4][2].Top + 1), clWhite);
}

TEST_F(SheetPaintTest, TitlesFollowTheOrbitInForce) {
    std::string t;
    DistortedOrbitOn = true;
    CurrentOrbit.DpP = -0.0025;
    TableId = 10;
    TableTitle(t);
    EXPECT_EQ(t, "BEAM ENVELOPES (Distorted-orbit matrices)");
    // DistortedOrbitOn is still set here, so the title also shows that the off-axis orbit takes
    // precedence when both are on.
    OffAxisOrbitOn = true;
    OffAxisCount = 2;
    OffAxisCurrent = 2;
    OffAxisOrbits[2].DpP = 0.001;
    TableId = 3;
    TableTitle(t);
    EXPECT_EQ(t, "TRANSVERSE TWISS PARAMETERS, Off-Axis dp/p= 0.00100");
    OffAxisOrbitOn = false;
    DistortedOrbitOn = false;
    TableId = 13;
    TableTitle(t);
    EXPECT_EQ(t, "EQUILIBRIUM ORBIT, dp/p=");
    TableId = 19;
    // Table 19 takes these two as the integers for Qx - Qz and Qx + Qz. Table 25 below uses the
    // same variables as coefficients, SumResonanceP for Qx and DiffResonanceP for Qz, so 3 and -1
    // give 3*Qx- 1*Qz.
    DiffResonanceP = 3;
    SumResonanceP = 5;
    TableTitle(t);
    EXPECT_EQ(t, "LINEAR COUPLING: Qx-Qz=    3, Qx+Qz=    5");
    TableId = 25;
    SumResonanceP = 3;
    DiffResonanceP = -1;
    DrivingTermP = 10;
    DisplayCode = "DT";
    TableTitle(t);
    EXPECT_EQ(t, "DRIVING TERM for  3*Qx- 1*Qz=   10");
    DisplayCode = "AT";
    DrivingTermSummed = true;
    TableTitle(t);
    EXPECT_EQ(t, "DRIVING TERM SUMMED OVER ALL \"p\" FOR  3*Qx- 1*Qz= p");
    // For table 24 TableTitle writes nothing, so the caller's string must come back as it was.
    t = "kept";
    TableId = 24;
    TableTitle(t);
    EXPECT_EQ(t, "kept");
}

}  // namespace
}  // namespace latticor::testing

namespace latticor::testing {
namespace {

// PrintRowRects holds the cells of one printed line at a time, so LayoutPrintRow has to be called
// for a line before its texts are looked up.
TEST_F(SheetPaintTest, PrintedPageRowsAndHeadsWithTheTypeFilter) {
    PrntLeft = 100;
    PrntTop = 100;
    PrntLen10 = 200;
    PrntLen1 = 20;
    TBitmap page(2200, 1200);
    TCanvas& c = page.Canvas();
    // Page A: rows from printed line 9 on; every unit printed.
    PaintTableRows(c, false, 1, 5, 4, 10, 3);
    LayoutPrintRow(9);
    EXPECT_EQ(TextIn(c, PrintRowRects[4]), "           1.0000");
    EXPECT_EQ(EntryIn(c, PrintRowRects[4])->FontHeight, -15);
    LayoutPrintRow(10);
    EXPECT_EQ(TextIn(c, PrintRowRects[9]), "        -1.200000");

    // Only quadrupoles: the drift and the bend take no line, so QF prints on line 9 and QD on line 10.
    PrintAllTypes = false;
    PrintQuads = true;
    TBitmap filtered(2200, 1200);
    PaintTableRows(filtered.Canvas(), false, 1, 4, 4, 10, 3);
    LayoutPrintRow(9);
    EXPECT_EQ(TextIn(filtered.Canvas(), PrintRowRects[4]), "           0.5000");
    EXPECT_EQ(TextIn(filtered.Canvas(), PrintRowRects[9]), "        -1.200000");
    LayoutPrintRow(10);
    EXPECT_EQ(TextIn(filtered.Canvas(), PrintRowRects[9]), "   Field defn    ");
    LayoutPrintRow(11);
    EXPECT_EQ(TextIn(filtered.Canvas(), PrintRowRects[4]), "<none>");

    // Page B (offset 7) heads places 11..17 on printed lines 6 and 7.
    TBitmap heads(2200, 400);
    PaintColumnHeaders(heads.Canvas(), 10, 7);
    LayoutPrintRow(6);
    EXPECT_EQ(TextIn(heads.Canvas(), PrintRowRects[4]), "kL-MthinQ");
    EXPECT_EQ(TextIn(heads.Canvas(), PrintRowRects[10]), "Sol. end-2");
    LayoutPrintRow(7);
    EXPECT_EQ(TextIn(heads.Canvas(), PrintRowRects[4]), "[1/m]");
    // Page B of the rows shows the same places.
    TBitmap rowsB(2200, 1200);
    PaintTableRows(rowsB.Canvas(), false, 1, 5, 4, 10, 10);
    LayoutPrintRow(9);
    EXPECT_EQ(TextIn(rowsB.Canvas(), PrintRowRects[6]), "                0");  // order n of unit 1
}

}  // namespace
}  // namespace latticor::testing
