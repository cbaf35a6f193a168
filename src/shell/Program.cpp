// The program block.
#include "shell/Program.h"

#include <string>
#include <string_view>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/SysColours.h"
#include "platform/HelpWindow.h"
#include "platform/MessageBox.h"
#include "shell/MainForm.h"
#include "shell/SplashWd.h"

namespace latticor {

namespace {
// Starts the program, runs its message loop and cleans up at the end. StartProgram shows the
// splash form, reads the settings, prepares the global tables and creates the main form, in an
// order the later steps depend on; RunProgram may follow only when it returned true. The splash
// form is closed by whichever comes first: a message box, a failed start or the end of the waiting
// time.
void CloseSplash() {
    if (!Splash_Window) return;
    Splash_Window->Hide();
    delete Splash_Window;
}
}  // namespace

bool StartProgram(int argc, char** argv, const TStartOptions& options) {
    Application->Initialize(argc, argv);
    // On Linux this path is a link to the running executable, so the folder does not depend on the
    // current directory.
    SetProgramFolder("/proc/self/exe");
    SetProcessMessagesHandler([] { Application->ProcessMessages(); });
    // The system colours are recorded before the program's own scheme is applied, otherwise the
    // record would hold the program's colours.
    RecordSysColours();
    SysColourScheme = DefaultSysColourScheme();
    ApplySysColourScheme();

    NewForm<TSplash_Window>(nullptr)->KeepPointerIn(Splash_Window);
    Splash_Window->Show();
    Splash_Window->Repaint();
    // A box shown while the program starts (a command-line file that cannot be opened) comes in front with the
    // keyboard: the splash, which stays on top of every window, goes first.
    const MessageBoxHandler shown = SetMessageBoxHandler(nullptr);
    SetMessageBoxHandler([shown](std::string_view text, std::string_view caption, unsigned flags) {
        CloseSplash();
        if (!shown) throw UnansweredDialog("message box \"" + std::string(caption) + "\" shown with nobody to answer it");
        return shown(text, caption, flags);
    });
    // The destructor puts the earlier handler back on every way out of StartProgram: success,
    // failed start or exception.
    struct TSplashBoxes {
        MessageBoxHandler Shown;
        ~TSplashBoxes() { SetMessageBoxHandler(Shown); }
    } const restore{shown};

    ScaleToScreen();
    ReadSettings(StartupStatus);
    if (StartupStatus == StatusNoTempDirectory) {
        ShowErrorCode("ERROR", StatusNoTempDirectory);
        CloseSplash();
        Application->Terminate();
        // The clean-up runs here because LatticorMain returns 1 without reaching RunProgram.
        ExitCleanUp();
        return false;
    }

    if (options.LayoutCells) options.LayoutCells(1);
    SetBeamDefaults();
    ReadIniDefaults();
    CreateDrawingTools();
    ResetLatticeData(0, true);
    GeometryGraphCount = 0;
    StartingUp = true;
    TableId = -2;
    Application->SetTitle("Latticor");
    NewForm<TMain_Form>(nullptr);
    // The main form already exists during this wait, which is 2000 ms unless the options say
    // otherwise.
    WaitMilliseconds(options.SplashMilliseconds);
    CloseSplash();
    // Over the main window, where the splash form cannot hide it.
    ShowSettingsFileNotes();
    return true;
}

int RunProgram() {
    Application->Run();
    FreeHelpWindow();
    ExitCleanUp();
    return 0;
}

int LatticorMain(int argc, char** argv, const TStartOptions& options) {
    if (!StartProgram(argc, argv, options)) return 1;
    return RunProgram();
}

}  // namespace latticor
