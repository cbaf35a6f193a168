// The import of a lattice file's units at an insertion point, into the example ring as the editor's Import
// does: without accepting a newer format first, then accepting it. The insertion point comes from the input's
// first byte, so that the start, the middle and the end of the lattice and points outside it are all tried.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/UnitRow.h"

using namespace latticor;

namespace {
TStateBackup* base = nullptr;  // of the example ring every input is imported into: all but the row tables
fuzz::TSnapshot fresh;         // the example ring, row tables included
bool dirty = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fuzz::LoadBaseLattice(fuzz::ExamplesDir() + "/fodo-ring.lat");
    base = new TStateBackup;
    KeepLatticeState(*base, 0);
    fresh.Take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (dirty) {
        base->Restore();
        fresh.Restore();
        dirty = false;
    }
    // 0 and N + 2 lie outside the lattice; the others spread over 1 .. N + 1.
    const int n = UnitCount;
    const int choice = data[0];
    const int row = choice == 0 ? 0 : choice == 255 ? n + 2 : 1 + (choice - 1) * n / 253;
    const std::string& file = fuzz::WriteInput(data + 1, size - 1);
    // A refused import leaves everything as it was: the rows that the ring's units and the file's reach, moved up,
    // and the rest of the state, and, for one input in four, every row.
    const long rows = fuzz::WholeStateInput(data, size) ? MaxPositions
                                                        : n + 2 * fuzz::AnnouncedUnits(data + 1, size - 1) + 3;
    int status = 0;
    ImportLatticeFile(file, status, row, false);
    if (status == StatusNewerFormat) {
        fuzz::ExpectUnchanged("import", fresh, status, rows);
        ImportLatticeFile(file, status, row, true);
    }
    if (status != 0) {
        fuzz::ExpectUnchanged("import", fresh, status, rows);
        return 0;
    }
    dirty = true;
    fuzz::ExpectFinite("import");
    return 0;
}
