// The ring window's coupling fit and decoupling commands: the fit dialogs are opened through their registered
// launchers, and what the window keeps follows the dialog's outcome.
#include <array>

#include "analysis/CalcDriver.h"
#include "analysis/DlgTrMat.h"
#include "analysis/FitCommands.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Erases every stored lattice copy 191 .. 190 + LatticeCopyCount and keeps the present lattice as copy 191.
// While eddy currents are on, 191 holds the lattice that switching them off returns to: the present lattice
// goes to a store of its own.
void KeepLatticeAsFirstCopy() {
    if (CentralLatticeHeld()) {
        int status = 0;
        SaveTempTables(status, 190, OrbitStateRecoveryFile, UnitCount);
        return;
    }
    for (int k = 1; k <= LatticeCopyCount; ++k) {
        int status = 0, count = 0;
        LoadTempTables(status, 190, 190 + k, count, 0);
    }
    int status = 0;
    SaveTempTables(status, 190, 191, UnitCount);
}

}  // namespace

void TRing_Window::FitCoupling_Click(TObject*) {
    if (ResumePending) {
        // Back from the skew-kick editor: the questions were answered before the hand-over.
        ResumePending = false;
        if (!MayGiveKickMemoryTo(TKickKind::Skew, "The coupling fit")) return;
    } else {
        if (!RequireClosedRing()) return;
        // The fitted lattice would become the central one, which an off-axis or distorted orbit still returns to.
        if (RefuseWhileOrbitSet()) return;
        int status = 0;
        if (CentralLatticeHeld()) SaveTempTables(status, 190, OrbitStateRecoveryFile, UnitCount);
        else SaveTempTables(status, 190, RecoveryLatticeFile, UnitCount);
        // The offer to subdivide the skew quadrupoles and solenoids, when that dialog is in this build.
        const int division = RunCaptionLauncher("ExecDiv_LatticeDlg", this, "C", 0);
        if (division == 2 || division == 3) return;
        if (division == 4) RefreshDisplay(false);
        SetDisplayCode("FJ");
        const int kicks = RunCaptionLauncher("ExecKickEnvironDlg", this, "ADD KICKS BEFORE FITTING COUPLING", 3);
        if (kicks == 2) return;
        if (kicks == 4) {
            // The skew-kick editor; the fit resumes when the editor returns to a new ring window.
            if (TMenuItem* editor = Item("SkQuKck"); editor && editor->Enabled()) editor->Click();
            return;
        }
    }
    if (RunLauncher("ExecFitCoupQxzDlg", this) != 1) return;
    const int groups = LauncherSecondResult();
    const bool difference = groups & 1, sum = groups & 2, tunes = groups & 4;
    if (!difference && !sum && tunes) {
        if (TMenuItem* fit = Item("FitTune"); fit && fit->Enabled()) fit->Click();
        return;
    }
    const int outcome = RunCaptionLauncher("ExecFitCoupQxz2Dlg", this, "", groups);
    if (outcome == 1) {
        CoupFitDiff = difference;
        CoupFitSum = sum;
        CoupFitTunes = tunes;
        StatusFlags[CouplingValid] = true;
        InvalidateResults(19);
        StatusFlags[CouplingModesValid] = true;
        InvalidateResults(24);
        UpdateRingMenus();
        StampRun();
        ShowResonanceTable();
    } else if (outcome == 3) {
        // The coefficient tables hold the fit that was undone.
        StatusFlags[CouplingValid] = StatusFlags[CouplingModesValid] = false;
        UpdateRingMenus();
        ShowTwissTable();
    } else if (outcome == 4) {
        MessageBox(FitReadFailureText, "PLEASE CHECK", MB_OK | MB_ICONERROR);
    }
}

void TRing_Window::DecoupMat_Click(TObject*) { RunDecoupling("ExecDecoupMatrixDlg", false); }

void TRing_Window::DecoupMatTune_Click(TObject*) { RunDecoupling("ExecDecoupMatrixQDlg", true); }

// Both decouplings: the fitted lattice becomes the first copy, the coupled optics are recomputed and the one-turn
// matrix at the position is shown.
void TRing_Window::RunDecoupling(const char* launcher, bool tuneControl) {
    if (RefuseWhileOrbitSet()) return;
    const int outcome = RunLauncher(launcher, this);
    const int p = LauncherSecondResult();
    if (outcome == 3) {
        ShowTengEdwardsTable();
        return;
    }
    if (outcome == 4) {
        MessageBox(FitReadFailureText, "PLEASE CHECK", MB_OK | MB_ICONERROR);
        return;
    }
    if (outcome != 1) return;
    KeepLatticeAsFirstCopy();
    StatusFlags[LatticePresent] = true;
    for (int k = 4; k <= 39; ++k)
        if (k < 25 || (k >= 28 && k <= 32) || k >= 34) StatusFlags[k] = false;
    int status = 0;
    CalcCoupledOptics(status, this, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                      StatusFlags[TengEdwardsValid], StatusFlags[SigmaValid]);
    if (status != 1) return;
    CalcLongTwiss(status, this);
    if (status != 1) return;
    StampRun();
    ShowTengEdwardsTable();
    // The one-turn matrix seen at p: from the entrance of p once round the ring.
    TMatrix6 M;
    ExecPointToPointMatrix(this, p, p == 1 ? UnitCount : p - 1, M);
    if (tuneControl) {
        StatusFlags[TengEdwardsValid] = true;
        UpdateRingMenus();
    }
    SetDisplayCode("DJ");
}

}  // namespace latticor
