// Table 1 on the data sheet: title, column heads, painted rows and cell texts, before and after the beam ion
// is confirmed, names and aliases, normalised and field form.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/CellTexts.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"
#include "datasheet/TableCatalogue.h"

namespace latticor::testing {
namespace {

TEST_F(SheetPaintTest, LatticeTitleAndNormalisedHeads) {
    std::string title;
    TableTitle(title);
    EXPECT_EQ(title, "LATTICE ELEMENTS (On-Axis)");

    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
    const TCanvas& c = heads.Canvas();
    const char* quantity[] = {"Length", "Hor. Mbend", "Vert. Mbend", "Edge angle-1", "Edge angle-2", "k-Mquad",
                              "kk-Msext"};
    const char* unit[] = {"[m]", "[rad]", "[rad]", "[rad]", "[rad]", "[1/m2]", "[1/m3]"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(TextIn(c, CellRects[4 + k][1]), quantity[k]) << "screen column " << 4 + k;
        EXPECT_EQ(TextIn(c, CellRects[4 + k][2]), unit[k]) << "screen column " << 4 + k;
    }
    const TTextLogEntry* e = EntryIn(c, CellRects[4][1]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Color, clBlue);
    EXPECT_TRUE(e->FontStyle.Contains(fsBold));
}

TEST_F(SheetPaintTest, LatticeRowsBeforeConfirmationShowStoredFormsAndMarks) {
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TCanvas& c = sheet.Canvas();
    // Screen columns 4..10 show logical columns 4..10; screen row r shows unit r.
    EXPECT_EQ(CellAt(c, 4, 1), "           1.0000");
    EXPECT_EQ(CellAt(c, 9, 2), "        -1.200000");
    EXPECT_EQ(CellAt(c, 5, 3), "         0.100000");
    EXPECT_EQ(CellAt(c, 7, 3), "          0.05000");
    EXPECT_EQ(CellAt(c, 9, 4), "   Field defn    ");   // field-defined quadrupole, normalised asked
    EXPECT_EQ(CellAt(c, 9, 1), "         0.000000");   // a zero strength needs no conversion
    EXPECT_EQ(CellAt(c, 4, 5), "           4.0000");   // exit row: total length
    EXPECT_EQ(CellAt(c, 4, 6), "<none>");              // nothing beyond the table
    EXPECT_EQ(Text(4, 9), "Field definition ");
    EXPECT_EQ(Text(2, 9), "    -1.2000000000");

    // Field form asked: heads and the convertible cells change, the others stay.
    ShowNormalised = false;
    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, 0);
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[9][1]), "dBz/dx");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[9][2]), "[T/m]");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[5][1]), "Bz");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[7][1]), "Edge angle-1");
    TBitmap field(700, 480);
    PaintDataSheet(field.Canvas());
    EXPECT_EQ(CellAt(field.Canvas(), 9, 4), "         3.500000");
    EXPECT_EQ(CellAt(field.Canvas(), 9, 2), "   Norm. defn    ");
    EXPECT_EQ(CellAt(field.Canvas(), 4, 1), "           1.0000");
    EXPECT_EQ(Text(2, 9), "Normalised defn. ");
}

// A bend whose exit face has a fringe integral of its own shows both: "F int-1" (entry) and "F int-2" (exit) side
// by side after the half gap, in either layout of the columns.
TEST_F(SheetPaintTest, BothFacesFringeIntegralsStandSideBySide) {
    SetFaceFringeInts(1, 0.5, 0.25);
    for (const bool transverse : {true, false}) {
        SCOPED_TRACE(transverse ? "transverse layout" : "longitudinal layout");
        TransverseLayout = transverse;
        ResetSheetView();
        const int entry = ColumnOrder[31], exit = ColumnOrder[29];
        EXPECT_EQ(exit, entry + 1);
        EXPECT_EQ(ColumnOrder[30], entry - 1) << "the half gap before them";
        FirstDataColumn = entry - 3;  // the entry face's place on screen column 4
        TBitmap heads(700, 40);
        PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][1]), "F int-1");
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][2]), "entry");
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[5][1]), "F int-2");
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[5][2]), "exit");
        TBitmap sheet(700, 480);
        PaintDataSheet(sheet.Canvas());
        EXPECT_EQ(CellAt(sheet.Canvas(), 4, 1), "            0.500");
        EXPECT_EQ(CellAt(sheet.Canvas(), 5, 1), "            0.250");
        EXPECT_EQ(Text(1, exit), "     0.2500000000");
        EXPECT_EQ(CellAt(sheet.Canvas(), 4, 2), CellAt(sheet.Canvas(), 5, 2)) << "one value for two alike faces";
    }
    TransverseLayout = true;
}

TEST_F(SheetPaintTest, LatticeEndAndSpecialColumnsBeforeConfirmation) {
    SyncPhase[1] = 999.0;
    RFVoltage[2] = 12.5;
    UnitGroupCode[2] = 3;
    RFOn = false;
    FirstDataColumn = 20;  // places 23..29
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TCanvas& c = sheet.Canvas();
    EXPECT_EQ(CellAt(c, 4, 2), "           0.0000");  // RF switched off: no voltage shown
    EXPECT_EQ(CellAt(c, 6, 1), "   To be calc    ");
    EXPECT_EQ(CellAt(c, 8, 2), "        1        ");
    EXPECT_EQ(CellAt(c, 8, 1), "        0        ");
    EXPECT_EQ(CellAt(c, 10, 1), "           0.1000") << "the half gap, before the two faces' fringe integrals";
    EXPECT_EQ(Text(2, 23), "    12.5000000000");
    EXPECT_EQ(Text(1, 25), "---To be calc----");
    EXPECT_EQ(Text(1, 29), "     0.1000000000") << "the half gap";
    EXPECT_EQ(Text(1, 31), Text(1, 30)) << "the exit face's fringe integral: the entry's where it has none of its own";

    FirstDataColumn = 30;  // places 33..39
    TBitmap right(700, 480);
    PaintDataSheet(right.Canvas());
    const TCanvas& r = right.Canvas();
    EXPECT_EQ(CellAt(r, 4, 1), "R");     // four equal chamber letters
    EXPECT_EQ(CellAt(r, 4, 3), "RREE");  // a compound chamber
    EXPECT_EQ(EntryIn(r, CellRects[4][3])->Format & DT_CENTER, unsigned(DT_CENTER));
    EXPECT_EQ(CellAt(r, 5, 1), "          -0.1000");
    EXPECT_EQ(CellAt(r, 9, 1), std::string(EndMark));
    EXPECT_EQ(CellAt(r, 10, 1), "<none>");
    EXPECT_EQ(Text(1, 33), "RRRR");
    EXPECT_EQ(Text(1, 38), EndText);
    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][1]), "Chamber form");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][2]), "R,D,E,S");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[9][1]), "End");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[10][1]), "<none>");
}

TEST_F(SheetPaintTest, LatticeAfterConfirmationConvertsAndShowsBeamColumns) {
    ConfirmProtonBeam();
    const double relGamma = RelGamma = 7.5, magRigidity = MagRigidity = 3.25;
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    // k = G / Brho with Brho = p 1e9 / c = 5.657373 T m for a 1 GeV proton.
    EXPECT_EQ(CellAt(sheet.Canvas(), 9, 4), "         0.618662");
    EXPECT_EQ(Text(4, 9), "     0.6186617085");
    // The electrostatic conversions compute gamma into the working beam values; painting and copying put
    // them back.
    EQuadK[4] = 10.0;  // kV
    HalfGap[4] = 0.05;
    FirstDataColumn = 17;  // places 20..26
    TBitmap electric(700, 480);
    PaintDataSheet(electric.Canvas());
    EXPECT_NE(CellAt(electric.Canvas(), 4, 4), "         0.000000");
    EXPECT_NE(Text(4, 20), std::string(NoDataText));
    EXPECT_EQ(RelGamma, relGamma);
    EXPECT_EQ(MagRigidity, magRigidity);
    FirstDataColumn = 1;

    ShowNormalised = false;
    TBitmap field(700, 480);
    PaintDataSheet(field.Canvas());
    EXPECT_EQ(CellAt(field.Canvas(), 9, 2), "        -6.788848");

    FirstDataColumn = 36;  // places 39..45
    TBitmap beam(700, 480);
    PaintDataSheet(beam.Canvas());
    const TCanvas& b = beam.Canvas();
    EXPECT_EQ(CellAt(b, 4, 1), "         1.000000");
    EXPECT_EQ(CellAt(b, 5, 2), "         1.696038");
    EXPECT_EQ(CellAt(b, 6, 3), "         2.065789");
    EXPECT_EQ(CellAt(b, 7, 5), "         0.875026");  // exit row
    EXPECT_EQ(CellAt(b, 9, 1), std::string(EndMark));
    EXPECT_EQ(Text(1, 44), EndText);
    EXPECT_EQ(Text(1, 38), NoDataText);
    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][1]), "On-axis K.E.");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][2]), "[GeV]");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[7][2]), "beta");
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[9][1]), "End");

    // A stopped beam copies as a mark while the screen shows the numbers.
    KinEnergy[2] = 0;
    Momentum[2] = 0;
    EXPECT_EQ(Text(2, 39), "--Beam stopped---");
    EXPECT_EQ(Text(2, 40), "--Beam stopped---");
    EXPECT_EQ(Text(2, 41), "--Beam stopped---");
    EXPECT_EQ(Text(2, 42), "--Beam stopped---");
    TBitmap stopped(700, 480);
    PaintDataSheet(stopped.Canvas());
    EXPECT_EQ(CellAt(stopped.Canvas(), 6, 2), "         1.000000");
}

TEST_F(SheetPaintTest, NameAliasAndTypeColumnsAsText) {
    CellText(2, 2, true);
    EXPECT_EQ(CellTextBuffer, "QF");
    CellText(2, 3, true);
    EXPECT_EQ(CellTextBuffer, "QUADR");
    CellText(2, 1, true);
    EXPECT_EQ(CellTextBuffer, "    2");
    ShowAlias = true;
    CellText(2, 2, false);
    EXPECT_EQ(CellTextBuffer, "focusing quadrupole");
    // One row beyond the table.
    CellText(6, 1, true);
    EXPECT_EQ(CellTextBuffer, "Line no.     6");
    CellText(6, 2, true);
    EXPECT_EQ(CellTextBuffer, "------------Empty-------------");
    ShowAlias = false;
    CellText(6, 2, true);
    EXPECT_EQ(CellTextBuffer, "----Empty---");
    CellText(6, 3, true);
    EXPECT_EQ(CellTextBuffer, "Empty");
    CellText(6, 7, true);
    EXPECT_EQ(CellTextBuffer, NoDataText);
}

// The types share one face that keeps the widest inside the type column, also when a type changes between two
// paints of the cells alone (a selection repaints them so), and the face grows back once the wide type is gone.
TEST_F(SheetPaintTest, TypeFaceFollowsTheWidestTypeFromPaintToPaint) {
    const int room = CellRects[3][1].Right - CellRects[3][1].Left;
    const auto paintedFace = [&](const char* widest) {
        SCOPED_TRACE(widest);
        TBitmap index(ScreenUnit250, VisibleRows * ScreenUnit20);
        PaintIndexCells(index.Canvas(), false, 1, UnitCount, 3, 3);
        int height = 0, types = 0;
        for (const TTextLogEntry& e : index.Canvas().TextLog()) {
            EXPECT_LE(TextWidth(LoggedFont(e), e.Text), room) << "\"" << e.Text << "\" runs out of its cell";
            if (types++ > 0) {
                EXPECT_EQ(e.FontHeight, height) << "\"" << e.Text << "\" in a face of its own";
            }
            height = e.FontHeight;
        }
        EXPECT_EQ(types, UnitCount);
        return std::abs(height);
    };
    const int usual = paintedFace("SBEND");
    UnitType[3] = "WWWWW";
    EXPECT_LT(paintedFace("WWWWW"), usual);
    UnitType[3] = "SBEND";
    EXPECT_EQ(paintedFace("SBEND"), usual);
}

// The reduced lattice of a long lattice lies behind it beyond the lattice's positions: its rows keep their names
// in the index column and their selection.
TEST_F(SheetPaintTest, ReducedRowsBehindALongLatticeShowTheirNames) {
    UnitCount = MaxUnits;
    ExtraRowsFirst = UnitCount + 4, ExtraRowsCount = 3, ExtraRowsLast = ExtraRowsFirst + 2;
    const char* names[] = {"Map position", "Reduced   2", "SX", "EXIT"};
    for (int r = 0; r < 4; ++r) UnitName[ExtraRowsFirst + r] = names[r];
    ShowTable(11);
    RowOffset = ExtraRowsFirst - 1;
    TableRows = ExtraRowsCount + 1;
    TBitmap index(ScreenUnit250, VisibleRows * ScreenUnit20);
    PaintIndexCells(index.Canvas(), false, 1, TableRows, 2, 2);
    std::vector<std::string> painted;
    for (const TTextLogEntry& e : index.Canvas().TextLog()) painted.push_back(e.Text);
    EXPECT_EQ(painted, std::vector<std::string>(std::begin(names), std::end(names)));
}

}  // namespace
}  // namespace latticor::testing
