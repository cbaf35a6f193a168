// The lattice reader (formats 2.0 to 4.x), called as the main window's Open does: first without accepting a
// newer format, then, when the file is newer, again accepting it as the user's Yes does.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"

using namespace latticor;

namespace {
fuzz::TSnapshot fresh;  // the start-up state every input starts from
bool dirty = false;     // the last input was read: the state must be reset
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fresh.Take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (dirty) {
        // Back to the start-up state: the copy holds everything the reader writes but the auxiliary sets.
        fresh.Restore();
        ClearAllAuxSets();
        dirty = false;
    }
    const std::string& file = fuzz::WriteInput(data, size);
    // A refused read leaves everything as it was: the rows its units reach and the rest of the state, and, for
    // one input in four, every row.
    const long rows = fuzz::WholeStateInput(data, size) ? MaxPositions : fuzz::AnnouncedUnits(data, size) + 3;
    int status = 0;
    ReadLatticeFile(file, status, false);
    if (status == StatusNewerFormat) {
        fuzz::ExpectUnchanged("lattice", fresh, status, rows);
        ReadLatticeFile(file, status, true);
    }
    if (status != 0) {
        fuzz::ExpectUnchanged("lattice", fresh, status, rows);
        return 0;
    }
    dirty = true;
    fuzz::ExpectFinite("lattice");
    return 0;
}
