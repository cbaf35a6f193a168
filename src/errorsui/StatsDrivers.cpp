// The window side of the random-machine statistics runs.
#include "errorsui/StatsDrivers.h"

#include <cmath>

#include "core/WindowRegistry.h"
#include "errors/StatsRuns.h"
#include "errorsui/Wnd_Kick.h"

namespace latticor {

namespace {

TStatsRunHooks Hooks(TForm* window, TProgressBar* bar) {
    TStatsRunHooks h;
    if (window) {
        // A press from before the run (a click after the last run ended) is no stop of this one.
        Application->RightButtonPressed(*window);
        h.StopRequested = [window] { return Application->RightButtonPressed(*window); };
    }
    if (bar)
        h.Progress = [bar](int m, int count) {
            const int target = static_cast<int>(std::nearbyint(double(bar->Max()) * m / count));
            if (target != bar->Position()) {
                bar->SetPosition(target);
                bar->Repaint();
            }
        };
    h.Busy = [](bool busy) { Screen->SetCursor(busy ? crHourGlass : crDefault); };
    return h;
}

}  // namespace

void MakeTrackStatsSets(TForm* window, TProgressBar* bar) { MakeTrackStatsSets(Hooks(window, bar)); }
void MakeCOStatsSets(TForm* window, TProgressBar* bar) { MakeCOStatsSets(Hooks(window, bar)); }
void MakeCOCOStatsSets(TForm* window, TProgressBar* bar, int& rejected) {
    MakeCOCOStatsSets(Hooks(window, bar), rejected);
}
void MakeLineBetaModStatsSets(TForm* window, TProgressBar* bar) { MakeLineBetaModStatsSets(Hooks(window, bar)); }
void MakeRingBetaModStatsSets(TForm* window, TProgressBar* bar, int& rejected) {
    MakeRingBetaModStatsSets(Hooks(window, bar), rejected);
}
void MakeLinCoupStatsSets(TForm* window, TProgressBar* bar) {
    TStatsRunHooks h = Hooks(window, bar);
    if (LauncherRegistered("ExecDlg_LinCoup"))
        h.CouplingChoice = [window] { return RunLauncher("ExecDlg_LinCoup", window) != 2; };
    MakeLinCoupStatsSets(h);
}
void MakeMisAlignTrackStatsSets(TForm* window, TProgressBar* bar) { MakeMisAlignTrackStatsSets(Hooks(window, bar)); }

void RegisterStatisticsRuns() {
    // The run's window is the one watched for the right-button stop; the ring and line windows pass themselves,
    // the kick and misalignment windows theirs when "Back to prior Window" resumes a statistics command.
    auto plain = [](void (*run)(TForm*, TProgressBar*)) {
        return [run](TComponent* window, TProgressBar* bar, int& rejected) {
            run(dynamic_cast<TForm*>(window), bar);
            rejected = 0;
        };
    };
    auto rejecting = [](void (*run)(TForm*, TProgressBar*, int&)) {
        return [run](TComponent* window, TProgressBar* bar, int& rejected) {
            rejected = 0;
            run(dynamic_cast<TForm*>(window), bar, rejected);
        };
    };
    RegisterStatisticsRun("TS", plain(&MakeTrackStatsSets));
    RegisterStatisticsRun("MS", plain(&MakeMisAlignTrackStatsSets));
    RegisterStatisticsRun("CS", plain(&MakeCOStatsSets));
    RegisterStatisticsRun("CC", rejecting(&MakeCOCOStatsSets));
    RegisterStatisticsRun("ES", plain(&MakeLineBetaModStatsSets));
    RegisterStatisticsRun("BS", rejecting(&MakeRingBetaModStatsSets));
    RegisterStatisticsRun("JS", plain(&MakeLinCoupStatsSets));
}

}  // namespace latticor
