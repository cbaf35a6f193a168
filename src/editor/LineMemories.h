// The edit window's two memories of up to 50 lattice rows (deleted lines for undelete, copied or cut lines for
// paste), the test whether a unit name still occurs in the lattice, and the bracket pair put around lines.
#pragma once

#include <string_view>
#include <vector>

#include "core/UnitRow.h"

namespace latticor {

constexpr int LineMemorySize = 50;

// Up to 50 saved rows, entry 1 the newest; a saved row holds the unit data, kicks and misalignments of a row.
class TLineMemory {
public:
    // Every entry empty (a cleared row).
    void Clear();
    TSavedRow& Entry(int k);
    // The highest entry whose type key is not blank (0 when the memory is empty).
    int Top();

private:
    std::vector<TSavedRow> entries_;
};

inline TLineMemory DeletedLineMemory;
inline TLineMemory PasteMemory;
inline int PasteLineCount = 0;

// Mode 1 stores rows first..last (at most 50) in the deleted-line memory, the last row as entry 1; entries
// pushed out of the memory take their auxiliary sets with them when their name no longer occurs in the lattice.
// Mode 2 writes the newest last - first + 1 entries back into rows first..last and empties as many.
void UndeleteStore(int first, int last, int mode);
// Mode 1 stores rows first..last in the paste memory; mode 3 writes the newest entries into rows first..last.
void PasteStore(int first, int last, int mode);
// True, after its "NO ACTION" message, when the selected rows are more than the paste memory holds.
bool PasteLimitExceeded();
// Whether name is the UnitName of a row outside from..to (from = to = 0: of any row of the table).
bool UnitNameUsedElsewhere(std::string_view name, int from, int to);
// Deletes the eddy-current set of name and the auxiliary set that the type key owns.
void DeleteAuxSetsOfName(std::string_view name, std::string_view type);

}  // namespace latticor
