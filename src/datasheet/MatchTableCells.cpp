// Cells of the matching-parameter table (14: the variable marks and limits of each unit) and of the
// boundary-condition table (15: three rows per matched quantity, one column per point of the line).
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/ResultCells.h"

namespace latticor {

TCell MatchParamCell(int r, int n) {
    if (r < 1 || r > MatchMarkPositions) return EmptyCell();
    if (n >= 4 && n <= 12) {
        const std::string mark = MatchCellText[r][n - 3].str();
        std::string copied = mark;
        if (copied.size() < static_cast<std::size_t>(CellWidth)) copied.resize(CellWidth, ' ');
        TCell c = TextCell(mark, copied);
        c.Centred = true;
        return c;
    }
    if (n >= 13 && n <= 24) {
        // Limits are painted in 8 characters and copied in full with 4 decimals.
        const double v = MatchLimitsAt[r][n - 12];
        return TextCell(StrFixedFit(v, 8, 4), StrFixedFit(v, CellWidth, 4));
    }
    return n == 25 ? EndCell() : EmptyCell();
}

TCell BoundaryCell(int r, int n) {
    if (r < 1 || r > 30 || n < 4 || n > 7) return EmptyCell();
    const int q = (r - 1) / 3 + 1, s = (r - 1) % 3;
    const double v = MatchConditions[q][4 * s + (n - 3)];
    TCell c = NumberCell(v, 8);
    switch (n) {
        case 4:
            if (s == 2) return TextCell("      N.A.       ", " Not applicable  ");
            return c;
        case 5: return MidPoint1On ? c : EmptyCell();
        case 6: return MidPoint2On ? c : EmptyCell();
        default: break;
    }
    std::string special;
    if (EqualBetasAtExit && (r == 2 || r == 8)) special = "..betax = betaz..";
    if (EqualAlphasAtExit && (r == 5 || r == 11)) special = ".alphax = alphaz.";
    if (OppositeAlphasAtExit && (r == 5 || r == 11)) special = ".alphax= -alphaz.";
    return special.empty() ? c : TextCell(special, special);
}

}  // namespace latticor
