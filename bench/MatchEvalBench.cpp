// Speed of one evaluation of numerical matching on a 500-unit FODO transfer line (a gradient step of a series,
// the optics recalculation and the mismatch factor), beside the kernel passes it consists of (energy profile,
// element matrices, Twiss propagation, line chromaticity). Heap allocations per evaluation are counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FodoBenchLattice.h"
#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "matching/MatchObjective.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace {
std::atomic<long> Allocations{0};
}  // namespace

namespace {
void* CountedAllocation(std::size_t n) {
    ++Allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return CountedAllocation(n); }
void* operator new[](std::size_t n) { return CountedAllocation(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using namespace latticor;

void BuildLine500() {
    InstallBeamServices();
    bench::BuildFodoLattice(false, false);
    UnitCount = 500;
    IonName = "proton";
    WorkingWindow = "line";
    BetaX[1] = 10, AlphaX[1] = 0, BetaZ[1] = 5, AlphaZ[1] = 0;
    EmittanceX[1] = EmittanceZ[1] = 1;
    ScanLatticeContents();
    MatchVarCount = 1;
    MatchVars[1] = {1, 6};
    MatchVarLimits[1] = -10;
    MatchVarLimits[2] = 10;
    WeightExitBetaX = WeightExitAlphaX = 1;
    BetaX[UnitCount + 3] = 12;
}

void MatchEvaluation500(benchmark::State& state) {
    BuildLine500();
    double h = 1e-4;
    RecalcMatchOptics();
    long allocations = 0, evaluations = 0;
    for (auto _ : state) {
        const long before = Allocations.load();
        bool ok = false;
        StepMatchVariable(ok, 1, h);
        h = -h;
        RecalcMatchOptics();
        benchmark::DoNotOptimize(MismatchFactor());
        allocations += Allocations.load() - before;
        ++evaluations;
    }
    state.counters["allocations_per_evaluation"] = double(allocations) / double(evaluations ? evaluations : 1);
    if (!StatusFlags[TwissValid]) state.SkipWithError("the benchmark line was not propagated");
}
BENCHMARK(MatchEvaluation500)->Unit(benchmark::kMicrosecond);

void KernelPasses500(benchmark::State& state) {
    BuildLine500();
    for (auto _ : state) {
        int status = 1;
        EnergyProfile(status, true);
        ElemMatrices(false);
        PropagateTwiss(1, UnitCount, status);
        if (ChromaticityFormula == 1) LineChromaticity();
        else LineChromaticity2();
        benchmark::DoNotOptimize(BetaX[UnitCount + 1]);
    }
}
BENCHMARK(KernelPasses500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
