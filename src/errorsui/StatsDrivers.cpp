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
    if (window) h.StopRequested = [window] { return Application->RightButtonPressed(*window); };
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

void RegisterKickStatisticsRuns() {
    auto plain = [](void (*run)(TForm*, TProgressBar*)) {
        return [run](TKick_Window& w, int& sets, int& rejected) {
            run(&w, w.ProgressBar);
            sets = StatSetCount;
            rejected = 0;
        };
    };
    auto rejecting = [](void (*run)(TForm*, TProgressBar*, int&)) {
        return [run](TKick_Window& w, int& sets, int& rejected) {
            run(&w, w.ProgressBar, rejected);
            sets = StatSetCount;
        };
    };
    RegisterKickStatsRun("TS", plain(&MakeTrackStatsSets));
    RegisterKickStatsRun("CS", plain(&MakeCOStatsSets));
    RegisterKickStatsRun("CC", rejecting(&MakeCOCOStatsSets));
    RegisterKickStatsRun("ES", plain(&MakeLineBetaModStatsSets));
    RegisterKickStatsRun("BS", rejecting(&MakeRingBetaModStatsSets));
    RegisterKickStatsRun("JS", plain(&MakeLinCoupStatsSets));
}

}  // namespace latticor
