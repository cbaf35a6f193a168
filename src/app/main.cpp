// Latticor: optics design of particle accelerators. Registers the working windows and runs the program.
#include "aidsui/AidWindows.h"
#include "beam/BeamServices.h"
#include "beamui/BeamDataDialogs.h"
#include "core/Layout.h"
#include "shell/Program.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "eps/EpsWriter.h"
#include "errorsui/ErrorsWindows.h"
#include "frame/FrameWindows.h"
#include "exchangeui/ExchangeDialogs.h"
#include "analysis/AnalysisWindows.h"
#include "graphs/GraphWindows.h"
#include "matching/MatchingDialogs.h"
#include "matchingui/MatchingWindows.h"
#include "trackingui/TrackingWindows.h"

// Start-up proceeds in two stages: every window and dialog group is registered and the EPS writer
// and beam routines are installed as callbacks, then control passes to LatticorMain with the
// command line and the start options. Nothing is registered after that call, so a new group
// belongs ahead of it.
int main(int argc, char** argv) {
    using namespace latticor;
    RegisterFrameWindows();
    RegisterExchangeDialogs();
    RegisterEditorWindows();
    RegisterBeamDataDialogs();
    RegisterAnalysisWindows();
    RegisterGraphWindows();
    RegisterMatchingDialogs();
    RegisterMatchingWindows();
    SetGraphEpsWriter(&WriteGraphEps);
    RegisterErrorsWindows();
    InstallBeamServices();
    RegisterAidWindows();
    RegisterTrackingWindows();
    TStartOptions options;
    options.LayoutCells = &LayoutCells;
    // Its result becomes the exit code of the process.
    return LatticorMain(argc, argv, options);
}
