// The TRACE-3D reader, as the loading dialog calls it. A refused file must leave the tables as they were; any
// decoded one no Inf or NaN.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AuxSets.h"
#include "exchange/LoadTr3D.h"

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
    if (dirty) {
        // Back to the start-up state: only what the last input changed is written back.
        fresh.Restore();
        ClearAllAuxSets();
        dirty = false;
    }
    TTrace3DDecodeResult result;
    const int status = LoadTrace3DFile(fuzz::WriteInput(data, size), result);
    if (status != 0 || result.Refused) {
        fuzz::ExpectUnchanged("trace3d", fresh, status);
        return 0;
    }
    dirty = true;
    fuzz::ExpectFinite("trace3d");
    return 0;
}
