// The analytic matching window.
#include "matchingui/Wnd_Anal.h"

#include "core/Globals.h"

namespace latticor {

TAnal_Window::TAnal_Window(TComponent* owner) : TAnalysisWindow(owner) {
    SetHelpPage("analytic.html");
    SetName("Anal_Window");
    SetCaption("ANALYTIC MATCHING");
    SetColor(clTeal);
    const auto back = [this] { Back(); };
    TMenuItem* options = WndMenu->AddMenu("Options");
    Add(options, "Prior", "Back to Main Window", back, ShortCut(VK_F9, {}));
    Add(options, "", "-");
    Add(options, "Quit_QUARN", "&Quit Latticor", [this] { LeaveForQuit(); }, CtrlKey('Q'));
    Add(WndMenu->AddMenu("File"), "SaveAsFile", "Save&As...", back, CtrlKey('A'));
    TMenuItem* calc = WndMenu->AddMenu("Calculations");
    for (const char* item : {"Doublet (search)...", "Triplet A (search)...", "Triplet B (exact)...",
                             "Triplet C (exact)...", "Quadruplet A (exact)...", "Quadruplet B (exact)..."})
        Add(calc, item, item, back);
    TMenuItem* tables = WndMenu->AddMenu("Tables");
    Add(tables, "LattTable", "Lattice elements", back);
    Add(tables, "MatrixTable", "Matrices", back);
    Add(tables, "TwissTable", "Twiss parameters", back, CtrlKey('D'));
    Add(tables, "", "-");
    Add(tables, "Choose", "Choose another solution...", back);
    Add(WndMenu->AddMenu("Graphs"), "TwissGraph", "Twiss parameters", back, CtrlKey('T'));
    Add(WndMenu->AddMenu("Output"), "PrintDsply", "&Print display...", back, CtrlKey('P'));
    Add(WndMenu->AddMenu("Help"), "Contents", "Contents", [this] { ShowHelpContents(); }, ShortCut(VK_F1, {}));
    SetMenu(WndMenu);
    OnCreate = [this](TObject*) {
        QuarnCreate();
        KeepPointerIn(Anal_Window);
    };
}

TAnal_Window::~TAnal_Window() = default;

// The analytic calculations are not part of the program; each command but the help asks for the previous window
// and the switch is made at once, so that no command leaves the user in a window that does nothing.
void TAnal_Window::Back() { SwitchTo(std::string(PrevWorkingWindow.view()), false); }

}  // namespace latticor
