// Speed of one hidden-surface pass of the three-dimensional geometry view over a ring of 1000 units: the
// projection of every slot, the depth order and the solids drawn far to near into the offscreen picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FodoBenchLattice.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "graphs/Plt_Geom.h"
#include "optics/Survey.h"

namespace {

using namespace latticor;

void Geometry3DHiddenPass1000(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "latticor-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    Settings.TempFileStem = dir + "/QN001";
    bench::BuildFodoLattice(false, false);
    UnitCount = 1000;
    int status = 0;
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
    ScaleToScreen();
    GraphWidth = 1024;  // the plot of a 1024-wide window, whatever the screen the benchmark meets
    ComputeGraphUnits();
    CreateDrawingTools();
    DisplayCode = "G4";
    GeometryGraphCount = 0;
    {
        auto window = MakeForm<TGeomWnd>(nullptr);
        window->Show();
        window->LayoutGraphWindow();
        window->WireMode = false;
        window->PaintPlot();  // the view, its scale and centre shifts
        TCanvas& canvas = window->Graph->Canvas();
        for (auto _ : state) {
            int pass = 0;
            window->DrawLatticeSolids(canvas, ScreenPenLine1, false, 2, 1, UnitCount, 4, 6, pass);
            benchmark::DoNotOptimize(canvas.Pixel(CentrePanelX, MainAxisY));
        }
        state.counters["width"] = canvas.Width();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(Geometry3DHiddenPass1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
