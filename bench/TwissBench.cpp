// Speed of the periodic solution and the Twiss propagation on a ring of the largest size: 625 FODO cells of
// thick quadrupoles, drifts and sector bends and a closing marker (5001 units), matrices computed once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace {

using namespace latticor;

void BuildRing() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = 0.9382720882;
    const double ek = 1.0, p = std::sqrt(ek * ek + 2 * ek * RestMass);
    const char* types[8] = {"QUADR", "DRIFT", "SBEND", "DRIFT", "QUADR", "DRIFT", "SBEND", "DRIFT"};
    const char* names[8] = {"QF", "D1", "B", "D1", "QD", "D1", "B", "D1"};
    const double lengths[8] = {0.5, 0.5, 2.0, 0.5, 0.5, 0.5, 2.0, 0.5};
    int i = 0;
    for (int cell = 0; cell < 625; ++cell)
        for (int k = 0; k < 8; ++k) {
            ++i;
            UnitType[i] = types[k];
            UnitName[i] = names[k];
            UnitLength[i] = lengths[k];
            NormalisedDef[i] = true;
            QuadK[i] = k == 0 ? -0.8 : (k == 4 ? 0.8 : 0.0);
            BendAngleX[i] = types[k][0] == 'S' ? 2 * std::numbers::pi / 1250 : 0.0;
        }
    ++i;
    UnitType[i] = "MARK";
    UnitName[i] = "END";
    UnitCount = i;
    for (int k = 1; k <= UnitCount + 1; ++k) {
        KinEnergy[k] = ek;
        Momentum[k] = p;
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
        benchmark::DoNotOptimize(BetaX[1]);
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
        benchmark::DoNotOptimize(TuneX);
    }
    state.SetItemsProcessed(state.iterations() * UnitCount);
}
BENCHMARK(TwissPropagation5001)->Unit(benchmark::kMicrosecond);

}  // namespace
