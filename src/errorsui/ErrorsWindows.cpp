// Launchers of the errors dialogs, for the windows of lower libraries that open them.
#include "errorsui/ErrorsWindows.h"

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/PickupsCorrectors.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/StatsDrivers.h"
#include "errorsui/Wnd_Algn.h"
#include "errorsui/Wnd_Kick.h"

namespace latticor {

void RegisterErrorsWindows() {
    RegisterWorkingWindow("kick", [](TComponent* owner) -> TForm* { return NewForm<TKick_Window>(owner); });
    RegisterWorkingWindow("algn", [](TComponent* owner) -> TForm* { return NewForm<TAlgn_Window>(owner); });
    RegisterStatisticsRuns();
    RegisterLauncher("ExecStatisticsDlg", [](TComponent* owner) {
        int result = 0;
        ExecStatisticsDlg(owner, result);
        return result;
    });
    // The set-up of the corrected-orbit statistics: the monitor and corrector lists of the present lattice (the
    // quadrupoles where a plane has none of the types), the solver and the number of correctors go through the
    // dialog; on 1 (run with the stored kicks) and 4 (prepare kicks first) the tables are built for the chosen
    // plane and the run finds the plane in StatsPlane and the corrector count in EndPosition.
    RegisterLauncher("ExecCOCOStatsDlg", [](TComponent* owner) {
        TPickupCorrectorLists lists;
        InitPickupCorrectorLists(lists);
        FindMonitorsAndCorrectors(lists.Plane, lists);
        CorrectionMethod = 1;
        int result = 0, correctors = 2;
        ExecCor_Stat_Dlg(owner, result, lists, CorrectionMethod, correctors);
        if (result != 1 && result != 4) return 2;
        FindMonitorsAndCorrectors(lists.Plane, lists);
        MultiTurn = false;
        StatsPlane = lists.Plane;
        EndPosition = correctors;
        return result;
    });
    // The plot is modal over the window whose command made the machines; the rejected count is shown on it.
    RegisterStatisticsWindow(
        [](TComponent* owner, int rejected, char plane) {
            auto w = MakeForm<TStatsWnd>(owner);
            w->RejectedCount = rejected;
            w->PlaneChar = plane;
            w->ShowModal();
        },
        [] { return StatSetCount; });
    RegisterLauncher("ExecMCO_Dlg", [](TComponent* owner) {
        int result = 0;
        ExecMCO_Dlg(owner, result);
        return result;
    });
    RegisterCaptionLauncher("ExecKickEnvironDlg", [](TComponent* owner, std::string_view caption, int mode) {
        int result = 0;
        ExecKickEnvironDlg(owner, std::string(caption), mode, result);
        return result;
    });
}

}  // namespace latticor
