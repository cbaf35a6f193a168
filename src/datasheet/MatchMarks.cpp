// Choosing, releasing and finding matching variables by their marks.
#include "datasheet/MatchMarks.h"

#include <algorithm>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/SeriesPropagation.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Keeps each parameter cell's mark text and signed number in step: n for variable n, -n for its
// link, 0 for a free cell. A double click reaches ToggleMatchVariable, which appends a variable or
// releases one and closes the gap in the numbering. Linking takes two calls: CheckMatchLink tests
// the cell against the newest variable, then LinkMatchCell writes the link. Variables stay
// numbered 1 to MatchVarCount, and the link ratios are indexed by the same numbers.
std::string VariableMark(int n) { return " VAR." + StrInt(n, 2) + " "; }
std::string LinkMark(int n) { return "Link V" + StrInt(n, 2); }

int LastMarkedPosition() { return std::min(UnitCount, MatchMarkPositions); }

// Text and number are written together because searches go by the text and renumbering by the
// number. ShareMatchMarks comes last, so it finds both values already set.
void SetCell(int p, int k, const std::string& mark, int number) {
    MatchCellText[p][k] = mark;
    MatchCellVar[p][k] = number;
    ShareMatchMarks(p);
}

void FindMark(const std::string& mark, int lastKind, int& position, int& kind) {
    position = kind = 0;
    for (int p = 1; p <= LastMarkedPosition(); ++p)
        for (int k = 1; k <= lastKind; ++k)
            if (MatchCellText[p][k] == mark) {
                position = p;
                kind = k;
                return;
            }
}

}  // namespace

void FindMatchVariable(int n, int& position, int& kind) { FindMark(VariableMark(n), 9, position, kind); }

void FindVariableLink(int n, int& position, int& kind) { FindMark(LinkMark(n), 7, position, kind); }

void ToggleMatchVariable(int p, int k, bool select) {
    if (select) {
        ++MatchVarCount;
        SetCell(p, k, VariableMark(MatchVarCount), MatchVarCount);
        return;
    }
    // The number is read before the next line clears it; its sign then tells a link from a
    // variable.
    const int n = MatchCellVar[p][k];
    SetCell(p, k, FreeMark, 0);
    if (n < 0) {
        MatchLinkRatio[-n] = 0;
        return;
    }
    if (n == 0) return;
    int q = 0, m = 0;
    // The link is freed before renumbering. Otherwise, on release of variable 2, its old link
    // would share the mark "Link V 2" with the link moved down from variable 3.
    FindVariableLink(n, q, m);
    if (q != 0) SetCell(q, m, FreeMark, 0);
    const int old = MatchVarCount;
    --MatchVarCount;
    // Ascending j keeps renumbered cells from being met twice: on release of 1 out of 3, 2 becomes
    // 1, then 3 becomes 2.
    for (int j = n + 1; j <= old; ++j)
        for (int i = 1; i <= LastMarkedPosition(); ++i)
            for (int kind = 1; kind <= 9; ++kind) {
                if (MatchCellVar[i][kind] == j)
                    SetCell(i, kind, VariableMark(j - 1), j - 1);
                else if (kind <= 7 && MatchCellVar[i][kind] == -j)
                    SetCell(i, kind, LinkMark(j - 1), -(j - 1));
            }
    // The link ratios follow their variables; the released variable's ratio goes with it.
    for (int j = n; j < old; ++j) MatchLinkRatio[j] = MatchLinkRatio[j + 1];
    MatchLinkRatio[old] = 0;
}

namespace {
// The link families: lengths, bending angles of either plane, edge angles of either end, gradients, skew
// gradients; solenoid fields and positions have none.
int LinkFamily(int kind) {
    switch (kind) {
        case 1: return 1;
        case 2:
        case 3: return 2;
        case 4:
        case 5: return 3;
        case 6: return 4;
        case 7: return 5;
        default: return 0;
    }
}
}  // namespace

TMatchLinkCheck CheckMatchLink(int position, int kind) {
    if (position < 1 || position > LastMarkedPosition() || kind < 1 || kind > 9) return TMatchLinkCheck::Ignored;
    if (MatchCellText[position][kind] == NotApplicableMark) return TMatchLinkCheck::Ignored;
    const int n = MatchVarCount;
    if (n < 1) return TMatchLinkCheck::NoVariable;
    if (MatchCellVar[position][kind] != 0) return TMatchLinkCheck::NotFree;
    int p = 0, k = 0;
    FindMatchVariable(n, p, k);
    // The test for family 0 is needed because two kinds without a family would otherwise compare
    // equal.
    if (LinkFamily(kind) == 0 || LinkFamily(kind) != LinkFamily(k)) return TMatchLinkCheck::Incompatible;
    int q = 0, m = 0;
    FindVariableLink(n, q, m);
    if (q != 0) return TMatchLinkCheck::ExistingLink;
    return TMatchLinkCheck::Allowed;
}

// Nothing is tested here, so CheckMatchLink must have returned Allowed for this cell, with
// MatchVarCount unchanged since.
void LinkMatchCell(int position, int kind, double ratio) {
    const int n = MatchVarCount;
    MatchLinkRatio[n] = ratio;
    SetCell(position, kind, LinkMark(n), -n);
}

TMatchClick MatchParamDoubleClick(int position, int column) {
    if (column >= 4 && column <= 12) {
        if (position < 1 || position > LastMarkedPosition()) return TMatchClick::Refresh;
        const int kind = column - 3;
        if (MatchCellText[position][kind] == NotApplicableMark) return TMatchClick::Refresh;
        // A link holds a negative number, so a click on it counts as a release and not as an
        // addition.
        const bool add = MatchCellVar[position][kind] == 0;
        // At the limit only a click that would add a variable is refused; a release always goes through.
        if (add && MatchVarCount >= MaxMatchVars) {
            MessageBox("Too many variables. The maximum number of matching variables = " + StrInt(MaxMatchVars, 5),
                       "STOP", MB_OK | MB_ICONERROR);
            return TMatchClick::Refused;
        }
        ToggleMatchVariable(position, kind, add);
        return TMatchClick::Refresh;
    }
    if (column >= 13 && column <= 24) return TMatchClick::CellInput;
    return TMatchClick::Refresh;
}

}  // namespace latticor
