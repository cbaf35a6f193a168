// The MAD-X reader, into an emptied lattice as the loading dialog does; the first input byte chooses normal
// or strict signs. A refused file must leave the tables as they were; any decoded one no Inf or NaN.
#include <cstdint>

#include "FuzzSupport.h"
#include "exchange/LoadMadX.h"

using namespace latticor;

namespace {
fuzz::TSnapshot fresh;
bool dirty = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fresh.Take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (dirty) {
        // Back to the start-up state: only what the last input changed is written back, of the row tables only
        // the rows of the lattice it decoded and the three behind it, of the results only the beam's row 1 (the
        // reader writes no other, and no auxiliary set). Anything else left behind would show as a change at
        // the next refused input.
        fresh.Restore(UnitCount + 3, 1);
        dirty = false;
    }
    TMadxDecodeResult result;
    const int status = LoadMadxFile(fuzz::WriteInput(data + 1, size - 1), (data[0] & 1) != 0, result);
    if (status != 0 || result.Refused) {
        fuzz::ExpectUnchanged("madx", fresh, status != 0 ? status : result.ResultCode);
        return 0;
    }
    dirty = true;
    fuzz::ExpectFinite("madx", fuzz::TFiniteScope::Lattice);
    MadxResultLines(result, (data[0] & 1) != 0);
    return 0;
}
