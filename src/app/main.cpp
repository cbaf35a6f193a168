// Latticor: optics design of particle accelerators. Registers the working windows and runs the program.
#include "aidsui/AidWindows.h"
#include "beam/BeamServices.h"
#include "core/Layout.h"
#include "shell/Program.h"
#include "datasheet/SheetGeometry.h"
#include "frame/FrameWindows.h"

int main(int argc, char** argv) {
    using namespace latticor;
    RegisterFrameWindows();
    InstallBeamServices();
    RegisterAidWindows();
    TStartOptions options;
    options.LayoutCells = &LayoutCells;
    return LatticorMain(argc, argv, options);
}
