// The whole program started on a copy of the RF ring example with every window library registered, and each
// working window prepared for a walk through its commands: the lattice analysed and the results present, as a
// user meets them after a day's work. Shared by the tests that walk through all the program's menus and forms.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "AnalysisFixture.h"
#include "core/Globals.h"
#include "shell/MainForm.h"

namespace latticor {
class TAnalysisWindow;
}

namespace latticor::testing {

class ProgramWalkTest : public AnalysisTest {
protected:
    void SetUp() override;
    // Runs click with every message box it brings answered by No (or OK).
    static bool AnsweringNo(const std::function<bool()>& click);
    static TForm* Current() { return Main_Form->WorkingWindowInstance(WorkingWindow.view()); }
    // Leaves the present working window for name, as the windows' own commands do.
    void SwitchTo(const char* name);
    // Closes the windows that a command left open besides the working window and the main form.
    static void CloseOthers(const std::set<TForm*>& keep);
    // The main window with the matrices and the geometry of the confirmed beam.
    void PrepareMain();
    // The datasets of the commands that have run in a ring or line window: the tables behind them hold what the
    // commands left (zero where nothing ran), which is all their menu items need. The condensed lattice is not
    // among them: its tables need the condensed lattice's own index.
    static void MarkResultsPresent();
    // An off-axis orbit of dp/p 1e-4 made through the window's command (the ring closes it, the line takes its
    // entry values), so that the chromatic variables can be formed.
    void MakeOffAxisOrbit(TAnalysisWindow& w, bool ring);
    void PrepareRing();
    void PrepareLine(bool offAxis = true);
    // The ring window is prepared with its RF on (no off-axis orbit then) or off (with an off-axis orbit).
    bool ringRf_ = false;
    // The lattice file the program starts on and opens again, copied into the test's directory first.
    std::string latticeSource_ = std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat";
    // The program started again after a Quit command ended it.
    void Restart();
    void Prepare(const std::string& name);
};

}  // namespace latticor::testing
