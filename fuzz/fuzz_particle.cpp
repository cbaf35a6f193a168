// The particle file reader.
#include "ParticleHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    latticor::fuzz::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Has the same parameters as the map harness's lambda, so RunParticleInput can drive either
    // reader; this one has no momentum deviation to bind.
    const auto read = [](const std::string& file, int& count, int& live, int& status) {
        latticor::ReadParticleFile(file, count, live, status);
    };
    latticor::fuzz::RunParticleInput("particle", read, data, size);
    return 0;
}
