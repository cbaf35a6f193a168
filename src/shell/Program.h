// The program block: start-up in its fixed order, the message loop, and the exit clean-up.
#pragma once

namespace latticor {

struct TStartOptions {
    // Lays out the data-sheet cells from the layout units (installed by the program, which links the sheet).
    void (*LayoutCells)(int mode) = nullptr;
    // How long the splash form stays after the main form has opened [ms].
    int SplashMilliseconds = 2000;
};

// Runs start-up up to the message loop; false when the start failed (the message has been shown and the exit
// clean-up has run).
bool StartProgram(int argc, char** argv, const TStartOptions& options);
// Runs the message loop, then the exit clean-up; returns the process's exit code.
int RunProgram();
// Start-up, message loop and exit.
int LatticorMain(int argc, char** argv, const TStartOptions& options);

}  // namespace latticor
