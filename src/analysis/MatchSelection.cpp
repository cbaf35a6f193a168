// The matching-variable marks.
#include "analysis/MatchSelection.h"

#include <initializer_list>
#include <string_view>

#include "core/Globals.h"

namespace latticor {

namespace {

// Builds the table that says which parameters of each unit matching may vary and within what
// limits. The table lives in global arrays indexed from 1 by unit, with one column per kind for
// the marks and variable numbers and two columns per class for the limits. ResetMatchSelection
// wipes all rows first and then fills them from the unit types through Mark and Limits, so
// anything selected before is lost.
constexpr const char* FreeMark = "  Free  ";
constexpr const char* NoMark = "   --   ";
// Variable kinds and limit classes.
enum : int { KindLength = 1, KindBendX = 2, KindBendZ = 3, KindEdge1 = 4, KindEdge2 = 5, KindGradient = 6,
             // Kinds index the columns of MatchCellText and MatchCellVar, while the classes below
             // index pairs in MatchLimitsAt, so the two numberings must not be mixed.
             KindSkew = 7, KindSolenoid = 8, KindMove = 9 };
// Both bend planes share one class and so do both edges; KindMove has no class and gets no limits.
enum : int { ClassLength = 1, ClassBend = 2, ClassEdge = 3, ClassGradient = 4, ClassSkew = 5, ClassSolenoid = 6 };

void Mark(int i, std::initializer_list<int> kinds) {
    for (int k : kinds) MatchCellText[i][k] = FreeMark;
}

// Class c owns columns 2c-1 and 2c: ClassGradient, 4, puts its lower limit in column 7 and its
// upper in 8.
void Limits(int i, int c, double lower, double upper) {
    MatchLimitsAt[i][2 * c - 1] = lower;
    MatchLimitsAt[i][2 * c] = upper;
}

// The unit can be shifted between two independent drifts.
bool Movable(int i) {
    // The range test comes first, so the neighbours i-1 and i+1 are read only when both are units
    // of the lattice.
    const int n = UnitCount;
    return i > 1 && i < n && UnitType[i - 1].view() == "DRIFT" && UnitType[i + 1].view() == "DRIFT" &&
           !(UnitName[i - 1] == UnitName[i + 1]);
}

}  // namespace

void ResetMatchSelection() {
    for (int i = 1; i <= MatchMarkPositions; ++i) {
        for (int k = 1; k <= 9; ++k) {
            MatchCellText[i][k] = NoMark;
            MatchCellVar[i][k] = 0;
        }
        for (int c = 1; c <= 12; ++c) MatchLimitsAt[i][c] = 0;
    }
    MatchVarCount = 0;
    // A lattice longer than the table is marked only up to the last row.
    const int n = UnitCount < MatchMarkPositions ? UnitCount : MatchMarkPositions;
    for (int i = 1; i <= n; ++i) {
        const std::string_view t = UnitType[i].view();
        // A bend angle of exactly zero in the vertical plane makes the unit count as horizontal.
        const int bend = BendAngleZ[i] == 0 ? KindBendX : KindBendZ;
        const bool coupled = CoupledAnalysis;
        if (t == "DRIFT") {
            Mark(i, {KindLength});
            Limits(i, ClassLength, 0, 99.9999);
        } else if (t == "QUADR") {
            Mark(i, {KindLength, KindGradient});
            Limits(i, ClassLength, 0.01, 99.9999);
            Limits(i, ClassGradient, -99.9999, 99.9999);
        } else if (t == "THINQ") {
            Mark(i, {KindGradient});
            Limits(i, ClassGradient, -99.9999, 99.9999);
        } else if (t == "RBEND") {
            Mark(i, {KindLength, bend, KindGradient});
            Limits(i, ClassLength, 0.01, 99.9999);
            Limits(i, ClassBend, -1.4001, 1.4001);
            Limits(i, ClassGradient, -99.9999, 99.9999);
        } else if (t == "SBEND") {
            Mark(i, {KindLength, bend, KindEdge1, KindEdge2, KindGradient});
            Limits(i, ClassLength, 0.01, 99.9999);
            Limits(i, ClassBend, -2.1001, 2.1001);
            Limits(i, ClassEdge, -0.7001, 0.7001);
            Limits(i, ClassGradient, -99.9999, 99.9999);
        } else if (t == "SCATR") {
            Mark(i, {KindLength});
            Limits(i, ClassLength, 0.01, 99.9999);
        } else if (t == "SKEWQ" && coupled) {
            Mark(i, {KindLength, KindSkew});
            Limits(i, ClassLength, 0.01, 99.9999);
            Limits(i, ClassSkew, -99.9999, 99.9999);
        } else if (t == "SOLEN" && coupled) {
            Mark(i, {KindLength, KindSolenoid});
            Limits(i, ClassLength, 0.01, 99.9999);
            Limits(i, ClassSolenoid, -99.9999, 99.9999);
        } else {
            // Skipping here also withholds the move mark, and it covers SKEWQ and SOLEN units when
            // the analysis is not coupled.
            continue;
        }
        if (t != "DRIFT" && Movable(i)) Mark(i, {KindMove});
    }
}

}  // namespace latticor
