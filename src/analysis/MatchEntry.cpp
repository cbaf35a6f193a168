// The line window's entry into numerical matching.
#include "analysis/MatchEntry.h"

#include <string_view>

#include "analysis/Wnd_Line.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
constexpr double MaxLength = 99.9999, MaxStrength = 99.9999;

void Free(int i, int kind) { MatchCellText[i][kind] = FreeMark; }
void Limits(int i, int c, double lower, double upper) {
    MatchLimitsAt[i][2 * c - 1] = lower;
    MatchLimitsAt[i][2 * c] = upper;
}
// A unit between two independent drifts can be moved along the line.
bool Movable(int i) {
    const int n = UnitCount;
    return i > 1 && i < n && UnitType[i - 1].view() == "DRIFT" && UnitType[i + 1].view() == "DRIFT" &&
           !(UnitName[i - 1] == UnitName[i + 1]);
}
}  // namespace

void ResetMatchSelection() {
    for (int i = 1; i <= MatchMarkPositions; ++i) {
        for (int k = 1; k <= 9; ++k) {
            MatchCellText[i][k] = NotApplicableMark;
            MatchCellVar[i][k] = 0;
        }
        for (int j = 1; j <= 12; ++j) MatchLimitsAt[i][j] = 0;
    }
    MatchVarCount = 0;
    for (int i = 1; i <= UnitCount && i <= MatchMarkPositions; ++i) {
        const std::string_view t = UnitType[i].view();
        const int bend = BendAngleZ[i] == 0 ? 2 : 3;
        const bool movable = Movable(i);
        if (t == "DRIFT") {
            Free(i, 1);
            Limits(i, 1, 0, MaxLength);
        } else if (t == "QUADR" || t == "THINQ" || t == "RBEND" || t == "SBEND") {
            if (t != "THINQ") {
                Free(i, 1);
                Limits(i, 1, 0.01, MaxLength);
            }
            if (t == "RBEND" || t == "SBEND") {
                Free(i, bend);
                const double a = t == "RBEND" ? 1.4001 : 2.1001;
                Limits(i, 2, -a, a);
            }
            if (t == "SBEND") {
                Free(i, 4);
                Free(i, 5);
                Limits(i, 3, -0.7001, 0.7001);
            }
            Free(i, 6);
            Limits(i, 4, -MaxStrength, MaxStrength);
            if (movable) Free(i, 9);
        } else if (t == "SCATR") {
            Free(i, 1);
            Limits(i, 1, 0.01, MaxLength);
            if (movable) Free(i, 9);
        } else if ((t == "SKEWQ" || t == "SOLEN") && CoupledAnalysis) {
            const int kind = t == "SKEWQ" ? 7 : 8;
            Free(i, 1);
            Limits(i, 1, 0.01, MaxLength);
            Free(i, kind);
            Limits(i, kind - 2, -MaxStrength, MaxStrength);
            if (movable) Free(i, 9);
        }
    }
}

void NMatch_Click(TLine_Window& window) {
    if (SynchrotronRadiationOn)
        MessageBox("Please note that synchrotron radiation will be switched off for matching!",
                   "INFORMATION AND WARNING", MB_OK | MB_ICONINFORMATION);
    if (UnitCount > MatchMarkPositions) {
        MessageBox("For reasons of speed, matching is limited to lattices with a maximum of \r\n1000 elements.",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    if (!StatusFlags[MatchParamsSet]) {
        ResetMatchSelection();
        StatusFlags[MatchParamsSet] = true;
        window.UpdateLineMenus();
    }
    StampRun();
    DirectEditing = false;
    SetDisplayCode("MM");
    TableId = -15;
    ArrangeColumns(0, 0, 0);
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    CursorRow = 1;
    TopRow = 1;
    CursorColumn = 4;
    FirstDataColumn = 1;
    window.SwitchTo("mtch", true);
}

}  // namespace latticor
