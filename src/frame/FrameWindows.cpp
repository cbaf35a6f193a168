// The frame's entries in the window registry.
#include "frame/FrameWindows.h"

#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"

namespace latticor {

void RegisterFrameWindows() {
    RegisterWorkingWindow("main", [](TComponent* owner) -> TForm* {
        Main_Window = NewForm<TMain_Window>(owner);
        return Main_Window;
    });
    RegisterWorkingWindow("notebook", [](TComponent* owner) -> TForm* {
        NotebookWnd = NewForm<TNotebookWnd>(owner);
        return NotebookWnd;
    });
    RegisterLauncher("ExecDataPrintDlg", [](TComponent* owner) { return ExecDataPrintDlg(owner); });
}

}  // namespace latticor
