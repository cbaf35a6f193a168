// Memory of decoding large MAD-X files: the peak of the heap the decoding holds, per byte of input, for files
// of one assignment repeated, of millions of distinct variables, of deferred chains and of a ring's sequence
// with its strength file. The program counts every allocation through its own operator new.
#include <benchmark/benchmark.h>

#include <string>

#include "HeapCount.h"
#include "core/Globals.h"
#include "exchange/LoadMadX.h"

namespace {

using namespace latticor;

// "x = 1;" on every line.
std::string RepeatedAssignment(std::size_t bytes) {
    std::string s;
    s.reserve(bytes + 16);
    while (s.size() < bytes) s += "x = 1;\n";
    return s;
}

// Distinct variables, each given a number.
std::string DistinctVariables(int n) {
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 16);
    for (int k = 1; k <= n; ++k) s += "v" + std::to_string(k) + " = " + std::to_string(k % 1000) + ";\n";
    return s;
}

// A chain of deferred variables, each from the one before.
std::string DeferredChain(int n) {
    std::string s = "v0 = 1;\n";
    s.reserve(static_cast<std::size_t>(n) * 28);
    for (int k = 1; k <= n; ++k) s += "v" + std::to_string(k) + " := v" + std::to_string(k - 1) + " * 1.000001;\n";
    return s;
}

// A ring as large rings are written: a strength file of knobs and element strengths with comments, element
// classes, and a sequence of labelled members placed by expressions. Its 1200 members fit the lattice table.
std::string RingWithStrengths(int knobs) {
    std::string s = "! strengths\nbeam, particle=proton, energy=450;\n";
    s.reserve(static_cast<std::size_t>(knobs) * 60 + 200000);
    for (int k = 1; k <= knobs; ++k)
        s += "kq.k" + std::to_string(k) + " := 0.0081 + kq.d * " + std::to_string(k % 97) + "e-5 ; ! knob " +
             std::to_string(k) + "\n";
    s += "kq.d = 1;\nlq = 3.1;\nlb = 14.3;\nab := twopi / 1000;\n";
    s += "mq: quadrupole, l := lq;\nmb: sbend, l := lb, angle := ab;\n";
    s += "ring: sequence, l = 26658.8832, refer = centre;\n";
    for (int m = 0; m < 1200; ++m) {
        const std::string n = std::to_string(m);
        if (m % 2 == 0)
            s += "mq." + n + ".b1: mq, k1 := kq.k" + std::to_string(m % knobs + 1) + ", at = " + n + " * 13.3294416;\n";
        else
            s += "mb." + n + ".b1: mb, at = " + n + " * 13.3294416;\n";
    }
    return s + "endsequence;\nuse, sequence = ring;\n";
}

void ClearLattice() {
    for (int r = 1; r <= MaxPositions; ++r) CopyUnitRow(r, 0);
    UnitCount = 0;
}

void DecodeMeasured(benchmark::State& state, const std::string& file) {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    ClearLattice();
    std::size_t peak = 0;
    TMadxDecodeResult r;
    for (auto _ : state) {
        const std::size_t before = bench::HeapCount.LiveBytes;
        bench::HeapCount.PeakBytes = before;
        DecodeMadxFile(file, false, r);
        peak = bench::HeapCount.PeakBytes - before;
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        int result = r.ResultCode;
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        ClearLattice();
        state.ResumeTiming();
    }
    state.counters["input_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(file.size());
    state.counters["result"] = r.ResultCode;
}

void RepeatedAssignment10MB(benchmark::State& state) { DecodeMeasured(state, RepeatedAssignment(10'000'000)); }
BENCHMARK(RepeatedAssignment10MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void RepeatedAssignment40MB(benchmark::State& state) { DecodeMeasured(state, RepeatedAssignment(40'000'000)); }
BENCHMARK(RepeatedAssignment40MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void DistinctVariables4M(benchmark::State& state) { DecodeMeasured(state, DistinctVariables(4'000'000)); }
BENCHMARK(DistinctVariables4M)->Unit(benchmark::kMillisecond)->Iterations(1);

void DeferredChain1M(benchmark::State& state) { DecodeMeasured(state, DeferredChain(1'000'000)); }
BENCHMARK(DeferredChain1M)->Unit(benchmark::kMillisecond)->Iterations(1);

void RingWith500kKnobs(benchmark::State& state) { DecodeMeasured(state, RingWithStrengths(500'000)); }
BENCHMARK(RingWith500kKnobs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
