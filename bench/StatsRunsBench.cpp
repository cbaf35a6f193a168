// Speed of the closed-orbit statistics: 1000 random machines on a 200-unit FODO ring (25 cells) with random
// dipole errors on every magnet (quadrupole shifts, bend excitation and tilt), as the ring window's statistics
// command runs them. The run's two 100 ms pauses are part of the time.
#include <benchmark/benchmark.h>

#include "SmallFodoRing.h"
#include "core/Globals.h"
#include "errors/StatsRuns.h"

namespace {

using namespace latticor;

bool BuildRing() {
    bench::BuildSmallFodoRing(false);
    return bench::AnalyseSmallFodoRing();
}

void ClosedOrbitStatistics1000(benchmark::State& state) {
    if (!BuildRing()) {
        state.SkipWithError("the benchmark ring has no periodic solution");
        return;
    }
    TRandomDipoleErrors& e = Settings.RandomDipoleErrors;
    e.Cut = 2.236;
    e.QuadShiftX = e.QuadShiftZ = 1e-4;
    e.ExcitationX = 1e-3;
    e.DipoleTilt = 1e-3;
    StatPosition = 0;
    for (auto _ : state) {
        StatSetCount = 1000;
        MakeCOStatsSets({});
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double last = OrbitStatSets[1000][1];
        benchmark::DoNotOptimize(last);
    }
    if (StatSetCount != 1000 || OrbitStatSets[1000][1] == 0) state.SkipWithError("the run made no data sets");
}
BENCHMARK(ClosedOrbitStatistics1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
