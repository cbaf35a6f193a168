// The misalignment file reader.
#include "KickHarness.h"

namespace {
// Lives at namespace scope because both entry points use it: libFuzzer calls the initializer once,
// before the first input reaches Run.
auto harness = latticor::fuzz::KickHarness("misalign", [](const std::string& file, int& status) {
    latticor::ReadMisalignFile(file, status);
});
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness.Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness.Run(data, size);
    return 0;
}
