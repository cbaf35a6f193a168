// Cell texts of the data sheet: the 17-character cell formats, the texts shared by every table, the column
// lookup through the column order and CellText, which turns one cell of the current table into text for
// copying, the selection box and the cell editor. No drawing here.
#pragma once

#include <string>
#include <string_view>

namespace latticor {

constexpr int CellWidth = 17;

inline constexpr std::string_view NoDataText = "-----No Data-----";
inline constexpr std::string_view EndText = "-------End-------";
// The end column on the screen: a double quote in the middle of the cell.
inline constexpr std::string_view EndMark = "        \"        ";

// Fixed format of the painted cells: decimals fixed per column, right-aligned in 17 characters (a number too
// large for them in the form FitNumber gives it).
std::string FixedCell(double x, int decimals);
// Fitted format of the cell texts: DecimalsToFit(17, 10, x) decimals, right-aligned in 17 characters.
std::string FittedCell(double x);
// An integer right-aligned in 17 characters.
std::string IntegerCell(long long n);

// The logical column (4..44) shown at a display place: the first n from 4 to 43 whose ColumnOrder[n] is the
// place, else 44.
int LogicalColumnAt(int place);

// Writes the text of one cell of the current table (TableId) into CellTextBuffer. absolute false: row is a
// screen row (1 = TopRow) and column a screen column (1..10); absolute true: row is the table row and column
// the display place. Columns 1..3 are always the index, name and type columns.
void CellText(int row, int column, bool absolute);

// Keeps the working beam scalars (RelBeta, RelGamma, rigidities, MassNumber) that the parameter accessors and
// the kinematics overwrite, and puts them back when it goes: showing a table changes no data.
class TBeamScalarsKeeper {
public:
    TBeamScalarsKeeper();
    ~TBeamScalarsKeeper();
    TBeamScalarsKeeper(const TBeamScalarsKeeper&) = delete;
    TBeamScalarsKeeper& operator=(const TBeamScalarsKeeper&) = delete;

private:
    double relBeta_, relGamma_, magRigidity_, elecRigidity_;
    int massNumber_;
};

}  // namespace latticor
