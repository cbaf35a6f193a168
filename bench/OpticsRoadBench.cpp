// Speed of the optics a ring analysis runs on the largest ring, 5001 units each named apart (no matrix reuse):
// the uncoupled road (element matrices and products, periodic solution, Twiss propagation, chromaticity), the
// Teng-Edwards periodic solution and propagation, and the radiation integrals.
#include <benchmark/benchmark.h>

#include "FodoBenchLattice.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/RadiationIntegrals.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace {

using namespace latticor;

void BuildRing() {
    bench::BuildFodoLattice(true, true);
    for (int k = 1; k <= UnitCount + 1; ++k) {
        EmittanceX[k] = EmittanceZ[k] = 1;
        Transmission[k] = 1;
    }
    WorkingWindow = "ring";
    ClosedRing = true;
    double C = 0;
    for (int i = 1; i <= UnitCount; ++i) C += UnitLength[i];
    UnitLength[UnitCount + 1] = C;
}

bool UncoupledRoad(int formula) {
    ElemMatrices(false);
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    if (!PeriodicSolution) return false;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    if (formula == 1)
        RingChromaticity();
    else
        RingChromaticity2();
    return true;
}

void UncoupledRoad(benchmark::State& state) {
    BuildRing();
    const int formula = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!UncoupledRoad(formula)) state.SkipWithError("the benchmark ring has no periodic solution");
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double chromX = ChromX;
        benchmark::DoNotOptimize(chromX);
    }
}
BENCHMARK(UncoupledRoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void TengEdwardsRing5001(benchmark::State& state) {
    BuildRing();
    ElemMatrices(false);
    for (auto _ : state) {
        int status = 0, failedAt = 0;
        TengEdwardsRing(status, failedAt);
        if (status != 1) state.SkipWithError("the benchmark ring has no Teng-Edwards solution");
        double tune = TuneMode1;
        benchmark::DoNotOptimize(tune);
    }
}
BENCHMARK(TengEdwardsRing5001)->Unit(benchmark::kMillisecond);

void RadiationIntegrals5001(benchmark::State& state) {
    BuildRing();
    if (!UncoupledRoad(2)) state.SkipWithError("the benchmark ring has no periodic solution");
    GammaTransition = MomentumCompaction();
    for (auto _ : state) {
        double I1, I2, I3, I4x, I4z, I5;
        RadiationIntegralsBends(I1, I2, I3);
        RadiationIntegralsTwiss(I4x, I4z, I5);
        benchmark::DoNotOptimize(I5);
    }
}
BENCHMARK(RadiationIntegrals5001)->Unit(benchmark::kMillisecond);

}  // namespace
