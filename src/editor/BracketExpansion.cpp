// Bracket expansion of the edited lattice.
#include "editor/BracketExpansion.h"

#include <string>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/UnitRow.h"
#include "editor/LatticeCheck.h"
#include "editor/LineMemories.h"

namespace latticor {

namespace {

void ToggleMark(int i) {
    std::string name = UnitName[i].str();
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "!!") == 0) {
        name.resize(name.size() - 2);
    } else {
        if (name.size() > 10) name.resize(10);
        name += "!!";
    }
    UnitName[i] = name;
}

// Row dst becomes a copy of the unit at src, without kicks or misalignments of its own.
void CopyUnit(int dst, int src) {
    ClearUnitAndInput(dst);
    CopyUnitRow(dst, src);
}

}  // namespace

void MirrorUnit(int i, bool& helical) {
    const std::string_view t = UnitType[i].view();
    // A bend passed the other way round meets its exit face first: its faces change places.
    const bool bend = t == "SBEND" || t == "RBEND";
    if (bend && ((t == "SBEND" && EdgeAngle1[i] != EdgeAngle2[i]) || FacesDiffer(i))) {
        std::swap(EdgeAngle1[i], EdgeAngle2[i]);
        SetFaceFringeInts(i, ExitFringeInt(i), FringeInt[i]);
        ToggleMark(i);
    } else if (t == "SOLEN" && SolenoidEnd1[i] != SolenoidEnd2[i]) {
        std::swap(SolenoidEnd1[i], SolenoidEnd2[i]);
        ToggleMark(i);
    } else if (t == "MHELB" || t == "MHELQ" || t == "EHELQ") {
        helical = true;
    }
}

bool ExpandFirstBracket(bool& helical) {
    const int N = UnitCount;
    const int b = BracketCloseRow[1];
    const int r = BracketRepeat[1];
    int k = 0;
    for (int q = 1; q <= BracketCount; ++q)
        if (BracketOpenRow[q] < b) k = q;
    const int a = BracketOpenRow[k];
    const int n = b - a - 1;
    const int e = r >= 0 ? r - 1 : (r == -1 ? 0 : 1);
    const int newCount = N - 2 + n * e;
    if (newCount >= MaxUnits) return false;

    // The opening line leaves: the enclosed lines stand at rows a .. a+n-1.
    MoveRowBlock(a + 1, b - 1, -1, true);
    // The lines after the closing line move by d (which also removes the closing line).
    const int d = n * e - 2;
    if (d > 0) {
        MoveRowBlock(b + 1, N, d, true);
    } else if (d < 0) {
        MoveRowBlock(b + 1, N, d, true);
        for (int j = N + d + 1; j <= N; ++j) ClearUnitAndInput(j);
    }
    // Each copy of the enclosed lines is a magnet apart from the one before it, a mirrored copy of a cut magnet
    // one magnet again.
    std::vector<bool> marks;
    for (int m = 0; m < n; ++m) marks.push_back(SliceOfPrevious[a + m]);
    if (r >= 2) {
        for (int t = 1; t <= r - 1; ++t) {
            for (int m = 0; m < n; ++m) CopyUnit(a + t * n + m, a + m);
            if (n > 0) StartMagnetAt(a + t * n);
        }
    } else if (r == -2) {
        for (int m = 1; m <= n; ++m) {
            CopyUnit(a + 2 * n - m, a + m - 1);
            MirrorUnit(a + 2 * n - m, helical);
        }
        ReverseSliceMarks(a + n, a + 2 * n - 1, marks);
    } else if (r == -1) {
        for (int last = a + n - 1; last > a; --last) {
            UndeleteStore(a, a, 1);
            MoveRowBlock(a + 1, last, -1, true);
            UndeleteStore(last, last, 2);
        }
        for (int m = 0; m < n; ++m) MirrorUnit(a + m, helical);
        ReverseSliceMarks(a, a + n - 1, marks);
    }
    UnitCount = newCount;
    return true;
}

}  // namespace latticor
