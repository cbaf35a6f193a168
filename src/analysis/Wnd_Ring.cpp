// The ring window.
#include "analysis/Wnd_Ring.h"

#include "analysis/CalcDriver.h"
#include "analysis/EddyOption.h"
#include "analysis/FitCommands.h"
#include "analysis/Pt_PtTrM.h"
#include "beam/OrbitBumps.h"
#include "core/HeldErrors.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "platform/MessageBox.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Reset.h"
#include "core/WindowRegistry.h"
#include "core/ShellServices.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Wnd_Main.h"

namespace latticor {

// Builds the menus of the ring window and runs the calculations that start from a periodic
// solution. RecalculateRing is the centre: recovery and cell edits both lead to it, and it voids
// the old results, remakes the optics and shows the first table that has valid data. A closed
// orbit comes either from kicks, in CO_Click, or from measured readings, in MeasCO_Click.
// RingCreate takes up commands that were broken off for another window, using DisplayCode and
// ResumePending. The methods report through the global StatusFlags, which UpdateRingMenus turns
// into enabled and disabled entries, so it has to run after them.
TRing_Window::TRing_Window(TComponent* owner) : TAnalysisWindow(owner) {
    SetHelpPage("ring.html");
    SetName("Ring_Window");
    SetCaption("RINGS AND MATCHED SECTIONS");
    SetColor(clMaroon);

    TMenuItem* options = WndMenu->AddMenu("Options");
    Add(options, "IncohSpch2D_ON", "Incoherent space charge (coasting 2D) ON...", [this] { IncohSpch2D_Click(this); });
    Add(options, "CohSpch2D_ON", "Coherent space charge (coasting 2D) ON...", [this] { CohSpch2D_Click(this); });
    Add(options, "AllSpChOFF", "Space charge OFF...", [this] {
        if (!AlreadyOff(IncoherentSpaceChargeOn || CoherentSpaceChargeOn, "Space charge")) AllSpChOff_Click(this);
    });
    Add(options, "", "-");
    Add(options, "EddyON", "Eddy currents (linear ramp) ON...", [this] { EddyON_Click(*this); });
    Add(options, "EddyOFF", "Eddy currents OFF...", [this] {
        if (!AlreadyOff(EddyCurrentsActive, "Eddy currents")) EddyOFF_Click(*this);
    });
    Add(options, "", "-");
    Add(options, "SROn", "Synchrotron radiation ON...", [this] { SROn_Click(this); });
    Add(options, "SROff", "Synchrotron radiation OFF", [this] {
        if (!AlreadyOff(SynchrotronRadiationOn, "Synchrotron radiation")) SROff_click(this);
    });
    Add(options, "", "-");
    Add(options, "DEdit", "Direct editing ON/OFF", [this] { DEditOn_Click(this); });
    Add(options, "Prior", "Back to Main Window", [this] { Prior_Click(this); }, ShortCut(VK_F9, {}));
    Add(options, "QuitQN", "&Quit Latticor", [this] { QuitQN_Click(this); }, CtrlKey('Q'));

    TMenuItem* file = WndMenu->AddMenu("File");
    AddSaveItems(file);
    Add(file, "", "-");
    AddErrorEditorItems(file, "DipoleKck", "Momentum...");
    // The entry gets its handler according to whether the import dialog is registered when the
    // window is built.
    Add(file, "MeasCO", "Import a measured closed-orbit file...",
        IfAvailable(LauncherRegistered("ExecMCO_Dlg"), [this] { MeasCO_Click(this); }));
    Add(file, "", "-");
    Add(file, "RingRecovery", "Recover original lattice", [this] { Recover_Click(this); });

    TMenuItem* calc1 = WndMenu->AddMenu("Calculations I");
    Add(calc1, "PPmatrix", "Point-to-point matrix", [this] {
        int result = 2;
        ExecPt_PtTrMDlg(this, result);
    });
    TMenuItem* bumps = AddSubmenu(calc1, "Orbitbumps", "Orbit bumps");
    Add(bumps, "B3mag", "&3-magnet bump...", [this] { Bump_Click(3); });
    Add(bumps, "B4mag", "&4-magnet bump...", [this] { Bump_Click(4); });
    Add(bumps, "B5mag", "&5-magnet bump...", [this] { Bump_Click(5); });
    Add(calc1, "CO", "&Closed orbit...", IfAvailable(KickEnvironAvailable(), [this] { CO_Click(this); }));
    Add(calc1, "CO_stats", "Statistics for closed orbits...",
        IfAvailable(StatisticsAvailable("CS"), [this] { RunStatisticsCommand("CS"); }));
    Add(calc1, "CO_correct", "Closed-orbit correction...", [this] { COcorrect_Click(this); });
    Add(calc1, "COCO_Stats", "Statistics for corrected closed orbits...",
        IfAvailable(StatisticsAvailable("CC"), [this] { RunStatisticsCommand("CC"); }));
    Add(calc1, "BetaMod", "&Betatron modulation...", IfAvailable(KickEnvironAvailable(), [this] { BetaMod_Click(this); }));
    Add(calc1, "BetaModStats", "Statistics for betatron modulation...",
        IfAvailable(StatisticsAvailable("BS"), [this] { RunStatisticsCommand("BS"); }));
    Add(calc1, "", "-");
    Add(calc1, "OffAxisOrbit", "Off-axis orbits...", [this] { OffAxis_Click(this); });
    Add(calc1, "ResetCentral", "Reset central orbit", [this] { ResetCentral_Click(this); });
    Add(calc1, "SetOffAxis", "Set an off-axis orbit as the central orbit...", [this] { ReSetOffAxis_Click(this); });
    Add(calc1, "Distorted", "Create a distorted, closed orbit...", IfAvailable(KickEditorAvailable(), [this] { Distorted_Click(this); }));
    Add(calc1, "ResetUndist", "Reset undistorted central orbit", [this] { ResetCentral_Click(this); });

    TMenuItem* calc2 = WndMenu->AddMenu("Calculations II");
    Add(calc2, "FitTune", "Fit tunes/phase advances...", FitHandler("ExecTuneFitDlg", [this] {
        RunFitCommand(*this, {"ExecTuneFitDlg", "FP", true, true, {}}, [this] { UpdateRingMenus(); });
    }));
    Add(calc2, "FitChrom", "Fit chromaticies...", FitHandler("ExecSextFitDlg", [this] {
        // Of the four RunFitCommand entries here this one alone passes a message of its own; the
        // others leave that field empty.
        RunFitCommand(*this,
                      {"ExecSextFitDlg", "FC", false, false,
                       "Error when reading temporary files. \r\nTry \"Recover original lattice\" in \"File\" Menu."},
                      [this] { UpdateRingMenus(); });
    }));
    Add(calc2, "FitTuneD", "Fit tunes and Dx...", FitHandler("ExecDxTuneFitDlg", [this] {
        // The two fits that include the dispersion are refused for a matched section before their
        // dialog opens.
        if (RequireClosedRing())
            RunFitCommand(*this, {"ExecDxTuneFitDlg", "FE", true, true, {}}, [this] { UpdateRingMenus(); });
    }));
    Add(calc2, "FitTuneDD", "Fit tunes, Dx and dDx/ds...", FitHandler("ExecDxDDxTuneFitDlg", [this] {
        if (RequireClosedRing())
            RunFitCommand(*this, {"ExecDxDDxTuneFitDlg", "FD", true, true, {}}, [this] { UpdateRingMenus(); });
    }));
    Add(calc2, "", "-");
    Add(calc2, "LinCoup", "Linear coupling, driving terms, single or summed...", [this] { LinCoup_Click(this); });
    // The statistics need the random-machine runs and the statistics window of the errors libraries.
    if (LauncherRegistered("ExecStatisticsDlg") && StatisticsRunRegistered("JS") && StatisticsWindowRegistered())
        Add(calc2, "LinCoupStats", "Statistics for linear coupling...", [this] { LinCoupStats_Click(this); });
    else Add(calc2, "LinCoupStats", "Statistics for linear coupling...");
    Add(calc2, "ResonDriving", "Resonance driving terms (2nd-5th order), single or summed...",
        [this] { ResonDriving_Click(this); });
    Add(calc2, "FitCoupling",
        "Fit coupling, difference and/or sum resonance, single or summed, with or without 'Twiss' tune control...",
        FitHandler("ExecFitCoupQxzDlg", [this] { FitCoupling_Click(this); }));
    Add(calc2, "DecoupMat", "Decouple single-turn matrix...",
        FitHandler("ExecDecoupMatrixDlg", [this] { DecoupMat_Click(this); }));
    Add(calc2, "DecoupMatTune", "Decouple single-turn matrix with 'Teng' tune control...",
        FitHandler("ExecDecoupMatrixQDlg", [this] { DecoupMatTune_Click(this); }));
    Add(calc2, "", "-");
    // The argument marks the ring: the line window calls the same handler with false.
    // TrackSingle_Click below follows the same pattern.
    Add(calc2, "Envelope", "&Envelopes...", [this] { Envelope_Click(true); });
    Add(calc2, "TrackSingle", "&Tracking single particles...",
        FitHandler("ExecTrack_Dlg", [this] { TrackSingle_Click(true); }));
    Add(calc2, "TrackDistrTrans", "Tracking distributions (transverse with momentum spread)...",
        FitHandler("ExecDistributionTracking", [this] {
            // A result other than 1 changes nothing here. After a 1, table id is checked against
            // flag id - 1: table 8 falls back to table 1 if StatusFlags[7] is no longer set, and
            // stays on view if it is.
            if (RunLauncher("ExecDistributionTracking", this) != 1) return;
            StatusFlags[ParticleLossesValid] = true;
            InvalidateResults(17);
            UpdateRingMenus();
            // A table whose results the tracking environment gave up (kicks or misalignments deleted) is not
            // left on view: the window comes back on its lattice table.
            for (int id : {5, 7, 8, 10, 13, 22, 23, 33})
                if (TableId == id && !StatusFlags[id - 1]) TableId = 1;
        }));
    Add(calc2, "MapTrans", "MAPS (transverse)...", FitHandler("ExecTransverseMaps", [this] {
            if (RunLauncher("ExecTransverseMaps", this) != 1) return;
            // The maps deliver three results at once, and the flags must be set before
            // UpdateRingMenus, which reads them to enable the condensed-matrix, condensed-Twiss
            // and separatrix tables.
            StatusFlags[CondensedMatricesValid] = StatusFlags[CondensedTwissValid] = true;
            StatusFlags[SeparatricesValid] = true;
            InvalidateResults(20);
            UpdateRingMenus();
            // Unlike the tracking entry above, this one does not look at the flags: a listed table
            // always gives way to table 1. Once TableId is 1 the rest of the loop has no effect,
            // as 1 is not in the list.
            for (int id : {5, 7, 8, 10, 13, 18, 19, 20, 22, 23, 33})
                if (TableId == id) TableId = 1;
        }));

    AddSharedTableItems(WndMenu->AddMenu("Tables"), true);
    AddSharedGraphItems(WndMenu->AddMenu("Graphs"), true);
    AddOutputItems(WndMenu->AddMenu("Output"), true);
    AddHelpItems(WndMenu->AddMenu("Help"), true);
    SetMenu(WndMenu);

    OnCreate = [this](TObject*) {
        QuarnCreate();
        RingCreate();
    };
}

TRing_Window::~TRing_Window() = default;

// Tells the user itself when it refuses, so a caller just stops on false and shows no message of
// its own.
bool TRing_Window::RequireClosedRing() {
    if (ClosedRing) return true;
    ShowErrorCode("NO ACTION", 601);
    return false;
}

void TRing_Window::RingCreate() {
    KeepPointerIn(Ring_Window);
    // The common creation comes before the resumptions below, which start full commands in this
    // window.
    AnalysisCreate();
    // A coupling fit handed over to the skew-kick editor resumes on the return.
    if (DisplayCode.view() == "FJ" && LauncherRegistered("ExecFitCoupQxzDlg")) {
        // Tells the command that it is being continued and not clicked afresh. CO_Click shows the
        // pattern: it reads the flag, clears it and skips the questions already answered.
        ResumePending = true;
        FitCoupling_Click(this);
    }
    // So do the coupling commands.
    if (DisplayCode.view() == "JR") {
        ResumePending = true;
        LinCoup_Click(this);
    } else if (DisplayCode.view() == "JS" && Item("LinCoupStats")->OnClick) {
        // The constructor leaves LinCoupStats without a handler when its dialog or libraries are
        // not registered. Testing OnClick reuses that decision, so a pending "JS" is not taken up
        // where the menu could not have started it.
        ResumePending = true;
        LinCoupStats_Click(this);
    }
    // Handles the remaining codes. "CO" is the code that CO_Click hands to KickEnvironmentChosen,
    // and the statistics codes are those of the menu entries; a renamed code must be changed in
    // both places.
    ResumePendingAction({{"CO", [this] { CO_Click(this); }},
                         {"CB", [this] { BetaMod_Click(this); }},
                         {"CS", [this] { RunStatisticsCommand("CS"); }},
                         {"BS", [this] { RunStatisticsCommand("BS"); }},
                         {"CC", [this] { RunStatisticsCommand("CC"); }},
                         {"DO", [this] { Distorted_Click(this); }}});
}

// Runs in two ways: from the menu, where the ring is checked and the kicks are chosen, or resumed
// from RingCreate, where the kick memory must be granted to dipole kicks. Both join at the
// calculation.
void TRing_Window::CO_Click(TObject*) {
    if (ResumePending) {
        // Cleared before the question that follows, so that a refusal does not make the next menu
        // click look like a resumption.
        ResumePending = false;
        if (!MayGiveKickMemoryTo(TKickKind::Dipole, "The closed orbit")) return;
    } else {
        // The ring is checked first, so a matched section is turned away before the user is asked
        // for kicks.
        if (!RequireClosedRing()) return;
        if (!KickEnvironmentChosen("CLOSED ORBIT", "CO", &TAnalysisWindow::DipKck_Click)) return;
    }
    Screen->SetCursor(crHourGlass);
    // A closed orbit repeats itself after one turn, so one stored turn is enough.
    MultiTurn = false;
    StoredTurns = 1;
    int status = 1;
    ClosedOrbitFromKicks(status);
    Screen->SetCursor(crDefault);
    // The orbit distortion grows as 1/(2 sin(pi Q)), which has no finite value at an integer tune:
    // for Q = 6 the sine is zero. The return comes before the flags, the display code and the kind
    // of kick memory are set, so a failed run does not claim a valid orbit.
    if (status != OrbitDone) {
        MessageBox("No closed orbit: a plane holding kicks has an integer tune.", "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    StampRun();
    SetDisplayCode("CO");
    SetKickMemoryKind(TKickKind::Dipole);
    LinearTrajectory = true;
    // Set ahead of UpdateRingMenus, which enables the closed-orbit table and graph by this flag.
    StatusFlags[ClosedOrbitValid] = true;
    InvalidateResults(7);
    UpdateRingMenus();
    TopRow = -1;
    ShowClosedOrbitTable();
    // Repeated after the table is shown, so that "CO" is the code in force at the end whatever the
    // display call has set.
    SetDisplayCode("CO");
}

void TRing_Window::COcorrect_Click(TObject*) {
    // The correction itself runs in the closed-orbit plot window.
    if (StatusFlags[ClosedOrbitValid])
        MessageBox("To correct the closed orbit held in memory:\r\n   - First display closed orbit in Graph Window, "
                   "then,\r\n   - Click button \"Corr\" in Graph Window.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
    else
        MessageBox("There is no closed orbit in memory to correct.\r\nTo create a closed orbit use either "
                   "\"Calculations I/Closed orbit...\"\r\nOr \"File/Import a measured closed orbit file...\"",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

void TRing_Window::MeasCO_Click(TObject*) {
    const int n = UnitCount;
    // The readings go into cleared orbit tables, and the dialog's loads into them: an import left without its
    // orbit gives back what the tables held, a result that the flags may still name valid.
    TStateBackup orbit;
    // Both tables must be kept before the loop clears them, or Restore would have nothing but
    // zeros to give back.
    orbit.Keep(OrbitX);
    orbit.Keep(OrbitZ);
    // The tables are cleared from 1 to 2(n + 1): a ring of 10 units clears entries 1 to 22.
    // Entries the import does not fill are then zero and not left from an earlier orbit.
    for (int i = 1; i <= 2 * (n + 1); ++i) OrbitX[i] = OrbitZ[i] = 0;
    // The kicks in memory go only once the user agrees; kept, the import is left.
    if (RunLauncher("ExecMCO_Dlg", this) != 1 ||
        !MayDelete("A measured closed orbit, whose correctors start from an empty memory,", {HeldKicksText()})) {
        // Reached when the dialog returns something other than 1 or the user keeps the kicks. The
        // question about the kicks is put only after a completed import, as the first test ends
        // the condition. No flag or display code has been changed here yet.
        orbit.Restore();
        return;
    }
    SetDisplayCode("IC");
    // The orbit is the monitors' own: the memory is left to dipole kicks, empty, for the correctors.
    GiveKickMemoryTo(TKickKind::Dipole);
    // Clearing waits until consent has been given above, since the kicks held in memory are lost
    // with it.
    ClearKickMemory();
    // A measured orbit has a flag of its own, apart from ClosedOrbitValid. UpdateRingMenus lets
    // either of them open the closed-orbit table and graph.
    StatusFlags[MonitorOrbitValid] = true;
    InvalidateResults(33);
    LinearTrajectory = true;
    UpdateRingMenus();
    ShowClosedOrbitGraph();
}

void TRing_Window::Recover_Click(TObject*) {
    Screen->SetCursor(crHourGlass);
    int status = 1, count = UnitCount;
    // The load gets a copy of the unit count, and UnitCount takes it over only on success. This
    // must be settled before RecalculateRing, which uses UnitCount to find the end of the ring.
    LoadTempTables(status, 190, 190, count, 1);
    if (status == StatusStoreOk) UnitCount = count;
    RecalculateRing();
    Screen->SetCursor(crDefault);
}

void TRing_Window::EditFollowUp() {
    // Off-axis and distorted orbits are given up without reloading the central lattice of store 191.
    Screen->SetCursor(crHourGlass);
    // Nothing is read from the store here, in contrast to Recover_Click: the edited tables in
    // memory are what is calculated.
    RecalculateRing();
    Screen->SetCursor(crDefault);
}

// Works in layers: a broad list is enabled, then the kind of ring, the results at hand and
// radiation switch entries off or on. Several entries are named more than once and the last call
// decides, so a new rule has to be placed with the later blocks in mind.
void TRing_Window::UpdateRingMenus() {
    EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "MeasCO", "B3mag", "B4mag", "B5mag", "MapTrans", "CO",
               "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom", "FitTuneD",
               "FitTuneDD", "OffAxisOrbit", "ResetCentral", "SetOffAxis", "Distorted", "ResetUndist", "LinCoup",
               "LinCoupStats", "ResonDriving", "FitCoupling", "DecoupMat", "DecoupMatTune", "TwissBunchTable",
               "TwissbunchGrph", "TuneDiag"},
              true);
    UpdateRadiationItems();
    // Compares the text that RecalculateRing stores in TreatedAs, so the wording must stay the
    // same in both places. The closed-orbit entry is not turned off here; for a matched section
    // CO_Click refuses through RequireClosedRing.
    if (TreatedAs.view() == "matched section")
        EnableAll({"ResetCentral", "SetOffAxis", "ResetUndist", "LinCoup", "LinCoupStats", "ResonDriving",
                   "FitCoupling", "DecoupMat", "DecoupMatTune"},
                  false);
    if (CoupledAnalysis)
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "Orbitbumps", "B3mag", "B4mag", "B5mag", "CO",
                   "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom",
                   "FitTuneD", "FitTuneDD", "ResetUndist", "LinCoup", "LinCoupStats",
                   "ResonDriving", "FitCoupling", "TwissTranTable", "TwissBunchTable", "NormDispTable",
                   "LinCoupTable", "LinCoupGrph", "ResonTable", "ChromVarTable", "ChromVarGrph"},
                  false);
    else Enable("DecoupMatTune", false);
    // These entries follow the eddy currents in both directions: off while they are active, on
    // again when they are not. MapTrans can still be turned off by the radiation block at the end.
    EnableAll({"SaveFile", "EditEnterKck", "Orbitbumps", "TrackSingle", "TrackDistrTrans", "MapTrans"},
              !EddyCurrentsActive);
    if (StatusFlags[TwissValid]) {
        UpdateValidTwissItems();
    } else {
        // Some entries turned off here can return below: Envelope with a valid sigma matrix,
        // DecoupMatTune and SynchData with Teng-Edwards functions in a coupled analysis.
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "EddyON", "EddyOFF", "MeasCO", "B3mag", "B4mag",
                   "B5mag", "Envelope", "CO", "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats",
                   "FitTune", "FitChrom", "FitTuneD", "FitTuneDD", "LinCoup", "LinCoupStats", "ResonDriving",
                   "FitCoupling", "DecoupMat", "DecoupMatTune", "TwissTranTable", "TwissBunchTable", "NormDispTable",
                   "OtherData", "RelatData", "SynchData", "TwissTranGrph", "NormDisGrph", "TwissbunchGrph",
                   "TuneDiag"},
                  false);
        // A coupled analysis never sets TwissValid: its decoupling with mode-tune control rests on the
        // Teng-Edwards functions instead.
        if (CoupledAnalysis && StatusFlags[TengEdwardsValid] && TreatedAs.view() != "matched section")
            Enable("DecoupMatTune", true);
        // The radiation data of a coupled ring are those of its normal modes, from its element matrices.
        if (CoupledAnalysis && StatusFlags[TengEdwardsValid]) Enable("SynchData", true);
    }
    EnableAll({"TrackTable", "TrackTranGrph", "TrackLongGrph", "TrackXYZGrph"}, StatusFlags[TrajectoryValid]);
    UpdateKickTableItems();
    // The XYZ graph serves trajectories and closed orbits alike. Without a closed orbit it is
    // turned off only if there is no trajectory either, so a tracked ring keeps it.
    if (StatusFlags[ClosedOrbitValid]) {
        EnableAll({"COTable", "COGrph", "TrackXYZGrph"}, true);
    } else {
        EnableAll({"COTable", "COGrph"}, false);
        if (!StatusFlags[TrajectoryValid]) Enable("TrackXYZGrph", false);
    }
    Enable("BetaModTable", StatusFlags[BetaModulationValid]);
    UpdateEnvelopeItems();
    Enable("ConMtrxTable", StatusFlags[CondensedMatricesValid]);
    Enable("ConTwissTable", StatusFlags[CondensedTwissValid]);
    // The chromatic variables compare the uncoupled road's Twiss functions on and off momentum.
    EnableAll({"ChromVarTable", "ChromVarGrph"}, StatusFlags[OffAxisOrbitValid] && !CoupledRoad());
    // Valid off-axis orbits bar coherent space charge; the incoherent entry keeps the state it got
    // above.
    if (StatusFlags[OffAxisOrbitValid]) Enable("CohSpch2D_ON", false);
    Enable("MisAlignTable", StatusFlags[MisalignmentsSet]);
    Enable("LossTable", StatusFlags[ParticleLossesValid]);
    // One table and one graph serve both coupling results, so either flag is enough. Coming after
    // the coupled block, this line has the last word on the two entries.
    EnableAll({"LinCoupTable", "LinCoupGrph"}, StatusFlags[CouplingValid] || StatusFlags[CouplingModesValid]);
    Enable("SeptrixTable", StatusFlags[SeparatricesValid]);
    Enable("ResonTable", StatusFlags[DrivingTermsValid]);
    // Envelopes can be had from the sigma matrix alone, so the entry is given back even where the
    // missing Twiss functions had turned it off.
    if (StatusFlags[SigmaValid]) EnableAll({"SigmaTable", "Envelope"}, true);
    else Enable("SigmaTable", false);
    EnableAll({"TwisslongTable", "TwissLongGrph"}, StatusFlags[LongTwissValid]);
    Enable("MomkckTable", StatusFlags[MomentumKicksSet]);
    // Must come after the ClosedOrbitValid block: with an imported orbit alone, that block has
    // just turned the table and graph off.
    if (StatusFlags[MonitorOrbitValid]) EnableAll({"COTable", "COGrph", "TrackXYZGrph"}, true);
    EnableAll({"TengTable", "TengGrph"}, StatusFlags[TengEdwardsValid]);
    // Last of the rules, so radiation overrules the entries enabled above, DecoupMatTune among
    // them. Envelope and the tracking entries are not in the list and keep their state.
    if (SynchrotronRadiationOn)
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "MeasCO", "B3mag", "B4mag", "B5mag", "MapTrans",
                   "CO", "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom",
                   "FitTuneD", "FitTuneDD", "OffAxisOrbit", "ResetCentral", "SetOffAxis", "Distorted",
                   "ResetUndist", "LinCoup", "LinCoupStats", "ResonDriving", "FitCoupling", "DecoupMat",
                   "DecoupMatTune", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
                  false);
    // Painted at the end, when the flags and menus are settled.
    PaintStatus(PaintHeader1->Canvas());
}

// Expects the lattice tables and UnitCount to be current, as it reads neither from the store. It
// clears first, calculates next, then refreshes the menus and picks the table from the flags that
// the calculation has set.
void TRing_Window::RecalculateRing() {
    StatusFlags[LatticePresent] = true;
    // No flag from 1 to 39 is spared, unlike in the line window: no dialog stands between this
    // point and the new optics, so nothing of the old results need outlast it.
    for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    LatticeChecked = true;
    LatticeCompressed = false;
    // Both space-charge options go off together with the displaced orbits, before the optics are
    // made, so the user has to switch them on again after an edit or a recovery.
    OffAxisOrbitOn = DistortedOrbitOn = IncoherentSpaceChargeOn = CoherentSpaceChargeOn = false;
    int status = 1;
    CalcRoadOptics(status, this, true, true, true, true);
    // Without RF a ring has no longitudinal motion: the longitudinal stage would find no periodic solution.
    if (RFOn) CalcLongTwiss(status, this);
    const int n = UnitCount;
    // The phases are taken only from valid Twiss functions; otherwise MuX and MuZ could still hold
    // an earlier calculation. Position n + 1 is the end of the last unit, so a ring of 40 units
    // gives the advance of one full turn in MuX[41]. Orbit 1 is then the one entry of the off-axis
    // list.
    if (StatusFlags[TwissValid]) {
        SaveEntryConditions();
        LatticeCopyCount = 1;
        OffAxisCount = 1;
        OffAxisCurrent = 1;
        OffAxisOrbits[1].PhaseX = MuX[n + 1];
        OffAxisOrbits[1].PhaseZ = MuZ[n + 1];
    }
    StampRun();
    // Has to be set before UpdateRingMenus, which tests for "matched section".
    TreatedAs = ClosedRing ? "circular machine" : "matched section";
    SetDisplayCode("R");
    ResetSheetView();
    UpdateRingMenus();
    // The first valid result in this order is shown. A coupled analysis has no valid Twiss
    // functions, so it opens on the sigma table if there is one, then on the longitudinal table,
    // then on the Teng-Edwards table.
    if (StatusFlags[TwissValid]) ShowTwissTable();
    else if (StatusFlags[SigmaValid]) ShowSigmaTable();
    else if (StatusFlags[LongTwissValid]) ShowLongTwissTable();
    else if (StatusFlags[TengEdwardsValid]) ShowTengEdwardsTable();
    else {
        // Without a periodic solution of any kind the lattice itself is shown, with the graph
        // button off, and the user can go on editing it from there.
        SetButtonLook(CurrentGraph, false);
        ShowLatticeTable();
    }
}

}  // namespace latticor
