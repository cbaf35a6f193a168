// Line memories of the edit window.
#include "editor/LineMemories.h"

#include <algorithm>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/MessageBox.h"

namespace latticor {

// Keeps saved rows in numbered entries with the newest at 1. Storing shifts older entries to
// higher numbers and fills the front; reading back starts at the front again. Both directions pair
// entry k with row last - k + 1, so a block returns in its lattice order. Undelete takes its
// entries out of the memory, while paste leaves them for another paste. Neither opens room in the
// lattice table, so the target rows must be moved clear first.
void TLineMemory::Clear() {
    entries_.assign(LineMemorySize, TSavedRow());
}

TSavedRow& TLineMemory::Entry(int k) {
    // A memory starts with no elements, so the first access fills it with blank rows.
    if (entries_.empty()) Clear();
    if (k < 1 || k > LineMemorySize) ThrowRangeError(k, 1, LineMemorySize);
    return entries_[static_cast<std::size_t>(k - 1)];
}

int TLineMemory::Top() {
    for (int k = LineMemorySize; k >= 1; --k)
        if (!(Entry(k).Type() == BlankType)) return k;
    return 0;
}

namespace {

// Moves the entries up by count (the oldest fall out) and stores rows last down to first as entries 1..count.
void StoreRows(TLineMemory& m, int first, int last) {
    const int count = last - first + 1;
    // Runs downwards so that each entry is read before it is overwritten: with count 3, entry 50
    // takes 47 and finally entry 4 takes 1.
    for (int k = LineMemorySize; k > count; --k) m.Entry(k) = m.Entry(k - count);
    for (int k = 1; k <= count; ++k) m.Entry(k).Take(last - k + 1);
}

}  // namespace

void DeleteAuxSetsOfName(std::string_view name, std::string_view type) {
    DeleteEddySet(0, name);
    if (type == "SCATR") DeleteScatterSet(0, name);
    else if (type == "MATRX") DeleteMatrixSet(0, name);
    else if (type == "RFCAV") DeleteCavitySet(0, name);
    else if (type == "MHELB") DeleteHelDipoleSet(0, name);
    else if (type == "EBEND") DeleteEBendSet(0, name);
    else if (type == "MHELQ" || type == "EHELQ") DeleteHelQuadSet(0, name);
    else if (type == "DWIGG") DeleteWigglerSet(0, name);
}

void UndeleteStore(int first, int last, int mode) {
    const int count = last - first + 1;
    if (count < 1 || count > LineMemorySize) return;
    TLineMemory& m = DeletedLineMemory;
    if (mode == 1) {
        const int top = m.Top();
        // With top 48 and count 5, over is 3 and entries 46 to 48 are handled before the shift
        // drops them. DeleteRows calls this before moving rows, so names in the rows being deleted
        // still count as used.
        const int over = top + count - LineMemorySize;
        for (int k = top; over > 0 && k >= top - over + 1; --k) {
            const TSavedRow& e = m.Entry(k);
            if (!UnitNameUsedElsewhere(e.Name().view(), 0, 0)) DeleteAuxSetsOfName(e.Name().view(), e.Type().view());
        }
        StoreRows(m, first, last);
    } else if (mode == 2) {
        for (int k = 1; k <= count; ++k) m.Entry(k).Put(last - k + 1);
        // Runs upwards for the same reason StoreRows runs downwards; the last count entries are
        // then blanked, since they would otherwise remain as duplicates.
        for (int k = 1; k <= LineMemorySize - count; ++k) m.Entry(k) = m.Entry(k + count);
        for (int k = LineMemorySize - count + 1; k <= LineMemorySize; ++k) m.Entry(k) = TSavedRow();
    }
}

void PasteStore(int first, int last, int mode) {
    const int count = last - first + 1;
    if (count < 1 || count > LineMemorySize) return;
    if (mode == 1) {
        StoreRows(PasteMemory, first, last);
    } else if (mode == 3) {
        for (int k = 1; k <= count; ++k) PasteMemory.Entry(k).Put(last - k + 1);
    }
}

bool PasteLimitExceeded() {
    const int n = SelRowLast - SelRowFirst + 1;
    if (n <= LineMemorySize) return false;
    MessageBox("Selected lines (" + StrInt(n, 5) + ") exceed the internal Copy/Cut & Paste memory (" +
                   StrInt(LineMemorySize, 5) + ").  PROCEED IN STAGES.",
               "NO ACTION", MB_OK | MB_ICONERROR);
    return true;
}

bool UnitNameUsedElsewhere(std::string_view name, int from, int to) {
    // With from and to both 0 this loop does nothing and the next starts at row 1, covering the
    // whole table.
    for (int i = 1; i <= from - 1 && i <= MaxPositions; ++i)
        if (UnitName[i] == name) return true;
    for (int i = std::max(to + 1, 1); i <= MaxPositions; ++i)
        if (UnitName[i] == name) return true;
    return false;
}

}  // namespace latticor
