// Speed of the element-matrix pass with its whole-lattice products on a lattice of the largest size: 625 FODO
// cells of thick quadrupoles, drifts and sector bends with edges, and a closing marker (5001 units).
#include <benchmark/benchmark.h>

#include "FodoBenchLattice.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"

namespace {

using namespace latticor;

// uniqueNames: every unit its own name, so that no matrix is shared by a series.
void RunElemMatrices(benchmark::State& state, bool uniqueNames) {
    bench::BuildFodoLattice(uniqueNames, true);
    for (auto _ : state) {
        ElemMatrices(false);
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double r11 = R11[UnitCount + 1];
        benchmark::DoNotOptimize(r11);
    }
    state.SetItemsProcessed(state.iterations() * UnitCount);
}

void ElemMatricesSeries(benchmark::State& state) { RunElemMatrices(state, false); }
BENCHMARK(ElemMatricesSeries)->Unit(benchmark::kMillisecond);

void ElemMatricesUniqueNames(benchmark::State& state) { RunElemMatrices(state, true); }
BENCHMARK(ElemMatricesUniqueNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
