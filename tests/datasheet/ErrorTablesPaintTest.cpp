// Tables 15 to 25 on the data sheet: boundary conditions, misalignments, losses, chromatic variables, coupling,
// separatrices, magnet estimates and driving terms, painted (screen and paper) and copied.
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"

namespace latticor::testing {
namespace {

std::string F(double v, int decimals) { return StrFixed(v, 17, decimals); }
std::string T(double v) { return FittedCell(v); }
const std::string None = "<none>";
const std::string NoData(NoDataText);
const std::string End(EndText);
const std::string Mark(EndMark);
using Heads = std::vector<std::string>;

void FillConditions() {
    for (int q = 1; q <= 10; ++q)
        for (int v = 1; v <= 12; ++v) MatchConditions[q][v] = q + v / 100.0;
    ExtraRowsCount = 30;
}

TEST_F(SheetPaintTest, BoundaryConditionRowsTextsAndTint) {
    FillConditions();
    ShowTable(15);
    EXPECT_EQ(Title(), "DEFINING BOUNDARY CONDITIONS");
    EXPECT_EQ(HeadLine(1), (Heads{"Entry point", "Mid-point 1", "Mid-point 2", "Exit point", None, None, None}));
    MidPoint2On = true;
    ExpectCells({
        {1, 4, F(1.01, 8), T(1.01)},
        {2, 4, F(1.05, 8), T(1.05)},
        {3, 4, "      N.A.       ", " Not applicable  "},  // a weight row, a weight stored
        {3, 7, F(1.12, 8), T(1.12)},
        {1, 5, None, NoData},                             // mid-point 1 off
        {1, 6, F(1.03, 8), T(1.03)},
        {30, 7, F(10.12, 8), T(10.12)},
        {31, 4, None, NoData},                            // the closing row stays empty
    });
    EqualBetasAtExit = EqualAlphasAtExit = OppositeAlphasAtExit = true;
    ExpectCells({
        {2, 7, "..betax = betaz..", "..betax = betaz.."},
        {8, 7, "..betax = betaz..", "..betax = betaz.."},
        {7, 7, F(3.04, 8), T(3.04)},
        {5, 7, ".alphax= -alphaz.", ".alphax= -alphaz."},
        {11, 7, ".alphax= -alphaz.", ".alphax= -alphaz."},
    });
    OppositeAlphasAtExit = false;
    ExpectCells({{5, 7, ".alphax = alphaz.", ".alphax = alphaz."}});

    // Wanted-value and weight rows of plain cells are tinted; value rows and unused points are not filled.
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    auto colour = [&](int c, int r) { return sheet.Canvas().Pixel(CellRects[c][r].Left + 2, CellRects[c][r].Top + 3); };
    EXPECT_EQ(colour(4, 2), RGB(255, 255, 128));
    EXPECT_EQ(colour(4, 3), RGB(255, 255, 128));
    EXPECT_EQ(colour(4, 4), clWhite);
    EXPECT_EQ(colour(5, 2), clWhite);  // mid-point 1 off: not even tinted
    // A selected block is navy with no tint, and the caller's navy brush is left as it was.
    SelRowFirst = 2;
    SelRowLast = 3;
    TBitmap selected(700, 480);
    PaintDataSheet(selected.Canvas());
    EXPECT_EQ(selected.Canvas().Pixel(CellRects[4][2].Left + 2, CellRects[4][2].Top + 3), clNavy);
    TBitmap block(700, 480);
    block.Canvas().Brush().SetColor(clNavy);
    PaintTableRows(block.Canvas(), true, 2, 3, 4, 10, 1);
    EXPECT_EQ(block.Canvas().Brush().Color(), clNavy);
}

TEST_F(SheetPaintTest, MisalignmentRowsAndAPrintedTypeSelectionWithoutGaps) {
    MisalignX[2] = 0.001;
    MisalignZ[2] = -0.002;
    MisalignXAngle[4] = 0.0003;
    MisalignTilt[4] = 0.01;
    ShowTable(16);
    EXPECT_EQ(Title(), "MISALIGNMENTS");
    EXPECT_EQ(HeadLine(1), (Heads{"Misalign-x", "Misalign-z", "Misalign-xx", "Misalign-zz", "Misalign-Tilt", "End",
                                  None}));
    ExpectCells({
        {2, 4, F(0.001, 4), T(0.001)},
        {2, 5, F(-0.002, 4), T(-0.002)},
        {4, 6, F(0.0003, 6), T(0.0003)},
        {4, 8, F(0.01, 6), T(0.01)},
        {5, 9, Mark, End},
        {5, 10, None, NoData},
    });
    // Printing only quadrupoles: units 2 and 4 take printed lines 9 and 10, nothing else is printed.
    PrintAllTypes = false;
    PrintQuads = true;
    PrntLeft = PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    TBitmap page(1100, 1100);
    PaintTableRows(page.Canvas(), false, 1, 5, 4, 10, 3);
    LayoutPrintRow(9);
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[4]), F(0.001, 4));
    LayoutPrintRow(10);
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[6]), F(0.0003, 6));
    LayoutPrintRow(11);
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[4]), None);
}

TEST_F(SheetPaintTest, LossRowsShowSignsAndTotalsWithoutWritingThem) {
    const double left[] = {-12, -5, 0, -1}, right[] = {3, 0, 7, 0}, lower[] = {-2, 0, 0, -4}, upper[] = {0, 1, 0, 9};
    for (int i = 1; i <= 4; ++i) {
        ResultPairsX[2 * i - 1] = left[i - 1];
        ResultPairsX[2 * i] = right[i - 1];
        ResultPairsZ[2 * i - 1] = lower[i - 1];
        ResultPairsZ[2 * i] = upper[i - 1];
        WallsX[2 * i - 1] = -0.05 * i;
    }
    ResultPairsX[9] = 1234;  // whatever the closing pair holds is not shown and not overwritten
    ShowTable(17);
    EXPECT_EQ(Title(), "PARTICLE LOSSES DURING TRACKING");
    ExpectCells({
        {1, 4, F(1, 5), T(1)},
        {1, 5, F(-0.05, 4), T(-0.05)},
        {1, 6, F(12, 0), F(12, 0)},
        {1, 8, F(3, 0), F(3, 0)},
        {2, 6, F(5, 0), F(5, 0)},
        {4, 10, F(4, 0), F(4, 0)},
        {5, 6, F(18, 0), F(18, 0)},  // -(a1 + .. + a4)
        {5, 8, F(10, 0), F(10, 0)},
        {5, 10, F(6, 0), F(6, 0)},
        {5, 12, F(10, 0), F(10, 0)},
        {5, 13, Mark, End},
    });
    EXPECT_EQ(ResultPairsX[9], 1234);
    EXPECT_EQ(ResultPairsX[10], 0);
    // A change of the stored counts shows at the next paint.
    ResultPairsX[1] = -20;
    ExpectCells({{5, 6, F(26, 0), F(26, 0)}});
}

TEST_F(SheetPaintTest, ChromaticCouplingAndDrivingTermRows) {
    ResultPairsX[3] = 0.3;
    ResultPairsX[4] = -0.4;
    ResultPairsZ[3] = 1.2;
    ResultPairsZ[4] = 0.5;
    ShowTable(18);
    ExpectCells({{2, 6, F(0.5, 4), NoData}, {2, 9, F(1.3, 4), NoData}, {2, 10, Mark, NoData}});

    OrbitX[3] = 0.6;
    OrbitX[4] = 0.8;
    OrbitZ[3] = -0.05;
    OrbitZ[4] = 0.12;
    ResultPairsLong[3] = 0.011;
    ResultPairsLong[4] = 0.022;
    MuX[2] = 1.5;
    MuZ[2] = 1.25;
    ShowTable(19);
    EXPECT_EQ(HeadLine(1)[0], "C-real");
    ExpectCells({
        {2, 4, F(0.6, 4), T(0.6)},
        {2, 6, F(1.0, 4), T(1.0)},
        {2, 7, None, NoData},
        {2, 10, F(0.13, 4), T(0.13)},
        {2, 11, F(0.3, 4), T(0.3)},
        {2, 12, F(0.011, 4), T(0.011)},
        {2, 14, F(0.022, 4), T(0.022)},
        {2, 15, F(0.5, 5), T(0.5)},
        {2, 16, F(1.2, 5), T(1.2)},
        {2, 17, F(0.25, 5), T(0.25)},
        {2, 18, Mark, End},
    });
    // Summed over the difference resonances the heads change and the tilt and phase cells copy nothing.
    DiffResSummed = true;
    EXPECT_EQ(HeadLine(1)[0], "CA-real");
    ExpectCells({{2, 16, F(1.2, 5), NoData}, {2, 17, F(0.25, 5), NoData}, {2, 15, F(0.5, 5), T(0.5)}});

    ShowTable(25);
    DrivingTermSummed = true;
    EXPECT_EQ(HeadLine(1)[2], "Modulus KA");
    ExpectCells({{2, 5, F(0.8, 4), T(0.8)}, {2, 6, F(1.0, 4), T(1.0)}, {2, 7, None, NoData}, {2, 9, Mark, End}});
}

// Corners of the separatrix passes: pass 1 is points 1..3, pass 2 points 4..6; the search found no more.
void FillSeparatrices() {
    for (int j = 1; j <= 2000; ++j) ResultPairsX[2 * j - 1] = ResultPairsX[2 * j] = 9999.0;
    for (int j = 1; j <= 1000; ++j) ResultPairsLong[2 * j - 1] = ResultPairsLong[2 * j] = 9999.0;
    const double x[] = {0.010, -0.004, -0.006, 0.012, -0.005, -0.0075};
    for (int j = 1; j <= 6; ++j) {
        ResultPairsX[2 * j - 1] = x[j - 1];
        ResultPairsX[2 * j] = 0.001 * j;
        ResultPairsLong[2 * j - 1] = 2 * x[j - 1];
        ResultPairsLong[2 * j] = -0.0005 * j;
    }
}

// Area of a triangle from two edge vectors (x, x'), in mm mrad.
double Area(const PosPairTable& s, int first) {
    const double ax = s[2 * first + 1] - s[2 * first - 1], ay = s[2 * first + 2] - s[2 * first];
    const double bx = s[2 * first + 3] - s[2 * first - 1], by = s[2 * first + 4] - s[2 * first];
    return 0.5 * std::fabs(ax * by - ay * bx) * 1e6;
}

TEST_F(SheetPaintTest, SeparatrixPassesStepsAndAreas) {
    FillSeparatrices();
    ShowTable(20);
    EXPECT_EQ(Title(), "SEPARATRICES");
    EXPECT_EQ(TableRows, 1999);
    const double area1 = Area(ResultPairsLong, 1);
    ASSERT_GT(area1, 0.1);
    ExpectCells({
        {1, 4, F(0.010, 5), T(0.010)},
        {1, 5, F(0.001, 6), T(0.001)},
        {1, 6, F(0.002, 6), T(0.002)},      // x of point 4 minus x of point 1
        {1, 12, F(-0.0015, 6), T(-0.0015)}, // point 6 minus point 3
        {1, 13, F(0.020, 5), T(0.020)},
        {1, 15, F(0.004, 6), T(0.004)},
        {1, 22, F(area1, 4), T(area1)},
        {1, 23, Mark, End},
        {2, 4, None, NoData},
        {3, 22, None, NoData},
        {4, 4, F(0.012, 5), T(0.012)},
        {4, 6, F(9999, 6), T(9999)},        // the last pass found: no next pass
        {4, 22, F(Area(ResultPairsLong, 4), 4), T(Area(ResultPairsLong, 4))},
        {7, 4, F(9999, 5), T(9999)},
        {7, 5, F(9999, 6), T(9999)},
        {7, 22, F(0, 4), T(0)},
        {1999, 4, F(9999, 5), T(9999)},     // the last row with data
        {1998, 4, None, NoData},
        {1997, 13, None, NoData},
    });
    // A type selection on paper moves no row of this table.
    PrintAllTypes = false;
    PrntLeft = PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    TBitmap page(1100, 1100);
    PaintTableRows(page.Canvas(), false, 1, 4, 4, 10, 3);
    LayoutPrintRow(12);
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[4]), F(0.012, 5));
}

TEST_F(SheetPaintTest, MagnetEstimateComments) {
    const double field[] = {3.0, -2.5, 2.0, 1.2};
    for (int i = 1; i <= 4; ++i) {
        ResultPairsX[2 * i] = field[i - 1];
        ResultPairsZ[2 * i - 1] = 0.1 * i;
        ResultPairsZ[2 * i] = 1000.0 * i;
        HalfGap[i] = 0;
    }
    HalfGap[3] = 0.05;
    ShowTable(23);
    EXPECT_EQ(Title(), "ESTIMATED CONVENTIONAL MAGNET PARAMETERS");
    EXPECT_EQ(TableRows, 4);
    EXPECT_EQ(HeadLine(1), (Heads{"B-pole tip", "Yoke length", "NI/pole", "Comment", "End", None, None}));
    const std::string blanks(17, ' ');
    ExpectCells({
        {2, 4, F(-2.5, 4), T(-2.5)},
        {2, 5, F(0.2, 5), T(0.2)},
        {2, 6, F(2000, 4), T(2000)},
        // A focusing quadrupole's field is negative; its size is what is out of range.
        {2, 7, "  Validity?, B>2 ", "Attn. Out of range, B(pole)>2T"},
        {4, 7, "   No gap data   ", "   No gap data   "},
        {3, 7, blanks, " "},  // a bend with a gap at exactly 2 T
        {1, 7, blanks, " "},  // a drift, whatever its field
        {5, 4, None, NoData},
    });
    HalfGap[3] = 0;
    ExpectCells({{3, 7, "   No gap data   ", "   No gap data   "}});
}

}  // namespace
}  // namespace latticor::testing
