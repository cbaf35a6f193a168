// The line window.
#include "analysis/Wnd_Line.h"

#include "analysis/CalcDriver.h"
#include "analysis/FitCommands.h"
#include "core/Reset.h"
#include "core/WindowRegistry.h"
#include "analysis/Pt_PtTrM.h"
#include "analysis/InptLine.h"
#include "analysis/MatchEntry.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Wnd_Main.h"

namespace latticor {

TLine_Window::TLine_Window(TComponent* owner) : TAnalysisWindow(owner) {
    SetName("Line_Window");
    SetCaption("TRANSFER LINES");
    SetColor(clNavy);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    TMenuItem* options = WndMenu->AddMenu("Options");
    Add(options, "IncohSpch2D_ON", "Incoherent space charge (coasting 2D) ON...", [this] { IncohSpch2D_Click(this); });
    Add(options, "CohSpch2D_ON", "Coherent space charge (coasting 2D) ON...", [this] { CohSpch2D_Click(this); });
    Add(options, "AllSpchOFF", "All space charge OFF...", [this] { AllSpchOFF_Click(this); });
    Add(options, "", "-");
    Add(options, "SROn", "Synchrotron radiation ON", [this] { SROn_Click(this); });
    Add(options, "SROff", "Synchrotron radiation OFF", [this] { SROff_Click(this); });
    Add(options, "", "-");
    Add(options, "DEdit", "Direct editing ON/OFF", [this] { DEditOn_Click(this); });
    Add(options, "Prior", "Back to Main Window", [this] { Prior_Click(this); }, ShortCut(VK_F9, {}));
    Add(options, "QuitQN", "Quit QUARN", [this] { QuitQN_Click(this); }, CtrlKey('Q'));

    TMenuItem* file = WndMenu->AddMenu("File");
    AddSaveItems(file);
    Add(file, "", "-");
    TMenuItem* kicks = AddSubmenu(file, "EditEnterKck", "Edit and enter kicks");
    Add(kicks, "DipKck", "Dipole...");
    Add(kicks, "QuadKck", "Quadrupole...");
    Add(kicks, "SkQuKck", "Skew quadrupole...");
    Add(kicks, "MomKick", "Momentum ...");
    Add(file, "MisAlign", "Edit and enter misalignments...");
    Add(file, "", "-");
    Add(file, "LineRecovery", "Recover original lattice...");
    Add(file, "LineChange", "Change input for line...");

    TMenuItem* calc = WndMenu->AddMenu("Calculations");
    Add(calc, "PPmatrix", "Point-to-Point &Matrix...", [this] {
        int result = 2;
        ExecPt_PtTrMDlg(this, result);
    });
    TMenuItem* bumps = AddSubmenu(calc, "Orbitbumps", "Orbit bumps and steering");
    Add(bumps, "B2mag", "2-magnet steering...");
    Add(bumps, "B3mag", "3-magnet bump...");
    Add(bumps, "B4mag", "4-magnet bump...");
    Add(bumps, "B5mag", "5-magnet bump...");
    Add(calc, "BetaMod", "Betatron modulation...");
    Add(calc, "BetaModStats", "Statistics for betatron modulation...");
    Add(calc, "TrackStats", "Statistics for trajectories with kicks...");
    Add(calc, "TrckMisStats", "Statistics for trajectories with misalignments...");
    Add(calc, "", "-");
    Add(calc, "FitPhase", "Fit phase advances...", FitHandler("ExecTuneFitDlg", [this] {
        RunFitCommand(*this, {"ExecTuneFitDlg", "FP", true, true, {}}, [this] { UpdateLineMenus(); });
    }));
    Add(calc, "FitChrom", "Fit chromaticies...", FitHandler("ExecSextFitDlg", [this] {
        RunFitCommand(*this, {"ExecSextFitDlg", "FC", false, false, {}}, [this] { UpdateLineMenus(); });
    }));
    Add(calc, "NMatch", "m&Atching", [this] { NMatch_Click(*this); }, CtrlKey('A'));
    Add(calc, "", "-");
    Add(calc, "OffAxisOrbit", "Off-axis orbits...");
    Add(calc, "ResetCentral", "Reset central orbit");
    Add(calc, "SetOffAxis", "Set an off-axis orbit as the central orbit...");
    Add(calc, "Distorted", "Create on a distorted, equilibrium orbit...");
    Add(calc, "ResetUndist", "Reset undistorted central orbit");
    Add(calc, "", "-");
    Add(calc, "Envelope", "Envelopes...");
    Add(calc, "TrackSingle", "Track a single particle...");
    Add(calc, "TrackDistrTrans", "Tracking distributions (transverse with momentum spread)...",
        FitHandler("ExecDistributionTracking", [this] {
            if (RunLauncher("ExecDistributionTracking", this) != 1) return;
            StatusFlags[ParticleLossesValid] = true;
            InvalidateResults(17);
            UpdateLineMenus();
            for (int id : {5, 8, 10, 13, 22, 23, 33})
                if (TableId == id) TableId = 1;
        }));

    AddSharedTableItems(WndMenu->AddMenu("Tables"), false);
    AddSharedGraphItems(WndMenu->AddMenu("Graphs"), false);
    AddOutputItems(WndMenu->AddMenu("Output"), false);
    AddHelpItems(WndMenu->AddMenu("Help"), false);
    SetMenu(WndMenu);

    OnCreate = [this](TObject*) {
        QuarnCreate();
        LineCreate();
    };
}

void TLine_Window::LineCreate() {
    Line_Window = this;
    AnalysisCreate();
}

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
    if (StatusFlags[MatchParamsSet]) StatusFlags[CondensedMatricesValid] = StatusFlags[CondensedTwissValid] = false;
    if (StatusFlags[SigmaValid]) EnableAll({"SIGMATable", "Envelope"}, true);
    else Enable("SIGMATable", false);
    EnableAll({"TwissLongTable", "TwissLongGrph"}, StatusFlags[LongTwissValid]);
    if (StatusFlags[TengEdwardsValid]) Enable("NMatch", true);
    if (SynchrotronRadiationOn)
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "B2mag", "B3mag", "B4mag", "B5mag", "BetaMod",
                   "BetaModStats", "FitPhase", "FitChrom", "NMatch", "OffAxisOrbit", "ResetCentral", "SetOffAxis",
                   "Distorted", "ResetUndist", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
                  false);
    PaintStatus(PaintHeader1->Canvas());
}

void TLine_Window::LineEdited() {
    StatusFlags[LatticePresent] = true;
    for (int k = 4; k <= 39; ++k)
        if (k < 26 || k > 27) StatusFlags[k] = false;
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    LatticeChecked = true;
    LatticeCompressed = false;
    OffAxisOrbitOn = false;
    // The entry conditions are asked for again and the line recomputed with the edited lattice.
    int result = 2;
    ExecInput_LineDlg(this, result, "TWISS  INPUT");
    if (result != 1) return;
    int status = 1;
    CalcOptics(status, this, true, true, true, true);
    if (status == 1 && (BunchedBeam || RFOn)) CalcLongTwiss(status, this);
    StampRun();
    UpdateLineMenus();
    if (StatusFlags[TwissValid]) ShowTwissTable();
    else ShowLatticeTable();
}

}  // namespace latticor
