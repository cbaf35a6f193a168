// Speed of the ring window's re-analysis after a cell edit on a ring of the largest size (625 FODO cells and a
// closing marker, 5001 units): the driver's matrices, survey, periodic solution, Twiss with chromaticity and
// transition energy, sigma matrices and the longitudinal stage, as the ring window runs them.
#include <benchmark/benchmark.h>

#include "FodoBenchLattice.h"
#include "analysis/CalcDriver.h"
#include "beam/BeamServices.h"
#include "core/Globals.h"
#include "core/Reset.h"

namespace {

using namespace latticor;

void RingRecalculation5001(benchmark::State& state) {
    InstallBeamServices();
    bench::BuildFodoLattice(false, false);
    IonName = "proton";
    for (int k = 1; k <= UnitCount + 1; ++k) Transmission[k] = 1;
    EmittanceX[1] = EmittanceZ[1] = 1;
    EmittanceLong[1] = 100;
    ScanLatticeContents();
    WorkingWindow = "ring";
    ChromaticityFormula = 2;
    int status = 1;
    double edit = 0;
    for (auto _ : state) {
        // The cell edit: one focusing quadrupole a little stronger.
        QuadK[1] = -0.8 * (1 + 1e-4 * edit);
        edit = edit > 10 ? 0 : edit + 1;
        for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
        CalcOptics(status, nullptr, true, true, true, true);
        if (RFOn) CalcLongTwiss(status, nullptr);
        if (status == 1 && StatusFlags[TwissValid]) SaveEntryConditions();
        // A copy: the library's DoNotOptimize may write a register's garbage back into what it is given.
        double sigma = Sigma11[UnitCount + 1];
        benchmark::DoNotOptimize(sigma);
    }
    if (!StatusFlags[TwissValid] || !StatusFlags[SigmaValid] || !ClosedRing)
        state.SkipWithError("the benchmark ring was not analysed in full");
}
BENCHMARK(RingRecalculation5001)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
