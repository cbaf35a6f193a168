// Speed of the closure of a distorted orbit at dp/p 0, as the ring window's closing dialog runs it: a 200-unit
// FODO ring (25 cells) with sextupole components in its quadrupoles and a horizontal and a vertical kick, the
// thin kick units inserted, the first guess the linear orbit of the kicks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitUnits.h"
#include "core/Globals.h"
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
    double ek = 1.0, pc = 0;
    ParticleKinematics(ek, pc, true);
    KinEnergy[1] = ek;
    Momentum[1] = pc;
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
            SextK[i] = k == 0 ? 2.0 : (k == 4 ? -2.0 : 0.0);
            BendAngleX[i] = types[k][0] == 'S' ? 2 * std::numbers::pi / 50 : 0.0;
        }
    UnitCount = i;
    TrackingAperture = 1.0;
    KickMemory[2 * 2 - 1] = 1e-4;
    KickMemory[2 * 3] = 5e-5;
    int status = 0;
    InsertOrbitUnits(status, true);
    if (status != OrbitUnitsInserted) return false;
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

void DistortedOrbitClosure(benchmark::State& state) {
    if (!BuildRing()) {
        state.SkipWithError("the ring has no periodic optics");
        return;
    }
    DistortedOrbitOn = true;
    int status = 0;
    ClosedOrbitFromKicks(status);
    const double start[4] = {OrbitX[1], OrbitX[2], OrbitZ[1], OrbitZ[2]};
    bool closedX = false, closedZ = false;
    for (auto _ : state) {
        OrbitX[1] = start[0], OrbitX[2] = start[1], OrbitZ[1] = start[2], OrbitZ[2] = start[3];
        OrbitLong[1] = OrbitLong[2] = 0;
        TrackClosureTurn();
        CloseOffAxisOrbit(closedX, closedZ);
        benchmark::DoNotOptimize(OrbitX[1]);
    }
    if (!closedX || !closedZ) state.SkipWithError("the orbit did not close");
}
BENCHMARK(DistortedOrbitClosure)->Unit(benchmark::kMillisecond);

// One tracked turn of the closure.
void DistortedOrbitTurn(benchmark::State& state) {
    if (!BuildRing()) {
        state.SkipWithError("the ring has no periodic optics");
        return;
    }
    DistortedOrbitOn = true;
    int status = 0;
    ClosedOrbitFromKicks(status);
    OrbitLong[1] = OrbitLong[2] = 0;
    for (auto _ : state) {
        TrackClosureTurn();
        benchmark::DoNotOptimize(OrbitX[2 * UnitCount + 1]);
    }
}
BENCHMARK(DistortedOrbitTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
