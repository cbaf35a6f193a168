// The kick file reader.
#include "KickHarness.h"

namespace {
auto harness = latticor::fuzz::KickHarness("kick", [](const std::string& file, int& status) {
    // Dropped after the call: the harness judges only status and tables.
    int kind = 0;
    latticor::ReadKickFile(file, status, kind);
});
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness.Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // First byte 7 gives 7 % 3 = 1, Quad; an empty input is skipped.
    harness.Run(data, size);
    return 0;
}
