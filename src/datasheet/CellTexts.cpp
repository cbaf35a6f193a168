// Cell formats, the column lookup and the cell-text dispatcher of the data sheet.
#include "datasheet/CellTexts.h"

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/ResultRowPainters.h"
#include "datasheet/TableCellTexts.h"

namespace latticor {

// Turns one cell of the current table into text in CellTextBuffer. CellText converts the screen or
// table coordinates into a table row, a display place and a lattice position, answers the label
// columns and the rows past the end itself, and passes the rest to DataCellText, which picks the
// text function by TableId. The globals for the table, scrolling and turns must therefore be set
// before the call.
std::string FixedCell(double x, int decimals) { return StrFixedFit(x, CellWidth, decimals); }

std::string FittedCell(double x) { return StrFixedFit(x, CellWidth, DecimalsToFit(CellWidth, 10, x)); }

std::string IntegerCell(long long n) { return StrInt(n, CellWidth); }

// The lowest n wins if two columns share a place.
int LogicalColumnAt(int place) {
    for (int n = 4; n <= 43; ++n)
        if (ColumnOrder[n] == place) return n;
    return 44;
}

TBeamScalarsKeeper::TBeamScalarsKeeper()
    : relBeta_(RelBeta), relGamma_(RelGamma), magRigidity_(MagRigidity), elecRigidity_(ElecRigidity),
      massNumber_(MassNumber) {}

// Runs on every way out of the scope, exceptions included, so the keeper must be made before the
// first call that overwrites the scalars.
TBeamScalarsKeeper::~TBeamScalarsKeeper() {
    RelBeta = relBeta_;
    RelGamma = relGamma_;
    MagRigidity = magRigidity_;
    ElecRigidity = elecRigidity_;
    MassNumber = massNumber_;
}

namespace {

// The type column of the boundary-condition rows names the kind of the condition row.
std::string BoundaryRowKind(int position) {
    const std::string_view alias = UnitAlias[position].view();
    if (alias == "Existing") return "Existing value of parameter";
    if (alias == "Wanted") return "Desired value for parameter";
    if (alias == "Weight") return "Weight to be used when minimising";
    return UnitType[position].str();
}

void DataCellText(int row, int place) {
    switch (TableId) {
        case 1: LatticeCellText(row, place); break;
        case 2:
        case 11: MatrixCellText(row, place); break;
        case 3:
        case 12: TwissCellText(row, place); break;
        case 4: GeometryCellText(row, place); break;
        default:
            // ResultCellText returns false for a cell it has no text for, and the buffer then gets
            // the placeholder.
            if (!ResultCellText(row, place)) CellTextBuffer = NoDataText;
            break;
    }
}

}  // namespace

void CellText(int row, int column, bool absolute) {
    const int tableRow = absolute ? row : TopRow + row - 1;
    const int place = absolute ? column : FirstDataColumn + column - 1;
    // Whole turns before this row, in units: with UnitCount 40, row 95 gives 94 / 40 * 40 = 80,
    // hence unit 15. The - 1 keeps row 80 in the second turn, as unit 40. UnitCount > 0 guards the
    // division.
    const int turnOffset = (MultiTurn && UnitCount > 0) ? (tableRow - 1) / UnitCount * UnitCount : 0;
    const int position = tableRow - turnOffset + RowOffset;

    if (tableRow > TableRows) {
        if (column == 1)
            CellTextBuffer = "Line no. " + StrInt(tableRow, 5);
        else if (column == 2)
            CellTextBuffer = ShowAlias ? "------------Empty-------------" : "----Empty---";
        else if (column == 3)
            CellTextBuffer = "Empty";
        else
            CellTextBuffer = NoDataText;
        return;
    }
    // Table 20 has its first three columns written by DataCellText instead.
    if (column <= 3 && TableId != 20) {
        if (column == 1)
            CellTextBuffer = StrInt(tableRow, 5);
        else if (column == 2)
            CellTextBuffer = ShowAlias ? UnitAlias[position].str() : UnitName[position].str();
        else
            CellTextBuffer = TableId == 15 ? BoundaryRowKind(position) : UnitType[position].str();
        return;
    }
    // The boundary-condition table always has its 30 condition rows; the limit is kept locally so that asking
    // for a text leaves the row count of the sheet alone.
    const int rowLimit = TableId == 15 ? 30 : TableRows;
    // Only table 15 can stop here, since rows past TableRows have already returned: with TableRows
    // 40, its row 35 has labels but no data.
    if (tableRow > rowLimit) {
        CellTextBuffer = NoDataText;
        return;
    }
    DataCellText(tableRow, place);
}

}  // namespace latticor
