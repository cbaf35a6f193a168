// Speed of opening a lattice file of the table's full 5001 units (and of a quarter and half of them, to show how
// the time grows with the file), written by the program's own writer and read back by its reader.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/Startup.h"

namespace {

using namespace latticor;

// A FODO line of units quadrupoles, drifts and bends, written to a file of its own in a private directory.
std::string WrittenLattice(int units) {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    Settings = TSettings{};
    SetBeamDefaults();
    ResetLatticeData(0, true);
    const char* names[] = {"QF", "D1", "B1", "D1", "QD", "D1", "B1", "D1"};
    const char* types[] = {"QUADR", "DRIFT", "SBEND", "DRIFT", "QUADR", "DRIFT", "SBEND", "DRIFT"};
    for (int i = 1; i <= units; ++i) {
        CopyUnitRow(i, 0);
        const int k = (i - 1) % 8;
        UnitName[i] = names[k];
        UnitType[i] = types[k];
        UnitLength[i] = k == 2 || k == 6 ? 2.0 : 0.5;
        if (k == 0) QuadK[i] = -1.2;
        if (k == 4) QuadK[i] = 1.2;
        if (k == 2 || k == 6) BendAngleX[i] = 0.01;
    }
    UnitCount = units;
    CountUnits();
    StatusFlags[LatticePresent] = true;
    char pattern[] = "/tmp/latticor-bench-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) return {};
    const std::string file = std::string(dir) + "/bench" + std::to_string(units) + ".lat";
    SaveFormat = 4.0;
    int status = 0;
    WriteLatticeFile(file, status, false, 0);
    return status == 0 ? file : std::string();
}

void OpenLattice(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    const std::string file = WrittenLattice(units);
    if (file.empty()) {
        state.SkipWithError("the lattice file could not be written");
        return;
    }
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetLatticeData(0, true);
        state.ResumeTiming();
        ReadLatticeFile(file, status, false);
        benchmark::DoNotOptimize(UnitCount);
    }
    state.counters["units"] = UnitCount;
    state.counters["status"] = status;
    if (status != 0 || UnitCount != units)
        state.SkipWithError(("the lattice was not read back whole: status " + std::to_string(status) + ", " +
                             std::to_string(UnitCount) + " units").c_str());
    if (!std::getenv("KEEP")) std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(OpenLattice)->Arg(1250)->Arg(2500)->Arg(5001)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
