// Speed of the closure of a distorted orbit at dp/p 0, as the ring window's closing dialog runs it: a 200-unit
// FODO ring (25 cells) with a horizontal and a vertical kick, the thin kick units inserted, the first guess the
// linear orbit of the kicks; its quadrupoles without (argument 0) or with sextupole components (1).
#include <benchmark/benchmark.h>

#include "SmallFodoRing.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitUnits.h"
#include "core/Globals.h"
#include "core/Reset.h"

namespace {

using namespace latticor;

// The ring with its kicks and their units, analysed, the tables holding the linear orbit of the kicks; false,
// the benchmark skipped, when it cannot be made.
bool Prepare(benchmark::State& state) {
    ResetLatticeData(0, false);
    DistortedOrbitOn = false;
    bench::BuildSmallFodoRing(state.range(0) != 0);
    TrackingAperture = 1.0;
    KickMemory[2 * 2 - 1] = 1e-4;
    KickMemory[2 * 3] = 5e-5;
    int status = 0;
    InsertOrbitUnits(status, true);
    if (status != OrbitUnitsInserted || !bench::AnalyseSmallFodoRing()) {
        state.SkipWithError("the ring has no periodic optics");
        return false;
    }
    DistortedOrbitOn = true;
    ClosedOrbitFromKicks(status);
    OrbitLong[1] = OrbitLong[2] = 0;
    return true;
}

void DistortedOrbitClosure(benchmark::State& state) {
    if (!Prepare(state)) return;
    const double start[4] = {OrbitX[1], OrbitX[2], OrbitZ[1], OrbitZ[2]};
    bool closedX = false, closedZ = false;
    for (auto _ : state) {
        OrbitX[1] = start[0], OrbitX[2] = start[1], OrbitZ[1] = start[2], OrbitZ[2] = start[3];
        OrbitLong[1] = OrbitLong[2] = 0;
        TrackClosureTurn();
        CloseOffAxisOrbit(closedX, closedZ);
        double x = OrbitX[1];
        benchmark::DoNotOptimize(x);
    }
    if (!closedX || !closedZ) state.SkipWithError("the orbit did not close");
}
BENCHMARK(DistortedOrbitClosure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One tracked turn of the closure.
void DistortedOrbitTurn(benchmark::State& state) {
    if (!Prepare(state)) return;
    for (auto _ : state) {
        TrackClosureTurn();
        double x = OrbitX[2 * UnitCount + 1];
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(DistortedOrbitTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
