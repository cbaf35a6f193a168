// Speed of decoding MAD-X files: 3000 variables, immediate and deferred ones in chains, with element
// definitions using them and a sequence of 5000 members placed by expressions of the variables. A sequence of
// 5000 members needs 10001 units, more than the lattice table holds, so that file is decoded in full and then
// refused; the file with 2400 members fits and fills the table.
#include <benchmark/benchmark.h>

#include <string>

#include "core/Globals.h"
#include "exchange/LoadMadX.h"

namespace {

using namespace latticor;

// Every third variable deferred (deferred: every variable).
std::string MadxFile(int variables, int members, bool deferred) {
    std::string s = "title, \"Benchmark lattice\";\nbeam, particle=proton, energy=2.0;\n";
    s += "v1 = 0.1;\n";
    for (int k = 2; k <= variables; ++k) {
        const std::string v = "v" + std::to_string(k), w = "v" + std::to_string(k - 1);
        s += v + (deferred || k % 3 == 0 ? " := " : " = ") + w + "*1.0001 + 0.5E-4/" + std::to_string(k) + ";\n";
    }
    const std::string last = "v" + std::to_string(variables);
    s += "dl := 7.0/4;\nqf: quadrupole, l=0.5, k1:=" + last + "*2;\nqd: quadrupole, l=0.5, k1:=-" + last + "*2;\n";
    s += "b: sbend, l=2.0, angle:=twopi/" + std::to_string(members / 2) + ";\n";
    s += "ring: sequence, l=" + std::to_string(members / 4 * 7) + ", refer=entry;\n";
    const char* names[] = {"qf", "b", "qd", "b"};
    const double offsets[] = {0, 1.0, 3.5, 4.5};
    for (int m = 0; m < members; ++m)
        s += std::string(names[m % 4]) + ", at=" + std::to_string(m / 4) + "*dl*4 + " + std::to_string(offsets[m % 4]) +
             ";\n";
    return s + "endsequence;\nuse, sequence=ring;\n";
}

void ClearLattice() {
    for (int r = 1; r <= MaxPositions; ++r) CopyUnitRow(r, 0);
    UnitCount = 0;
}

void Decode(benchmark::State& state, int members, bool deferred) {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    ClearLattice();
    const std::string file = MadxFile(3000, members, deferred);
    TMadxDecodeResult r;
    int units = 0;
    for (auto _ : state) {
        DecodeMadxFile(file, false, r);
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        int result = r.ResultCode;
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        units = UnitCount;
        ClearLattice();
        state.ResumeTiming();
    }
    state.counters["units"] = units;
    state.counters["result"] = r.ResultCode;
    state.SetLabel(r.Refused ? "refused: more than the table holds" : "loaded");
}

void Decode3000VariablesAnd5000MemberSequence(benchmark::State& state) { Decode(state, 5000, false); }
BENCHMARK(Decode3000VariablesAnd5000MemberSequence)->Unit(benchmark::kMillisecond);

void Decode3000VariablesAnd2400MemberSequence(benchmark::State& state) { Decode(state, 2400, false); }
BENCHMARK(Decode3000VariablesAnd2400MemberSequence)->Unit(benchmark::kMillisecond);

void Decode3000DeferredVariablesAnd5000MemberSequence(benchmark::State& state) { Decode(state, 5000, true); }
BENCHMARK(Decode3000DeferredVariablesAnd5000MemberSequence)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
