// The line window.
#include "analysis/Wnd_Line.h"

#include "analysis/FitCommands.h"
#include "analysis/InptLine.h"
#include "analysis/MatchEntry.h"
#include "analysis/Pt_PtTrM.h"
#include "beam/EnergyProfile.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/MainAnalysis.h"
#include "frame/TableChoice.h"
#include "frame/Wnd_Main.h"
#include "optics/ElementMatrices.h"
#include "optics/Survey.h"
#include "platform/MessageBox.h"

namespace latticor {

// Builds the menus of the line window and takes a transfer line from its entry conditions to a
// table on view. The constructor fills the menus and leaves the opening work to OnCreate, where
// LineCreate can take up an interrupted command. Recovery and cell edits both void the old results
// and run on into ChangeInput_Click, which makes the missing matrices and geometry, asks for the
// entry conditions and has the optics calculated. The methods share the global StatusFlags and
// TableId, so UpdateLineMenus has to run after the flags change.
TLine_Window::TLine_Window(TComponent* owner) : TAnalysisWindow(owner) {
    SetHelpPage("line.html");
    SetName("Line_Window");
    SetCaption("TRANSFER LINES");
    SetColor(clNavy);

    TMenuItem* options = WndMenu->AddMenu("Options");
    Add(options, "IncohSpch2D_ON", "Incoherent space charge (coasting 2D) ON...", [this] { IncohSpch2D_Click(this); });
    Add(options, "CohSpch2D_ON", "Coherent space charge (coasting 2D) ON...", [this] { CohSpch2D_Click(this); });
    Add(options, "AllSpchOFF", "All space charge OFF...", [this] {
        // One entry serves both space-charge effects: the switch-off runs when AlreadyOff, told
        // whether either of them is on, returns false.
        if (!AlreadyOff(IncoherentSpaceChargeOn || CoherentSpaceChargeOn, "Space charge")) AllSpchOFF_Click(this);
    });
    Add(options, "", "-");
    Add(options, "SROn", "Synchrotron radiation ON", [this] { SROn_Click(this); });
    Add(options, "SROff", "Synchrotron radiation OFF", [this] {
        if (!AlreadyOff(SynchrotronRadiationOn, "Synchrotron radiation")) SROff_Click(this);
    });
    Add(options, "", "-");
    Add(options, "DEdit", "Direct editing ON/OFF", [this] { DEditOn_Click(this); });
    Add(options, "Prior", "Back to Main Window", [this] { Prior_Click(this); }, ShortCut(VK_F9, {}));
    Add(options, "QuitQN", "Quit Latticor", [this] { QuitQN_Click(this); }, CtrlKey('Q'));

    TMenuItem* file = WndMenu->AddMenu("File");
    AddSaveItems(file);
    Add(file, "", "-");
    AddErrorEditorItems(file, "DipKck", "Momentum ...");
    Add(file, "", "-");
    Add(file, "LineRecovery", "Recover original lattice...", [this] { Recover_Click(this); });
    Add(file, "LineChange", "Change input for line...", [this] { ChangeInput_Click(this); });

    TMenuItem* calc = WndMenu->AddMenu("Calculations");
    Add(calc, "PPmatrix", "Point-to-Point &Matrix...", [this] {
        // The dialog needs the variable for its answer, but nothing here depends on it: no flags
        // or menus change after the call.
        int result = 2;
        ExecPt_PtTrMDlg(this, result);
    });
    TMenuItem* bumps = AddSubmenu(calc, "Orbitbumps", "Orbit bumps and steering");
    Add(bumps, "B2mag", "&2-magnet steering...", [this] { Bump_Click(2); });
    Add(bumps, "B3mag", "&3-magnet bump...", [this] { Bump_Click(3); });
    Add(bumps, "B4mag", "&4-magnet bump...", [this] { Bump_Click(4); });
    Add(bumps, "B5mag", "&5-magnet bump...", [this] { Bump_Click(5); });
    // Availability is asked once, while the constructor runs, and not again at each click.
    Add(calc, "BetaMod", "Betatron modulation...", IfAvailable(KickEnvironAvailable(), [this] { BetaMod_Click(this); }));
    Add(calc, "BetaModStats", "Statistics for betatron modulation...",
        IfAvailable(StatisticsAvailable("ES"), [this] { RunStatisticsCommand("ES"); }));
    Add(calc, "TrackStats", "Statistics for trajectories with kicks...",
        IfAvailable(StatisticsAvailable("TS"), [this] { RunStatisticsCommand("TS"); }));
    Add(calc, "TrckMisStats", "Statistics for trajectories with misalignments...",
        IfAvailable(StatisticsAvailable("MS"), [this] { RunStatisticsCommand("MS"); }));
    Add(calc, "", "-");
    Add(calc, "FitPhase", "Fit phase advances...", FitHandler("ExecTuneFitDlg", [this] {
        RunFitCommand(*this, {"ExecTuneFitDlg", "FP", true, true, {}}, [this] { UpdateLineMenus(); });
    }));
    Add(calc, "FitChrom", "Fit chromaticies...", FitHandler("ExecSextFitDlg", [this] {
        RunFitCommand(*this, {"ExecSextFitDlg", "FC", false, false, {}}, [this] { UpdateLineMenus(); });
    }));
    // Ctrl+A is the File menu's Save As, as in every working window; matching keeps its underlined A only.
    Add(calc, "NMatch", "m&Atching", [this] { NMatch_Click(*this); });
    Add(calc, "", "-");
    Add(calc, "OffAxisOrbit", "Off-axis orbits...", [this] { OffAxis_Click(this); });
    Add(calc, "ResetCentral", "Reset central orbit", [this] { ResetCentral_Click(this); });
    Add(calc, "SetOffAxis", "Set an off-axis orbit as the central orbit...", [this] { ReSetOffAxis_Click(this); });
    Add(calc, "Distorted", "Create on a distorted, equilibrium orbit...", IfAvailable(KickEditorAvailable(), [this] { Distorted_Click(this); }));
    // Runs the same handler as ResetCentral, so a change to ResetCentral_Click affects both
    // entries.
    Add(calc, "ResetUndist", "Reset undistorted central orbit", [this] { ResetCentral_Click(this); });
    Add(calc, "", "-");
    Add(calc, "Envelope", "Envelopes...", [this] { Envelope_Click(false); });
    Add(calc, "TrackSingle", "Tracking single particles...",
        FitHandler("ExecTrack_Dlg", [this] { TrackSingle_Click(false); }));
    Add(calc, "TrackDistrTrans", "Tracking distributions (transverse with momentum spread)...",
        FitHandler("ExecDistributionTracking", [this] {
            // A result other than 1 leaves the flags, the menus and the table on view as they
            // were. After a 1 the listed tables give way to table 1 whatever their flags say:
            // table 13 becomes 1, table 3 stays.
            if (RunLauncher("ExecDistributionTracking", this) != 1) return;
            StatusFlags[ParticleLossesValid] = true;
            InvalidateResults(17);
            UpdateLineMenus();
            for (int id : {5, 8, 10, 13, 22, 23, 33})
                if (TableId == id) TableId = 1;
        }));

    // The shared menu builders get false here and true in the ring window.
    AddSharedTableItems(WndMenu->AddMenu("Tables"), false);
    AddSharedGraphItems(WndMenu->AddMenu("Graphs"), false);
    AddOutputItems(WndMenu->AddMenu("Output"), false);
    AddHelpItems(WndMenu->AddMenu("Help"), false);
    SetMenu(WndMenu);

    // Opening can restart a command with dialogs, so it waits for OnCreate; QuarnCreate comes
    // before LineCreate.
    OnCreate = [this](TObject*) {
        QuarnCreate();
        LineCreate();
    };
}

TLine_Window::~TLine_Window() = default;

void TLine_Window::LineCreate() {
    KeepPointerIn(Line_Window);
    AnalysisCreate();
    // Each pair ties a code to the command it restarts. "TS", "MS" and "ES" are the codes the menu
    // entries hand to RunStatisticsCommand, so the two places must agree.
    ResumePendingAction({{"CB", [this] { BetaMod_Click(this); }},
                         {"TS", [this] { RunStatisticsCommand("TS"); }},
                         {"MS", [this] { RunStatisticsCommand("MS"); }},
                         {"ES", [this] { RunStatisticsCommand("ES"); }},
                         {"DO", [this] { Distorted_Click(this); }}});
}

namespace {

// A lattice taken back from the store or edited: present and checked, its results void but for the Twiss,
// sigma and longitudinal flags that the new input clears, the off-axis and distorted orbits given up. Its element
// matrices and geometry are those of the lattice before, so the new input makes them again.
void LineLatticeRestored() {
    StatusFlags[LatticePresent] = true;
    // The three flags left out keep their values until ChangeInput_Click clears them, which
    // happens once the entry dialog has been accepted.
    for (int k = 1; k <= 39; ++k)
        if (k != TwissValid && k != SigmaValid && k != LongTwissValid) StatusFlags[k] = false;
    // A return of 1 from FreeEddySet clears the flag; with another value it stays set.
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    LatticeChecked = true;
    LatticeCompressed = false;
    OffAxisOrbitOn = DistortedOrbitOn = false;
}

}  // namespace

void TLine_Window::Recover_Click(TObject*) {
    Screen->SetCursor(crHourGlass);
    int status = 1, count = UnitCount;
    // The load works on a copy of the unit count, so a failed load leaves UnitCount unchanged.
    LoadTempTables(status, 190, 190, count, 1);
    if (status == StatusStoreOk) UnitCount = count;
    LineLatticeRestored();
    Screen->SetCursor(crDefault);
    // Follows the load because ChangeInput_Click reads UnitCount on entry and uses it to find the
    // end of the line.
    ChangeInput_Click(this);
}

void TLine_Window::ChangeInput_Click(TObject*) {
    const int n = UnitCount;
    Screen->SetCursor(crHourGlass);
    // The three tests form a chain: geometry needs matrices, and matrices need a lattice. A valid
    // geometry is taken as proof of the other two, so code that makes the matrices void must clear
    // GeometryValid as well.
    if (!StatusFlags[GeometryValid]) {
        if (!StatusFlags[MatricesValid]) {
            if (!StatusFlags[LatticePresent]) {
                int status = 1, count = n;
                LoadTempTables(status, 190, 191, count, 1);
                StatusFlags[LatticePresent] = true;
                LatticeChecked = true;
                LatticeCompressed = false;
                OffAxisOrbitOn = false;
            }
            // New matrices start with both space-charge options off; when the matrices are still
            // valid the options are left alone.
            IncoherentSpaceChargeOn = CoherentSpaceChargeOn = false;
            // The energy along the line first: an edited or recovered cavity or scatterer changes it.
            int energy = 1;
            EnergyProfile(energy, true);
            ElemMatrices(false);
            StatusFlags[MatricesValid] = true;
        }
        int status = 1;
        LatticeGeometry(status, SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]);
        // Only a geometry that was made counts as valid.
        StatusFlags[GeometryValid] = status == 1;
    }
    Screen->SetCursor(crDefault);
    // Later tests overwrite earlier ones, so their order sets the priority. With scatterers
    // present and LineCoupled() true but no coupling elements, the caption ends as the scattering
    // one; with both kinds of element the last test wins.
    std::string caption = "TWISS INPUT";
    if (LineCoupled()) caption = "TWISS INPUT (UNCOUPLED) TO A LINE WITH COUPLING";
    if (ScatterersPresent) caption = "TWISS INPUT (UNCOUPLED) TO A LINE WITH SCATTERING";
    if (CouplingElementsPresent && ScatterersPresent)
        caption = "TWISS INPUT (UNCOUPLED) TO A LINE WITH COUPLING & SCATTERING";
    // Preset to a value other than 1, so a dialog that leaves it untouched counts as declined.
    int result = 2;
    ExecInput_LineDlg(this, result, caption);
    // Declining skips the optics and leaves the four flags below as they are, though matrices and
    // geometry made above remain.
    if (result != 1) {
        TableId = 2;
        RefreshDisplay(false);
        return;
    }
    // Cleared before the optics run, so that the table choice below does not take an earlier run's
    // flags for new results.
    StatusFlags[TwissValid] = StatusFlags[SigmaValid] = StatusFlags[LongTwissValid] =
        StatusFlags[TengEdwardsValid] = false;
    // The road of the main window's line command: a coupled line by its Teng-Edwards functions.
    Screen->SetCursor(crHourGlass);
    LineOpticsFromEntry();
    UpdateLineMenus();
    SaveEntryConditions();
    StampRun();
    SetDisplayCode("L");
    TreatedAs = "transfer line";
    MultiTurn = false;
    ResetSheetView();
    // The off-axis bookkeeping restarts with one orbit, number 1, whose phases are those at the
    // end of the line. The tables hold n + 1 positions for n units: with 10 units the end is
    // MuX[11].
    LatticeCopyCount = OffAxisCount = OffAxisCurrent = 1;
    OffAxisOrbits[1].PhaseX = MuX[n + 1];
    OffAxisOrbits[1].PhaseZ = MuZ[n + 1];
    const bool twiss = StatusFlags[TwissValid], teng = StatusFlags[TengEdwardsValid];
    // Longitudinal results win over transverse ones unless TransverseLayout is set. With Twiss and
    // longitudinal flags both valid the table is 28, or 3 under TransverseLayout; Teng-Edwards
    // functions alone give 34, and no result at all gives 2.
    if (twiss || teng) TableId = StatusFlags[LongTwissValid] && !TransverseLayout ? 28 : (twiss ? 3 : 34);
    else TableId = StatusFlags[LongTwissValid] ? 28 : 2;
    // Needs the final TableId, as the look of the graph button depends on whether that table has a
    // graph.
    SetButtonLook(CurrentGraph, TableGraphAvailable(TableId));
    RefreshDisplay(false);
    Screen->SetCursor(crDefault);
}

// Works in layers: a broad list is enabled first, then the state of the results switches entries
// off or on again. The last call to name an entry decides, so the blocks cannot be reordered
// freely.
void TLine_Window::UpdateLineMenus() {
    EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "B2mag", "B3mag", "B4mag", "B5mag", "BetaMod",
               "BetaModStats", "FitPhase", "FitChrom", "NMatch", "OffAxisOrbit", "ResetCentral", "SetOffAxis",
               "Distorted", "ResetUndist", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
              true);
    UpdateRadiationItems();
    if (CoupledMatrixPresent) Enable("LineChange", false);
    if (StatusFlags[TwissValid]) {
        UpdateValidTwissItems();
    } else {
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "TwissTranTable", "TwissTranGrph", "B2mag",
                   "B3mag", "B4mag", "B5mag", "Envelope", "BetaMod", "BetaModStats", "FitPhase", "FitChrom",
                   "NMatch", "OtherData", "RelatData", "TuneDiag"},
                  false);
    }
    EnableAll({"TrackTable", "TrackTranGrph", "TrackLongGrph", "TrackXYZGrph"}, StatusFlags[TrajectoryValid]);
    UpdateKickTableItems();
    Enable("BetaModTable", StatusFlags[BetaModulationValid]);
    UpdateEnvelopeItems();
    EnableAll({"ChromVarTable", "ChromVarGrph"}, StatusFlags[OffAxisOrbitValid]);
    // This changes results and not just menus: once matching parameters are set, the condensed
    // matrices and condensed Twiss functions no longer count as valid.
    if (StatusFlags[MatchParamsSet]) StatusFlags[CondensedMatricesValid] = StatusFlags[CondensedTwissValid] = false;
    // Must follow the Twiss branch, which turns Envelope off: a valid sigma matrix is enough to
    // bring it back.
    if (StatusFlags[SigmaValid]) EnableAll({"SIGMATable", "Envelope"}, true);
    else Enable("SIGMATable", false);
    EnableAll({"TwissLongTable", "TwissLongGrph"}, StatusFlags[LongTwissValid]);
    // Gives matching back to a line that has Teng-Edwards functions but no Twiss functions.
    if (StatusFlags[TengEdwardsValid]) Enable("NMatch", true);
    EnableAll({"TengTable", "TengGrph"}, StatusFlags[TengEdwardsValid]);
    // Stands last so that radiation overrules what was enabled above, including the matching entry
    // just given back.
    if (SynchrotronRadiationOn)
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "B2mag", "B3mag", "B4mag", "B5mag", "BetaMod",
                   "BetaModStats", "FitPhase", "FitChrom", "NMatch", "OffAxisOrbit", "ResetCentral", "SetOffAxis",
                   "Distorted", "ResetUndist", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
                  false);
    PaintStatus(PaintHeader1->Canvas());
}

void TLine_Window::LineEdited() {
    // The entry conditions are asked for again and the edited line recomputed by its own road.
    LineLatticeRestored();
    ChangeInput_Click(this);
}

}  // namespace latticor
