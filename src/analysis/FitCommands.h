// The fit commands of the ring and line windows: the fit dialog is opened through its registered launcher, and
// the outcome decides what the window keeps: an accepted fit becomes the lattice copy that later recoveries
// return to, a restored one shows the Twiss table, a failed restore asks the user to check.
#pragma once

#include <functional>
#include <string_view>

namespace latticor {

class TAnalysisWindow;

// How the central-orbit phases follow an accepted fit.
enum class TFitPhaseRule {
    None,          // phases := the total phase advances
    TwoPiChange,   // with space charge: + 2 pi x tune change in a closed ring, the change itself otherwise
};

struct TFitCommand {
    std::string_view Launcher;  // "ExecTuneFitDlg", ...
    std::string_view Code;      // display code after an accepted fit
    bool KeepTunes = false;     // the tune change moves the phases (only with space charge on)
    bool SaveEntry = true;      // SaveEntryConditions after acceptance
    std::string_view CheckText; // the text of "PLEASE CHECK" after a failed restore
};

// The text of "PLEASE CHECK" of the fits.
extern const char* const FitReadFailureText;

// Runs the command's launcher with the window as owner and acts on its outcome; updateMenus is the window's
// menu update. Returns the outcome (-1 when no launcher is registered).
// The handler of a fit item: handler when the fit's launcher is registered, else none (the item stays off).
std::function<void()> FitHandler(std::string_view launcher, std::function<void()> handler);

int RunFitCommand(TAnalysisWindow& window, const TFitCommand& command, const std::function<void()>& updateMenus);

}  // namespace latticor
