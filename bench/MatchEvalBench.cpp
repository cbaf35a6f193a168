// Speed of one evaluation of numerical matching on a 500-unit FODO transfer line (a gradient step of a series,
// the optics recalculation and the mismatch factor), beside the kernel passes it consists of (energy profile,
// element matrices, Twiss propagation, line chromaticity). Heap allocations per evaluation are counted.
#include <benchmark/benchmark.h>

#include "FodoBenchLattice.h"
#include "HeapCount.h"
#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "matching/MatchObjective.h"
#include "matching/SearchRuns.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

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
        const long before = bench::HeapCount.Allocations;
        bool ok = false;
        StepMatchVariable(ok, 1, h);
        h = -h;
        RecalcMatchOptics();
        benchmark::DoNotOptimize(MismatchFactor());
        allocations += bench::HeapCount.Allocations - before;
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
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double beta = BetaX[UnitCount + 1];
        benchmark::DoNotOptimize(beta);
    }
}
BENCHMARK(KernelPasses500)->Unit(benchmark::kMicrosecond);

// The lattice objective with its recalculations counted.
class TCountedObjective final : public TMatchObjective {
public:
    long Evaluations = 0;
    int VariableCount() const override { return lattice_.VariableCount(); }
    bool Step(int i, double h) override { return lattice_.Step(i, h); }
    bool Set(int i, double x) override { return lattice_.Set(i, x); }
    double Get(int i) const override { return lattice_.Get(i); }
    double BaseStep(int i) const override { return lattice_.BaseStep(i); }
    double GradientStep(int i) const override { return lattice_.GradientStep(i); }
    double LowerLimit(int i) const override { return lattice_.LowerLimit(i); }
    double UpperLimit(int i) const override { return lattice_.UpperLimit(i); }
    void Recalculate() override {
        ++Evaluations;
        lattice_.Recalculate();
    }
    double Factor() const override { return lattice_.Factor(); }

private:
    TLatticeMatchObjective lattice_;
};

// Ends a call after one cycle: 2n iterations.
struct TOneCycle final : TSearchTrace {
    int Left;
    explicit TOneCycle(int n) : Left(2 * n) {}
    bool Proceed() override { return Left-- > 0; }
};

// One cycle of Run 2 (the simplex built and 2n iterations), Run 3 or Run 4 on the 500-unit line with the two
// quadrupole series as variables, from the same starting point each time; the evaluations are counted.
void SearchCycle500(benchmark::State& state) {
    const int run = int(state.range(0));
    BuildLine500();
    MatchVarCount = 2;
    MatchVars[2] = {5, 6};
    // Limits that keep every trial point of the line searches a stable focusing.
    MatchVarLimits[1] = -0.9, MatchVarLimits[2] = -0.7;
    MatchVarLimits[3] = 0.7, MatchVarLimits[4] = 0.9;
    WeightExitBetaZ = WeightExitAlphaZ = 1;
    bool set = false;
    SetMatchVariable(set, 1, -0.81);
    SetMatchVariable(set, 2, 0.79);
    RecalcMatchOptics();
    // The wanted exit optics: those of the slightly moved series.
    BetaX[UnitCount + 3] = BetaX[UnitCount + 1], AlphaX[UnitCount + 3] = AlphaX[UnitCount + 1];
    BetaZ[UnitCount + 3] = BetaZ[UnitCount + 1], AlphaZ[UnitCount + 3] = AlphaZ[UnitCount + 1];
    StepGradient = 0.01;
    long evaluations = 0, cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = false;
        SetMatchVariable(ok, 1, -0.8);
        SetMatchVariable(ok, 2, 0.8);
        RecalcMatchOptics();
        TCountedObjective objective;
        TOneCycle trace(2);
        state.ResumeTiming();
        int bad = 0;
        if (run == 2) RunSimplexCycle(objective, trace, bad);
        else if (run == 3) RunConjGradCycle(objective, trace);
        else RunVectorDirCycle(objective, trace);
        evaluations += objective.Evaluations;
        ++cycles;
    }
    state.counters["evaluations_per_cycle"] = double(evaluations) / double(cycles ? cycles : 1);
    state.counters["evaluations"] = benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(SearchCycle500)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
