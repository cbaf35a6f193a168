// Speed of the periodic solution and the Twiss propagation on a ring of the largest size: 625 FODO cells of
// thick quadrupoles, drifts and sector bends and a closing marker (5001 units), matrices computed once.
#include <benchmark/benchmark.h>

#include "FodoBenchLattice.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace {

using namespace latticor;

void BuildRing() {
    bench::BuildFodoLattice(false, false);
    for (int k = 1; k <= UnitCount + 1; ++k) {
        EmittanceX[k] = EmittanceZ[k] = 1;
        Transmission[k] = 1;
    }
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
}

void PeriodicSolution5001(benchmark::State& state) {
    BuildRing();
    double cx = 0, cz = 0;
    for (auto _ : state) {
        PeriodicTwiss(cx, cz);
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double beta = BetaX[1];
        benchmark::DoNotOptimize(beta);
    }
    if (!PeriodicSolution) state.SkipWithError("the benchmark ring has no periodic solution");
}
BENCHMARK(PeriodicSolution5001);

void TwissPropagation5001(benchmark::State& state) {
    BuildRing();
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    if (!PeriodicSolution) state.SkipWithError("the benchmark ring has no periodic solution");
    int status = 0;
    for (auto _ : state) {
        PropagateTwiss(1, UnitCount, status);
        double tune = TuneX;
        benchmark::DoNotOptimize(tune);
    }
    state.SetItemsProcessed(state.iterations() * UnitCount);
}
BENCHMARK(TwissPropagation5001)->Unit(benchmark::kMicrosecond);

}  // namespace
