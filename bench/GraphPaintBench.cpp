// Speed of one paint of the transverse Twiss plot of a ring of the largest size (5001 units) into the plot's
// offscreen picture: frames, labels, both lattice bars, the stored graph read back and four curves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FodoBenchLattice.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "graphs/PltTwis1.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace {

using namespace latticor;

void TwissPlotPaint5001(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "latticor-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    Settings.TempFileStem = dir + "/QN001";
    bench::BuildFodoLattice(false, false);
    double total = 0;
    for (int k = 1; k <= UnitCount; ++k) total += UnitLength[k];
    UnitLength[UnitCount + 1] = total;
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
    double cx = 0, cz = 0;
    int status = 0;
    PeriodicTwiss(cx, cz);
    PropagateTwiss(1, UnitCount, status);
    ScaleToScreen();
    CreateDrawingTools();
    DisplayCode = "GT";
    TwissGraphCount = 0;
    {
        auto window = MakeForm<TTwissTranWnd>(nullptr);
        for (auto _ : state) {
            window->PaintPlot();
            benchmark::DoNotOptimize(window->Graph->Canvas().Pixel(PlotLeft, MainAxisY));
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(TwissPlotPaint5001)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
