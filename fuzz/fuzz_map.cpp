// The map file reader; every point gets the momentum deviation the map window passes.
#include "ParticleHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    latticor::fuzz::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = [](const std::string& file, int& count, int& live, int& status) {
        latticor::ReadMapFile(file, count, live, 1e-3, status);
    };
    latticor::fuzz::RunParticleInput("map", read, data, size);
    return 0;
}
