// The orbit commands the ring and line windows share: the editor entries of the File menu, the pending-action
// resume, the betatron modulation, the statistics frame and the orbit bumps.
#include <array>
#include <string>
#include <string_view>

#include "analysis/AnalysisWindow.h"
#include "analysis/Inpt_Bmp.h"
#include "beam/OrbitBumps.h"
#include "beam/Tracker.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "optics/BetatronModulation.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// One editor entry: the transition title, the table the editor shows and its display code, the kind of kicks
// that takes the shared KickMemory (None for the editors of memories of their own) or else the flag of the
// editor's data, whether the menus are updated and the editor window.
struct TEditorEntry {
    int Title, Table;
    const char* TableCode;
    TKickKind Kind;
    int Flag;
    bool MenuUpdate;
    const char* Target;
};

constexpr TEditorEntry DipoleEntry{-17, 6, "DK", TKickKind::Dipole, -1, true, "kick"};
constexpr TEditorEntry QuadEntry{-17, 9, "QK", TKickKind::Quad, -1, true, "kick"};
constexpr TEditorEntry SkewEntry{-17, 21, "SK", TKickKind::Skew, -1, true, "kick"};
constexpr TEditorEntry MomentumEntry{-17, 31, "MK", TKickKind::None, MomentumKicksSet, true, "kick"};
constexpr TEditorEntry MisalignEntry{-18, 16, "MA", TKickKind::None, MisalignmentsSet, false, "algn"};

// A statistics command: the precondition of a closed ring, the editor of result 4 (whose data the run made),
// the flag of the result, whether the statistics window gets an observation position, the dialog launcher, and
// whether the plane comes from the run's set-up (StatsPlane) rather than being the horizontal one.
struct TStatisticsCommand {
    const char* Code;
    bool NeedsRing;
    const TEditorEntry* Editor;
    int Flag2;
    bool Observation;
    const char* Dialog = "ExecStatisticsDlg";
    bool ChosenPlane = false;
};

constexpr std::array<TStatisticsCommand, 6> StatisticsCommands{{
    {"CS", true, &DipoleEntry, ClosedOrbitValid, false},
    {"BS", false, &QuadEntry, BetaModulationValid, true},
    {"ES", false, &QuadEntry, BetaModulationValid, false},
    {"TS", false, &DipoleEntry, TrajectoryValid, false},
    {"MS", false, &MisalignEntry, TrajectoryValid, false},
    // The corrected closed orbits: the correction set-up dialog chooses the plane, monitors and correctors.
    {"CC", true, &DipoleEntry, ClosedOrbitValid, true, "ExecCOCOStatsDlg", true},
}};

const TStatisticsCommand* FindStatisticsCommand(const std::string& code) {
    for (const TStatisticsCommand& c : StatisticsCommands)
        if (code == c.Code) return &c;
    return nullptr;
}

// The editor through which each command that resumes on the return from an editor gets its data, besides the
// statistics commands above.
struct TPendingEditor {
    const char* Code;
    const TEditorEntry* Editor;
};

constexpr TPendingEditor PendingEditors[] = {
    {"CO", &DipoleEntry}, {"DO", &DipoleEntry}, {"CB", &QuadEntry},
    {"JR", &SkewEntry},   {"JS", &SkewEntry},   {"FJ", &SkewEntry},
};

const TEditorEntry* PendingEditorOf(std::string_view code) {
    if (const TStatisticsCommand* c = FindStatisticsCommand(std::string(code))) return c->Editor;
    for (const TPendingEditor& p : PendingEditors)
        if (code == p.Code) return p.Editor;
    return nullptr;
}

void SetFlag(int flag) {
    StatusFlags[flag] = true;
    InvalidateResults(flag + 1);
}

// The editor's data are held: its kind takes the kick memory (cleared when another kind held it), or its flag is
// set; then the results built on them are cleared.
void HoldEditorData(const TEditorEntry& e) {
    if (e.Kind != TKickKind::None) SetKickMemoryKind(e.Kind);
    else SetFlag(e.Flag);
}

}  // namespace

std::function<void()> TAnalysisWindow::IfAvailable(bool available, std::function<void()> handler) {
    return available ? std::move(handler) : std::function<void()>();
}

bool TAnalysisWindow::KickEditorAvailable() { return WorkingWindowRegistered("kick"); }

bool TAnalysisWindow::KickEnvironAvailable() {
    return KickEditorAvailable() && CaptionLauncherRegistered("ExecKickEnvironDlg");
}

bool TAnalysisWindow::StatisticsAvailable(const char* code) {
    const TStatisticsCommand* c = FindStatisticsCommand(code);
    return c && WorkingWindowRegistered(c->Editor->Target) && LauncherRegistered(c->Dialog) &&
           StatisticsRunRegistered(code) && StatisticsWindowRegistered();
}

bool TAnalysisWindow::RequireClosedRing() {
    if (ClosedRing) return true;
    ShowErrorCode("NO ACTION", 601);
    return false;
}

namespace {

void EnterEditor(TAnalysisWindow& window, const TEditorEntry& e) {
    // A pending command is resumed only from its own editor: another editor's kicks or misalignments are not
    // its data, so entering that editor ends the command's chain.
    const TEditorEntry* pending = PendingEditorOf(DisplayCode.view());
    if (pending && pending != &e) SetDisplayCode(e.TableCode);
    TableId = e.Title;
    window.RefreshDisplay(false);
    StampRun();
    TableId = e.Table;
    ResetSheetView();
    HoldEditorData(e);
    if (e.MenuUpdate) window.UpdateWindowMenus();
    window.SwitchTo(e.Target, true);
}

}  // namespace

void TAnalysisWindow::DipKck_Click(TObject*) { EnterEditor(*this, DipoleEntry); }
void TAnalysisWindow::QuadKck_Click(TObject*) { EnterEditor(*this, QuadEntry); }
void TAnalysisWindow::SkQuKck_Click(TObject*) { EnterEditor(*this, SkewEntry); }
void TAnalysisWindow::MomKick_Click(TObject*) { EnterEditor(*this, MomentumEntry); }
void TAnalysisWindow::MisAlign_Click(TObject*) { EnterEditor(*this, MisalignEntry); }

void TAnalysisWindow::ResumePendingAction(std::initializer_list<TResumeEntry> table) {
    for (const TResumeEntry& e : table) {
        if (DisplayCode.view() != e.Code || !e.Handler) continue;
        ResumePending = true;
        e.Handler();
        return;
    }
}

bool TAnalysisWindow::KickEnvironmentChosen(const char* caption, const char* code,
                                            void (TAnalysisWindow::*editKicks)(TObject*)) {
    const int result = RunCaptionLauncher("ExecKickEnvironDlg", this, caption, 2);
    if (result == 2 || result < 0) return false;
    SetDisplayCode(code);
    if (result == 4) {
        (this->*editKicks)(this);
        return false;
    }
    return true;
}

void TAnalysisWindow::BetaMod_Click(TObject*) {
    if (ResumePending) {
        ResumePending = false;
        if (!MayGiveKickMemoryTo(TKickKind::Quad, "The betatron modulation")) return;
    } else {
        if (!KickEnvironmentChosen("BETATRON MODULATION", "CB", &TAnalysisWindow::QuadKck_Click)) return;
    }
    Screen->SetCursor(crHourGlass);
    MultiTurn = false;
    StoredTurns = 1;
    BetatronModulation();
    StampRun();
    SetDisplayCode("CB");
    SetKickMemoryKind(TKickKind::Quad);
    LinearTrajectory = true;
    SetFlag(BetaModulationValid);
    UpdateWindowMenus();
    TopRow = -1;
    Screen->SetCursor(crDefault);
    ShowBetaModulationTable();
    // After the table, which sets its own code: the code stays the command's, for the resume chain.
    SetDisplayCode("CB");
}

void TAnalysisWindow::RunStatisticsCommand(const std::string& code) {
    const TStatisticsCommand* c = FindStatisticsCommand(code);
    if (!c) return;
    int observation = 0;
    char plane = 'H';
    if (ResumePending) {
        ResumePending = false;
        // The kick window made the machines; the rejected count it reported waits in StartPosition.
        observation = StartPosition;
        StartPosition = 1;
        if (c->ChosenPlane) {
            // The set-up's plane goes to the plot once; the run's corrector count is given back.
            plane = StatsPlane;
            StatsPlane = ',';
            EndPosition = UnitCount;
        }
    } else {
        if (c->NeedsRing && !RequireClosedRing()) return;
        SetDisplayCode(code);
        const int result = RunLauncher(c->Dialog, this);
        if (result == 4) {
            EnterEditor(*this, *c->Editor);
            return;
        }
        if (result != 1) return;
        ProgressBar->SetMax(100);
        ProgressBar->SetMin(0);
        ProgressBar->SetStep(1);
        ProgressPanel->SetVisible(true);
        ProgressPanel->Repaint();
        // The run watches this window for the right-button stop.
        RunStatistics(code, this, ProgressBar, observation);
        ProgressPanel->SetVisible(false);
        if (c->ChosenPlane) plane = StatsPlane;
    }
    if (StatisticsSetCount() < 1) return;
    HoldEditorData(*c->Editor);
    SetFlag(c->Flag2);
    UpdateWindowMenus();
    MultiTurn = false;
    ShowStatisticsWindow(this, c->Observation ? observation : 0, plane);
}

void TAnalysisWindow::Bump_Click(int magnets) {
    const bool ring = WorkingWindow.view() == "ring";
    const int fewest = magnets == 2 ? 3 : 2 * magnets - 3;
    if (UnitCount < fewest) {
        MessageBox("Too few elements in lattice. Minimum of " + std::to_string(fewest) + " required.", "", MB_OK);
        return;
    }
    TBumpRecord r = LoadBumpRecord(magnets);
    bool add = false;
    int result = 2;
    if (magnets == 2) ExecSteeringWnd(this, result, r, add);
    else ExecBumpInput(this, result, magnets, r, add);
    if (result == 2) return;
    StoreBumpRecord(magnets, r);
    std::vector<double> saved;
    // The kick memory in use while the bump is added to it (graph file 651 of the stores of this command), the
    // exit N + 1 included; a bump adds to dipole kicks only.
    if (add && !MayGiveKickMemoryTo(TKickKind::Dipole, "A bump added to the kicks")) return;
    if (add) saved.assign(&KickMemory[1], &KickMemory[1] + 2 * (UnitCount + 1));
    Screen->SetCursor(crHourGlass);
    int status = OrbitDone;
    const char plane = r.Plane;
    switch (magnets) {
    case 2: Bump2Magnets(status, r.Kick[0], r.Kick[1], r.Ref1, r.Amplitude1, r.Slope, plane); break;
    case 3: Bump3Magnets(status, r.Kick[0], r.Kick[1], r.Kick[2], r.Ref1, r.Amplitude1, plane); break;
    case 4:
        Bump4Magnets(status, r.Kick[0], r.Kick[1], r.Kick[2], r.Kick[3], r.Ref1, r.Amplitude1, r.Slope, plane);
        break;
    default:
        Bump5Magnets(status, r.Kick[0], r.Kick[1], r.Kick[2], r.Kick[3], r.Kick[4], r.Ref1, r.Ref2, r.Amplitude1,
                     r.Slope, r.Amplitude2, plane);
    }
    if (status != OrbitDone) {
        Screen->SetCursor(crDefault);
        MessageBox("The bump cannot be made with these kick positions (phase advance a multiple of pi).",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    const int n = UnitCount;
    if (add) {
        const int member = plane == 'H' ? 0 : 1;
        std::vector<double> bump(static_cast<std::size_t>(magnets));
        for (int k = 0; k < magnets; ++k) bump[k] = KickMemory[2 * r.Kick[k] - 1 + member];
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = saved[i - 1];
        for (int k = 0; k < magnets; ++k) KickMemory[2 * r.Kick[k] - 1 + member] += bump[k];
        StartPosition = 1;
        EndPosition = n + 1;
        if (ring && ClosedRing) {
            ClosedOrbitFromKicks(status);
        } else {
            OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
            TrackElements(StartPosition, EndPosition, false, false, true, true, true, false, false);
        }
    }
    StampRun();
    LinearTrajectory = true;
    SetKickMemoryKind(TKickKind::Dipole);
    if (ring && ClosedRing) SetFlag(ClosedOrbitValid);
    else SetFlag(TrajectoryValid);
    UpdateWindowMenus();
    Screen->SetCursor(crDefault);
    if (ring) ShowClosedOrbitTable();
    else ShowTrackingTable();
    SetDisplayCode(std::string(1, static_cast<char>('0' + magnets)) + "M");
}

}  // namespace latticor
