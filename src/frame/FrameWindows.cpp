// The frame's entries in the window registry.
#include "frame/FrameWindows.h"

#include "core/LatticeFile.h"
#include "core/NotebookService.h"
#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"

namespace latticor {

// Connects the frame to the window registry and the notebook service: factories for the main and
// notebook windows, a launcher for the print dialog, and a callback that takes notebook lines. The
// callback tests NotebookWnd at each call, so it can be installed before a notebook window exists.
void InstallNotebookAppender() {
    SetNotebookAppender([](const std::vector<std::string>& lines) {
        if (!NotebookWnd) {
            // Without a window the lines are added to the stored ones in their order.
            NotebookLines.insert(NotebookLines.end(), lines.begin(), lines.end());
            return;
        }
        TStringList list;
        for (const std::string& l : lines) list.Add(l);
        NotebookWnd->AppendLines(list);
    });
}

void RegisterFrameWindows() {
    RegisterWorkingWindow("main", [](TComponent* owner) -> TForm* {
        return NewForm<TMain_Window>(owner);
    });
    RegisterWorkingWindow("notebook", [](TComponent* owner) -> TForm* {
        auto* w = NewForm<TNotebookWnd>(owner);
        // Hands the window the same global pointer that the appender tests.
        w->KeepPointerIn(NotebookWnd);
        return w;
    });
    RegisterLauncher("ExecDataPrintDlg", [](TComponent* owner) { return ExecDataPrintDlg(owner); });
    InstallNotebookAppender();
}

}  // namespace latticor
