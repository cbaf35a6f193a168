// The ring window's linear-coupling and resonance commands: the coupling coefficients of the difference and sum
// resonances (code "JR"), their statistics over random machines ("JS"), and the resonance driving terms ("AT"
// summed, "DT" single harmonic).
#include "analysis/Dlg_Coup.h"
#include "analysis/OptionCommands.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/TempStore.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"

namespace latticor {

namespace {

// The start values and the coupling-fit contributions of the coupling record := 0; its position stays.
void ClearCouplingRecord() {
    const int position = CouplingData.CoupPosition;
    CouplingData = TCouplingData{};
    CouplingData.CoupPosition = position;
}

// The trajectory's start values at the record's position, in the working and in the reference copy.
void TakeCouplingStartValues() {
    const int p = CouplingData.CoupPosition;
    CouplingData.InitialReC = CouplingData.FinalReC = OrbitX[2 * p - 1];
    CouplingData.InitialImC = CouplingData.FinalImC = OrbitX[2 * p];
    CouplingData.InitialReK = CouplingData.FinalReK = OrbitZ[2 * p - 1];
    CouplingData.InitialImK = CouplingData.FinalImK = OrbitZ[2 * p];
}

void RestorePreviousDisplayCode() {
    const std::string previous(PrevDisplayCode.view());
    SetDisplayCode(previous);
}

void SetCouplingFlags() {
    StatusFlags[CouplingValid] = true;
    InvalidateResults(19);
    StatusFlags[CouplingModesValid] = true;
    InvalidateResults(24);
}

}  // namespace

void TRing_Window::LinCoup_Click(TObject*) {
    if (ResumePending) {
        // Back from the skew-kick editor: the subdivision and kick questions were answered before.
        ResumePending = false;
        if (!MayGiveKickMemoryTo(TKickKind::Skew, "The coupling calculation")) return;
    } else {
        if (!RequireClosedRing()) return;
        int keepStatus = 0;
        KeepRecoveryLattice(keepStatus);
        const int division = RunCaptionLauncher("ExecDiv_LatticeDlg", this, "C", 0);
        if (division == 2 || division == 3) return;
        if (division == 4) RefreshDisplay(false);
        SetDisplayCode("JR");
        const int kicks = RunCaptionLauncher("ExecKickEnvironDlg", this, "BETATRON COUPLING", 3);
        if (kicks == 2) return;
        if (kicks == 4) {
            if (TMenuItem* editor = Item("SkQuKck"); editor && editor->Enabled()) editor->Click();
            return;
        }
    }
    ClearCouplingRecord();
    int result = 2;
    ExecDlg_LinCoup(this, result, DiffResonanceP, SumResonanceP, DiffResSummed, SumResSummed);
    if (result != 1) {
        RestorePreviousDisplayCode();
        return;
    }
    TakeCouplingStartValues();
    SetCouplingFlags();
    UpdateRingMenus();
    CoupFitDiff = CoupFitSum = CoupFitTunes = false;
    StampRun();
    ShowResonanceTable();
}

// The random machines, their making and the statistics window belong to the errors libraries, reached through
// the launcher "ExecStatisticsDlg", the statistics run "JS" and the statistics window of the registry.
void TRing_Window::LinCoupStats_Click(TObject*) {
    if (ResumePending) {
        ResumePending = false;
    } else {
        if (!RequireClosedRing()) return;
        SetDisplayCode("JS");
        const int result = RunLauncher("ExecStatisticsDlg", this);
        ClearCouplingRecord();
        if (result == 4) {
            if (TMenuItem* editor = Item("SkQuKck"); editor && editor->Enabled()) editor->Click();
            return;
        }
        if (result != 1) return;
        int observation = 0;
        ProgressPanel->SetVisible(true);
        ProgressPanel->Repaint();
        RunStatistics("JS", this, ProgressBar, observation);
        ProgressPanel->SetVisible(false);
    }
    if (StatSetCount < 1) return;
    SetCouplingFlags();
    UpdateRingMenus();
    MultiTurn = false;
    ShowStatisticsWindow(this, 0, 'H');
    TakeCouplingStartValues();
}

void TRing_Window::ResonDriving_Click(TObject*) {
    if (!RequireClosedRing()) return;
    int result = 2, nx = 0, nz = 0;
    ExecNonLinResDlg(this, result, nx, nz, DrivingTermP, DrivingTermSummed);
    if (result != 1) return;
    SetDisplayCode(DrivingTermSummed ? "AT" : "DT");
    SumResonanceP = nx;
    DiffResonanceP = nz;
    StatusFlags[DrivingTermsValid] = true;
    InvalidateResults(25);
    UpdateRingMenus();
    StampRun();
    ShowDrivingTermTable();
}

}  // namespace latticor
