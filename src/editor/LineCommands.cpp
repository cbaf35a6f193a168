// Row work of the edit window's line commands.
#include "editor/LineCommands.h"

#include <algorithm>
#include <string>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/UnitRow.h"
#include "editor/LineMemories.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Row i becomes a bracket line of the given type key: no walls, blank chamber letters, no half gap and end
// plates.
void MakeBracketLine(int i, std::string_view key) {
    ClearUnitAndInput(i);
    UnitType[i] = key;
    WallsX[2 * i - 1] = WallsX[2 * i] = 0;
    WallsZ[2 * i - 1] = WallsZ[2 * i] = 0;
    for (auto* c : {&ChamberShape1, &ChamberShape2, &ChamberShape3, &ChamberShape4}) (*c)[i] = ' ';
    HalfGap[i] = 0;
    SolenoidEnd1[i] = SolenoidEnd2[i] = 0;
}

// Whether k rows inserted at row f keep the last unit within the lattice.
bool InsertFits(int f, int k) {
    const int n = LastTypedRow();
    return f > n || n + k <= MaxUnits;
}

// Renames the set called from in one table to to, unless to has a set there already.
template <class S>
void RenameSet(Table<S, 1, AuxSetCount>& table, std::string_view from, std::string_view to) {
    for (const S& s : table)
        if (s.Name == to) return;
    for (S& s : table)
        if (s.Name == from) s.Name = to;
}

// Deletes, from set 1 on, every set whose name is not blank and occurs nowhere in the table.
template <class S, class Delete>
void DropOrphans(Table<S, 1, AuxSetCount>& table, Delete del) {
    int k = 1;
    while (k <= AuxSetCount) {
        const TUnitName name = table[k].Name;
        if (!(name == BlankName) && !UnitNameUsedElsewhere(name.view(), 0, 0)) {
            del(k);
            if (table[k].Name == name) ++k;  // a set that cannot move up (the last one) is only cleared
        } else {
            ++k;
        }
    }
}

}  // namespace

int LastTypedRow() {
    for (int i = MaxPositions; i >= 1; --i)
        if (!(UnitType[i] == BlankType)) return i;
    return 0;
}

void ReportNoRoom() {
    MessageBox("Lattice memory is full. A lattice can hold at most " + StrInt(MaxUnits, 5) + " units.",
               "NO ACTION", MB_OK | MB_ICONERROR);
}

bool InsertRows(int f, int k) {
    if (k < 1) return true;
    if (!InsertFits(f, k)) return false;
    MoveRowBlock(f, MaxPositions - k, k, true);
    for (int j = f; j < f + k && j <= MaxPositions; ++j) ClearUnitAndInput(j);
    // New rows part a magnet they are put inside.
    StartMagnetAt(f + k);
    return true;
}

void DeleteRows(int f, int l, bool keep) {
    const int k = l - f + 1;
    if (k < 1) return;
    if (keep) UndeleteStore(std::max(f, l - LineMemorySize + 1), l, 1);
    // The row after the deleted ones continues the magnet before them only if they all did: where it now
    // follows a unit of its name and type that it did not continue, it begins a magnet (elsewhere its mark is
    // kept, so that the deleted rows come back into their magnet).
    bool continues = l + 1 <= MaxPositions && SliceOfPrevious[l + 1];
    for (int j = f; j <= l; ++j) continues = continues && SliceOfPrevious[j];
    MoveRowBlock(l + 1, MaxPositions, -k, true);
    if (!continues && SliceLike(f)) StartMagnetAt(f);
    for (int j = MaxPositions - k + 1; j <= MaxPositions; ++j) ClearUnitAndInput(j);
}

bool UndeleteAt(int t) {
    if (!InsertFits(t, 1)) return false;
    MoveRowBlock(t, MaxPositions - 1, 1, true);
    UndeleteStore(t, t, 2);
    return true;
}

bool PasteFits(int p, int k, int first, int last) {
    int n = LastTypedRow();
    if (first > 0 && last >= first) n -= std::max(0, std::min(n, last) - first + 1);
    const int lastAfter = p <= n ? n + k : p + k - 1;
    return lastAfter <= MaxUnits;
}

void PasteAt(int p) {
    const int k = PasteLineCount;
    if (k < 1) return;
    MoveRowBlock(p, MaxPositions - k, k, true);
    PasteStore(p, p + k - 1, 3);
    // The pasted rows begin a magnet of their own and part one they are put inside; slices pasted together stay
    // one.
    StartMagnetAt(p);
    StartMagnetAt(p + k);
}

bool EncloseRows(int first, int last, int count) {
    const int n = LastTypedRow();
    if (std::max(n, last) + 2 > MaxUnits) return false;
    MoveRowBlock(first, MaxPositions - 1, 1, true);
    MakeBracketLine(first, "((   ");
    MoveRowBlock(last + 2, MaxPositions - 1, 1, true);
    MakeBracketLine(last + 2, "))" + StrInt(count, 3));
    return true;
}

int RenameUnits(std::string_view present, std::string_view newName) {
    const TUnitName from = present, to = newName;
    int count = 0;
    for (int i = 1; i <= MaxPositions; ++i) {
        if (UnitName[i] == from) {
            UnitName[i] = to;
            ++count;
        }
    }
    if (count == 0 || from == to) return count;
    RenameSet(AuxEddySets, from.view(), to.view());
    RenameSet(AuxScatterSets, from.view(), to.view());
    RenameSet(AuxMatrixSets, from.view(), to.view());
    RenameSet(AuxCavitySets, from.view(), to.view());
    RenameSet(AuxHelDipoleSets, from.view(), to.view());
    RenameSet(AuxEBendSets, from.view(), to.view());
    RenameSet(AuxHelQuadSets, from.view(), to.view());
    RenameSet(AuxWigglerSets, from.view(), to.view());
    return count;
}

void DropOrphanAuxSets() {
    DropOrphans(AuxEddySets, [](int k) { DeleteEddySet(k, ""); });
    DropOrphans(AuxScatterSets, [](int k) { DeleteScatterSet(k, ""); });
    DropOrphans(AuxMatrixSets, [](int k) { DeleteMatrixSet(k, ""); });
    DropOrphans(AuxCavitySets, [](int k) { DeleteCavitySet(k, ""); });
    DropOrphans(AuxHelDipoleSets, [](int k) { DeleteHelDipoleSet(k, ""); });
    DropOrphans(AuxEBendSets, [](int k) { DeleteEBendSet(k, ""); });
    DropOrphans(AuxHelQuadSets, [](int k) { DeleteHelQuadSet(k, ""); });
    DropOrphans(AuxWigglerSets, [](int k) { DeleteWigglerSet(k, ""); });
}

}  // namespace latticor
