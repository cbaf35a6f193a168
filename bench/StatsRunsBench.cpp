// Speed of the closed-orbit statistics: 1000 random machines on a 200-unit FODO ring (25 cells) with random
// dipole errors on every magnet (quadrupole shifts, bend excitation and tilt), as the ring window's statistics
// command runs them. The run's two 100 ms pauses are part of the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "errors/StatsRuns.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace {

using namespace latticor;

bool BuildRing() {
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = ProtonMass;
    IonName = "proton";
    KinEnergy[1] = 1.0;
    const char* types[8] = {"QUADR", "DRIFT", "SBEND", "DRIFT", "QUADR", "DRIFT", "SBEND", "DRIFT"};
    const char* names[8] = {"QF", "D1", "B", "D1", "QD", "D1", "B", "D1"};
    const double lengths[8] = {0.5, 0.5, 2.0, 0.5, 0.5, 0.5, 2.0, 0.5};
    int i = 0;
    for (int cell = 0; cell < 25; ++cell)
        for (int k = 0; k < 8; ++k) {
            ++i;
            UnitType[i] = types[k];
            UnitName[i] = names[k];
            UnitLength[i] = lengths[k];
            NormalisedDef[i] = true;
            QuadK[i] = k == 0 ? -0.8 : (k == 4 ? 0.8 : 0.0);
            BendAngleX[i] = types[k][0] == 'S' ? 2 * std::numbers::pi / 50 : 0.0;
        }
    UnitCount = i;
    int status = 0;
    EnergyProfile(status, true);
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    if (!PeriodicSolution) return false;
    PropagateTwiss(1, UnitCount, status);
    return status == 1;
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
        benchmark::DoNotOptimize(OrbitStatSets[1000][1]);
    }
    if (StatSetCount != 1000 || OrbitStatSets[1000][1] == 0) state.SkipWithError("the run made no data sets");
}
BENCHMARK(ClosedOrbitStatistics1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
