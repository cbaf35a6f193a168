// The particle file reader.
#include "ParticleHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    latticor::fuzz::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    latticor::fuzz::RunParticleInput("particle", latticor::ReadParticleFile, data, size);
    return 0;
}
