// The lattice and log readers of the data-sheet painting tests.
#include "datasheet/SheetPaintSupport.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/CellTexts.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/TableCatalogue.h"

namespace latticor::testing {

namespace {

// Row 0 is copied over the unit first, so nothing from an earlier use of row i remains. Strengths
// and angles therefore have to be set after this call.
void Unit(int i, const char* name, const char* alias, const char* type, double length) {
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitAlias[i] = alias;
    UnitType[i] = type;
    UnitLength[i] = length;
}

}  // namespace

// The steps build on each other: the screen units follow from the width, and drawing tools and
// cells come after them. The four units are D1, QF, B1 and QD, 1.0 + 0.5 + 2.0 + 0.5 = 4 m long.
void SheetPaintTest::SetUp() {
    LatticorTest::SetUp();
    ScreenWidth = 1024;
    ComputeScreenUnits();
    CreateDrawingTools();
    VisibleRows = 24;
    LayoutCells();

    Unit(1, "D1", "entry drift", "DRIFT", 1.0);
    Unit(2, "QF", "focusing quadrupole", "QUADR", 0.5);
    QuadK[2] = -1.2;
    Unit(3, "B1", "first bend", "SBEND", 2.0);
    BendAngleX[3] = 0.1;
    EdgeAngle1[3] = 0.05;
    ChamberShape3[3] = 'E';
    ChamberShape4[3] = 'E';
    Unit(4, "QD", "defocusing quadrupole", "QUADR", 0.5);
    QuadK[4] = 3.5;  // T/m
    NormalisedDef[4] = false;
    UnitCount = 4;
    // Position UnitCount + 1 is the exit row, whose length entry holds the total length.
    UnitLength[5] = 4.0;
    StatusFlags[LatticePresent] = true;
    ShowTable(1);
}

// Puts the view back to the top left with nothing selected, so a test sets scrolling or a
// selection after this call. TableRows is counted only here; when something that changes the count
// is altered later, it must be counted again.
void SheetPaintTest::ShowTable(int id) {
    TableId = id;
    TableRows = TableRowCount(id);
    ArrangeColumns(0, 0, 0);
    TopRow = 1;
    FirstDataColumn = 1;
    CursorRow = 1;
    CursorColumn = 2;
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
}

void SheetPaintTest::ConfirmProtonBeam() {
    IonName = "proton";
    ParticleIndex = 1;
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = 0.938272;
    // p c = sqrt(T * (T + 2 * M)) with T = 1 and M = 0.938272 in the same unit, which gives about
    // 1.696.
    const double p = std::sqrt(1.0 * (1.0 + 2 * RestMass));
    // Goes one position beyond the exit row.
    for (int i = 1; i <= UnitCount + 2; ++i) {
        KinEnergy[i] = 1.0;
        Momentum[i] = p;
    }
    BeamIonConfirmed = true;
    // The row count was taken before the beam was confirmed, so it is taken again for the table
    // now shown.
    TableRows = TableRowCount(TableId);
}

// Left, top and bottom must agree, but the right edge may fall short of the cell's, as a text can
// be drawn into a narrower rectangle. The last match wins. The pointer leads into the canvas's own
// log, so it must not be used after the log changes; it is null if nothing was drawn there.
const TTextLogEntry* SheetPaintTest::EntryIn(const TCanvas& canvas, const TRect& r) {
    const TTextLogEntry* found = nullptr;
    for (const TTextLogEntry& e : canvas.TextLog())
        if (e.InRect && e.Rect.Left == r.Left && e.Rect.Top == r.Top && e.Rect.Bottom == r.Bottom &&
            e.Rect.Right <= r.Right && e.Rect.Right > r.Left)
            found = &e;
    return found;
}

std::string SheetPaintTest::TextIn(const TCanvas& canvas, const TRect& r) {
    const TTextLogEntry* e = EntryIn(canvas, r);
    return e ? e->Text : "<none>";
}

// Checks each case both as painted and as copied. The copied text is asked for by table row and
// place, so the scrolling done for the painted one does not affect it.
void SheetPaintTest::ExpectCells(const std::vector<TCellCase>& cases) {
    const int top = TopRow, first = FirstDataColumn;
    for (const TCellCase& k : cases) {
        // As far as the scroll bar goes: place 44 at most in the last screen column.
        FirstDataColumn = k.Place <= 10 ? 1 : std::min(k.Place - 3, 35);
        TopRow = k.Row <= VisibleRows ? 1 : k.Row;
        TBitmap sheet(700, 480);
        PaintDataSheet(sheet.Canvas());
        EXPECT_EQ(CellAt(sheet.Canvas(), k.Place - FirstDataColumn + 1, k.Row - TopRow + 1), k.Painted)
            << "painted, table " << TableId << " row " << k.Row << " place " << k.Place;
        EXPECT_EQ(Text(k.Row, k.Place), k.Copied) << "copied, table " << TableId << " row " << k.Row << " place "
                                                   << k.Place;
    }
    // The view is put back, so a test can go on from where it had scrolled.
    TopRow = top;
    FirstDataColumn = first;
}

std::vector<std::string> SheetPaintTest::HeadLine(int line, int firstDataColumn) {
    const int first = FirstDataColumn;
    FirstDataColumn = firstDataColumn;
    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, FirstDataColumn - 1);
    std::vector<std::string> texts;
    for (int c = 4; c <= 10; ++c) texts.push_back(TextIn(heads.Canvas(), CellRects[c][line]));
    FirstDataColumn = first;
    return texts;
}

std::string SheetPaintTest::Title() {
    std::string t;
    TableTitle(t);
    return t;
}

std::string SheetPaintTest::Text(int row, int place) {
    CellText(row, place, true);
    return CellTextBuffer;
}

// The pointers lead to the global tables themselves, so writing through them changes what the
// sheet shows.
std::vector<PosTable*> SheetStores() {
    return {&UnitLength, &BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2, &QuadK, &SextK, &SkewQuadK,
            &ThinQuadKL, &MultipoleKnL, &SolenoidK, &EBendAngleX, &EBendAngleZ, &EQuadK, &EMultipoleKnL,
            &RFVoltage, &RFFrequency, &SyncPhase, &CavityMode, &VaneModulation, &HalfGap, &FringeInt, &RollAngle,
            &BetaX, &AlphaX, &BetaZ, &AlphaZ, &DispX, &DispPrimeX, &DispZ, &DispPrimeZ, &MuX, &MuZ, &BetaLong,
            &AlphaLong, &MuLong, &EmittanceX, &EmittanceZ, &EmittanceLong, &Sigma11, &Sigma12, &Sigma13, &Sigma14,
            &Sigma21, &Sigma22, &Sigma23, &Sigma24, &Sigma31, &Sigma32, &Sigma33, &Sigma34, &Sigma41, &Sigma42,
            &Sigma43, &Sigma44, &KinEnergy, &Momentum, &Transmission, &MomentumOffset, &EnvelopeMomentumOffset,
            &MomentumSpread, &EnvelopeCentreX, &EnvelopeCentreZ, &EnvelopeCentreLong, &MomentumKickMemory,
            &MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt};
}

// Kept apart from SheetStores because these tables hold two numbers per position and have a type
// of their own.
std::vector<PosPairTable*> SheetPairStores() {
    return {&WallsX, &WallsZ, &OrbitX, &OrbitZ, &OrbitLong, &SurveyX, &SurveyY, &SurveyZ, &ResultPairsX,
            &ResultPairsZ, &ResultPairsLong, &KickMemory};
}

std::string SheetPaintTest::CellAt(const TCanvas& canvas, int c, int r) { return TextIn(canvas, CellRects[c][r]); }

}  // namespace latticor::testing
