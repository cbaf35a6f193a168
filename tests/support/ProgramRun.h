// The end of a whole-program test's run: its main form and the windows it owns, its run directory and the exit
// clean-up, each only where the run got that far. For test programs that link the shell.
#pragma once

#include "core/Startup.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {

inline void EndProgramRun() {
    if (Main_Form) {
        delete Main_Form;
        Main_Form = nullptr;
        Main_Window = nullptr;
        NotebookWnd = nullptr;
    }
    if (SettingsIni) {
        if (!Settings.TempFileStem.empty()) DeleteRunDirectory();
        ExitCleanUp();
    }
}

}  // namespace latticor::testing
