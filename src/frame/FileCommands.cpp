// The File menu of the main window: new, open and the recently used files, edit, save, save as and purge; and
// the Options, Aids, Tables and Output commands that act on the lattice in memory.
#include <algorithm>

#include "beamui/ConfirmI.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeHelpers.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Notebook.h"
#include "frame/UserTitl.h"
#include "frame/DataPrnt.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

// Carries out the main window's file commands and those that act on the lattice in memory. The
// open commands ask about unsaved work and then meet in OpenChosenFile, while new and edit prepare
// the shared data and end in HandOverToEditor. The kick and misalignment commands share
// EnterKickWindow. Since the state is global, order matters: whatever needs the real UnitCount has
// to run before the handover, which overwrites it.
void TMain_Window::OpenChosenFile(const std::string& fileName) {
    int result = 0;
    LoadLattice(result, fileName);
    if (result == 1) {
        NoteLatticeFolder(fileName);
        SetFileName(fileName);
        ShowLatticeTable();
        return;
    }
    // A file that failed to load leaves the recent list, so it is not offered again; one chosen in
    // the dialog may not be in the list at all.
    const int k = RecentFiles.IndexOf(fileName);
    if (k >= 0) RecentFiles.Delete(k);
    SetFileName("Empty");
}

void TMain_Window::OpenFile_Click(TObject*) {
    if (!AskSaveFirst('O')) return;
    TOpenDialog& d = *OpenLatDlg;
    d.Title = "Open Latticor lattice file";
    d.DefaultExt = "lat";
    d.Filter = "Lattice files (*.lat)|*.lat;*.LAT|All files (*.*)|*.*";
    d.FilterIndex = 1;
    d.Options = ofHideReadOnly;
    d.InitialDir = LatticeFolder;
    d.FileName = "*.lat";
    if (d.Execute()) {
        OpenChosenFile(d.FileName);
        return;
    }
    // Nothing opened: the lattice stays as it is.
    SetFileName("Empty");
    RefreshDisplay(false);
}

void TMain_Window::OnClick_RUF(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item) return;
    // Copied before the save question, so the name holds even if the menu items change while
    // saving or loading.
    const std::string fileName = item->Caption();
    if (!AskSaveFirst('O')) return;
    OpenChosenFile(fileName);
}

void TMain_Window::HandOverToEditor(const char* displayCode) {
    // The editor gets every position but the last, which leaves room for the exit at UnitCount +
    // 1. The lattice counts as absent from here on.
    UnitCount = MaxPositions - 1;
    TableRows = MaxPositions - 1;
    StatusFlags[LatticePresent] = false;
    InvalidateResults(1);
    SetDisplayCode(displayCode);
    SwitchTo("edit", true);
}

void TMain_Window::NewFile_Click(TObject*) {
    // Asked before anything is touched, so declining leaves the lattice in memory as it was.
    if (!AskSaveFirst('N')) return;
    TableId = -12;
    RefreshDisplay(false);
    int ignored = 0;
    ExecUsrTitle(nullptr, ignored);
    StampRun();
    TableId = 1;
    CursorColumn = 4;
    NotebookLines.clear();
    if (NotebookWnd) NotebookWnd->SyncFromLines();
    BeamIonConfirmed = false;
    FileFormat = 4.0;
    HandOverToEditor("N");
}

void TMain_Window::ClearPhasesForEditing() {
    const int N = UnitCount;
    // Steps from element to element rather than unit to unit, since a cavity or RFQ cell covers
    // several slices. In mode 0 the first slice keeps its phase: a cavity of 4 slices at unit 10
    // keeps phase 10, clears 11 to 13 and goes on at 14.
    for (int i = 1; i <= N;) {
        const std::string_view type = UnitType[i].view();
        const bool cavity = type == "RFCAV", rfq = IsRfqCellKey(type);
        int covered = 1;
        if (cavity) {
            // A cavity without a data set is one unit, as the energy profile takes it.
            const int set = CavitySetOfUnit(i);
            if (set >= 1) covered = AuxCavitySets[set].Slices;
        } else if (rfq) {
            covered = AuxRFQData.Slices;
        }
        // At least 1, so the loop moves on even with a slice count of zero, and never past the
        // last unit: at i = 10 with N = 12, four slices are cut to three.
        covered = std::clamp(covered, 1, N + 1 - i);
        const bool keepFirst = (cavity || rfq) && CavityMode[i] == 0;
        for (int j = i; j < i + covered; ++j)
            if (!(keepFirst && j == i)) SyncPhase[j] = 0;
        i += covered;
    }
}

void TMain_Window::EditFile_Click(TObject* Sender) {
    if (UnitCount < 1) {
        NewFile_Click(Sender);
        return;
    }
    TableId = -12;
    RefreshDisplay(false);
    // This call and ClearPhasesForEditing need the lattice's own UnitCount, so both come before
    // HandOverToEditor.
    ResetLatticeData(UnitCount + 1, false);
    if (RFPresent) ClearPhasesForEditing();
    StampRun();
    TreatedAs = std::string(18, ' ');
    TableId = 1;
    ArrangeColumns(0, 0, 0);
    const int mode = DefinitionModeSummary();
    ShowNormalised = mode == 0 || mode == 1 || mode == 3;
    HomeSheetCursor(4);
    LatticeChecked = LatticeCompressed = BeamIonConfirmed = false;
    HandOverToEditor("E");
}

void TMain_Window::SaveFile_Click(TObject*) {
    StampRun();
    SaveLattice();
}

void TMain_Window::SaveAsFile_Click(TObject*) {
    StampRun();
    int status = 0;
    std::string fileName;
    SaveLatticeAs(status, fileName);
    // The shown file name changes only after a successful save; otherwise the old one stays.
    if (status == 0) SetFileName(fileName);
}

// The purge sets the code of a purged memory itself; one that the user cancels leaves the lattice unsaved.
void TMain_Window::Xpurge_Click(TObject*) {
    PurgeLattice();
    UpdateMenus();
}

void TMain_Window::OpenTranspt_Click(TObject*) { ShowMessage("Sorry, not yet available"); }

void TMain_Window::EnterKickWindow(int table) {
    // Preset to 2, the value that stops the command, so the window opens only if the check changes
    // it.
    int ready = 2;
    CheckLatticeReady(ready);
    if (ready == 2) return;
    TableId = table == 16 ? -18 : -17;
    RefreshDisplay(false);
    StampRun();
    TableId = table;
    ResetSheetView();
    // The memory holds one transverse kind at a time, the exit position N + 1 included.
    const TKickKind kind = table == 6 ? TKickKind::Dipole : table == 9 ? TKickKind::Quad
                           : table == 21 ? TKickKind::Skew : TKickKind::None;
    if (kind != TKickKind::None) {
        SetKickMemoryKind(kind);
    } else {
        // Misalignments and momentum kicks have a status flag each, and results that depend on
        // them are invalidated here; the transverse kinds go through SetKickMemoryKind instead.
        StatusFlags[table == 16 ? MisalignmentsSet : MomentumKicksSet] = true;
        InvalidateResults(table);
    }
    UpdateMenus();
    SwitchTo(table == 16 ? "algn" : "kick", true);
}

void TMain_Window::DipKick_Click(TObject*) { EnterKickWindow(6); }
void TMain_Window::QuadKick_Click(TObject*) { EnterKickWindow(9); }
void TMain_Window::SkQuKick_Click(TObject*) { EnterKickWindow(21); }
void TMain_Window::MomKick_Click(TObject*) { EnterKickWindow(31); }
void TMain_Window::MisAlign_Click(TObject*) { EnterKickWindow(16); }

void TMain_Window::SetPartKEM_Click(TObject*) {
    int result = 0;
    SetBeamIonAndEnergy(this, result);
    // Cancelling leaves flags and results untouched.
    if (result == mrCancel) return;
    StatusFlags[1] = false;
    InvalidateResults(2);
    BeamIonConfirmed = false;
    if (StatusFlags[LatticePresent] && LatticeChecked && !LatticeCompressed) {
        if (BeamLimitsCheck) {
            int limits = 0;
            BeamLimitsCheck(limits);
            // The confirmation withdrawn above returns only when the limits check reports 1; if no
            // check is installed, it stays withdrawn.
            BeamIonConfirmed = limits == 1;
        }
        UpdateMenus();
        ShowLatticeTable();
    } else {
        UpdateMenus();
    }
}

namespace {

// Takes a plain function pointer, so a lambda passed here cannot capture anything. An empty
// lattice gives false.
bool LatticeHolds(bool (*test)(std::string_view)) {
    for (int i = 1; i <= UnitCount; ++i)
        if (test(UnitType[i].view())) return true;
    return false;
}

}  // namespace

void TMain_Window::RFperf_Click(TObject*) {
    if (!LatticeHolds([](std::string_view t) { return t == "RFCAV"; })) {
        MessageBox("There are no RF cavities in lattice.", "THIS ROUTINE IS NOT APPLICABLE", MB_OK);
        return;
    }
    RunLauncher("ExecCavityPerf", Application->MainForm());
}

void TMain_Window::RFQperf_Click(TObject*) {
    if (!LatticeHolds(IsRfqCellKey)) {
        MessageBox("There are no RFQs in the lattice.", "THIS ROUTINE IS NOT APPLICABLE", MB_OK);
        return;
    }
    RunLauncher("ExecRFQPerf", Application->MainForm());
}

void TMain_Window::Inventory_Click(TObject*) { ShowInventory(); }
void TMain_Window::FindCount_Click(TObject*) { FindAndCount(); }

void TMain_Window::PrintDisp_Click(TObject*) {
    // This list replaces the default one, so table 31 is refused here in addition to 14 and 15.
    PrintShownTable(this, {14, 15, 31});
}

}  // namespace latticor
