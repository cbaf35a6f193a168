// Latticor: optics design of particle accelerators. Registers the working windows and runs the program.
#include "beam/BeamServices.h"
#include "beamui/BeamDataDialogs.h"
#include "core/Layout.h"
#include "shell/Program.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "frame/FrameWindows.h"
#include "exchangeui/ExchangeDialogs.h"
#include "analysis/AnalysisWindows.h"

int main(int argc, char** argv) {
    using namespace latticor;
    RegisterFrameWindows();
    RegisterExchangeDialogs();
    RegisterEditorWindows();
    RegisterBeamDataDialogs();
    RegisterAnalysisWindows();
    InstallBeamServices();
    TStartOptions options;
    options.LayoutCells = &LayoutCells;
    return LatticorMain(argc, argv, options);
}
