// The ring and line windows' fit commands.
#include "analysis/FitCommands.h"

#include <numbers>

#include "analysis/AnalysisWindow.h"
#include "analysis/EddyOption.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

const char* const FitReadFailureText =
    "Error when reading temporary files. It may be necessary to reset original lattice.\r\nTry \"Recover original "
    "lattice\" in \"File\" Menu.";

std::function<void()> FitHandler(std::string_view launcher, std::function<void()> handler) {
    return LauncherRegistered(launcher) ? std::move(handler) : std::function<void()>();
}

int RunFitCommand(TAnalysisWindow& window, const TFitCommand& command, const std::function<void()>& updateMenus) {
    if (!LauncherRegistered(command.Launcher)) return -1;
    const double q0x = TuneX, q0z = TuneZ;
    const int outcome = RunLauncher(command.Launcher, &window);
    if (outcome == 2) return outcome;
    if (outcome == 3) {
        window.ShowTwissTable();
        return outcome;
    }
    if (outcome == 4) {
        MessageBox(command.CheckText.empty() ? std::string_view(FitReadFailureText) : command.CheckText,
                   "PLEASE CHECK", MB_OK | MB_ICONERROR);
        return outcome;
    }
    // The fitted lattice becomes the first lattice copy; the copies and off-axis orbits of before are dropped.
    int status = 0;
    KeepRecoveryLattice(status);
    const int n = UnitCount;
    if (command.KeepTunes && (IncoherentSpaceChargeOn || CoherentSpaceChargeOn)) {
        // Space charge shifts the tunes away from the phase advances: the phases follow the fitted change.
        const double f = ClosedRing && WorkingWindow.view() == "ring" ? 2 * std::numbers::pi : 1.0;
        OffAxisOrbits[1].PhaseX += f * (TuneX - q0x);
        OffAxisOrbits[1].PhaseZ += f * (TuneZ - q0z);
    } else {
        OffAxisOrbits[1].PhaseX = MuX[n + 1];
        OffAxisOrbits[1].PhaseZ = MuZ[n + 1];
    }
    StatusFlags[TwissValid] = true;
    InvalidateResults(3);
    updateMenus();
    if (command.SaveEntry) SaveEntryConditions();
    StampRun();
    window.ShowTwissTable();
    // After the table choice, which sets the table's own code: the display code names the fit that was made.
    SetDisplayCode(command.Code);
    return outcome;
}

}  // namespace latticor
