// The orbit states of the ring and line windows: off-axis orbits (made, stored and set again), distorted orbits
// and the reset of the central orbit. While such an orbit is set the lattice in memory is rebuilt around it;
// the reset reads the central lattice back from its store.
#include <array>
#include <string>

#include "analysis/AnalysisWindow.h"
#include "analysis/CalcDriver.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/InptLine.h"
#include "analysis/SpaceCharge.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/Tracker.h"
#include "core/AuxSets.h"
#include "core/GraphStore.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "frame/MainAnalysis.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr const char* CentralOrbitMessage = "Present orbit is central orbit. No action.";
constexpr const char* NotClosedMessage = "Off-axis orbit was not closed. Central orbit will be re-set.";

// What a lattice copy does not hold of an orbit's lattice: the values at position 1 that the orbit commands
// set (survey start, reference energy, entry Twiss functions), kept for the central orbit (record 1) when it
// is left and for each stored off-axis orbit when it is made, so that a reset or a re-set gives them back.
struct TOrbitEntry {
    bool Kept = false;
    std::array<double, 6> Survey{};
    double KinEnergy = 0, Momentum = 0, MomentumOffset = 0;
    std::array<double, 13> Twiss{};
    int StartPosition = 1;
};
std::array<TOrbitEntry, MaxOffAxisOrbits + 1> OrbitEntries;

PosTable* const EntryTwissTables[13] = {&BetaX,  &AlphaX,     &BetaZ,    &AlphaZ,     &DispX,
                                        &DispPrimeX, &DispZ,  &DispPrimeZ, &BetaLong, &AlphaLong,
                                        &EmittanceX, &EmittanceZ, &EmittanceLong};

void KeepEntry(int record) {
    TOrbitEntry& e = OrbitEntries[static_cast<std::size_t>(record)];
    e.Kept = true;
    e.Survey = {SurveyX[1], SurveyX[2], SurveyY[1], SurveyY[2], SurveyZ[1], SurveyZ[2]};
    e.KinEnergy = KinEnergy[1];
    e.Momentum = Momentum[1];
    e.MomentumOffset = MomentumOffset[1];
    for (int k = 0; k < 13; ++k) e.Twiss[k] = (*EntryTwissTables[k])[1];
    e.StartPosition = StartPosition;
}

void RestoreEntry(int record) {
    const TOrbitEntry& e = OrbitEntries[static_cast<std::size_t>(record)];
    if (!e.Kept) return;
    SurveyX[1] = e.Survey[0];
    SurveyX[2] = e.Survey[1];
    SurveyY[1] = e.Survey[2];
    SurveyY[2] = e.Survey[3];
    SurveyZ[1] = e.Survey[4];
    SurveyZ[2] = e.Survey[5];
    KinEnergy[1] = e.KinEnergy;
    Momentum[1] = e.Momentum;
    MomentumOffset[1] = e.MomentumOffset;
    for (int k = 0; k < 13; ++k) (*EntryTwissTables[k])[1] = e.Twiss[k];
    StartPosition = e.StartPosition;
}

// The central orbit's entry is kept as it is left.
void KeepCentralEntry() {
    if (!OffAxisOrbitOn && !DistortedOrbitOn) KeepEntry(1);
}

// Reads a lattice copy (kind 190 or 200) into the tables; the rows of a longer lattice beyond the copy's units
// are cleared, so that nothing of the orbit's inserted units is left. false after a failed read.
bool LoadLatticeCopy(int kind, int file) {
    int status = StatusStoreOk, count = 0;
    LoadTempTables(status, kind, file, count, 1);
    if (status != StatusStoreOk) return false;
    for (int i = count + 1; i <= UnitCount; ++i) ClearUnitAndInput(i);
    UnitCount = count;
    return true;
}

void ClearOrbitInputs() {
    for (int i = 1; i <= UnitCount; ++i) {
        MomentumKickMemory[i] = 0;
        MisalignX[i] = MisalignXAngle[i] = MisalignZ[i] = MisalignZAngle[i] = MisalignTilt[i] = 0;
    }
}

void ClearFlags(int from) {
    for (int k = from; k <= 39; ++k) StatusFlags[k] = false;
}

// The orbit's start point becomes the survey start; the chamber walls are measured from the orbit.
void MoveSurveyAndWallsToOrbit(const TOrbitRecord& r) {
    SurveyX[1] = r.GlobalX;
    SurveyX[2] = r.GlobalAngleH;
    SurveyY[1] = r.GlobalY;
    SurveyZ[1] = r.GlobalZ;
    SurveyZ[2] = r.GlobalAngleV;
    for (int i = 1; i <= UnitCount; ++i) {
        const double x = OrbitX[2 * i - 1], z = OrbitZ[2 * i - 1];
        WallsX[2 * i - 1] -= x;
        WallsX[2 * i] -= x;
        WallsZ[2 * i - 1] -= z;
        WallsZ[2 * i] -= z;
    }
}

// The reference momentum at the entrance becomes the orbit particle's, (1 + factor) times it, and the energy
// profile follows it, so that the recalculation that reads the entry energy keeps the orbit's momentum.
void ScaleEntryMomentum(double factor) {
    Momentum[1] *= 1 + factor;
    int status = ProfileDone;
    EnergyProfile(status, false);
}

void DeleteOrbitGraphs(bool ring) { DeleteTempFiles(false, ring, !ring, false, true, true, false); }

std::string LineTwissCaption() {
    return ScatterersPresent ? "TWISS  INPUT  (UNCOUPLED)  TO  A  LINE  WITH  SCATTERING" : "TWISS  INPUT";
}

// Step 1 of the off-axis orbit's preconditions that both windows share with the distorted orbit.
bool RefuseElectricLattice() {
    if (!ElectricElementsPresent) return false;
    MessageBox("Off-axis orbits are not offered for lattices with electrostatic elements.", "NO ACTION", MB_OK);
    return true;
}

bool RefuseRingRF() {
    if (!RFOn) return false;
    MessageBox("Please return to Main Window, re-enter the Ring Window and switch off the RF.",
               "OFF-AXIS ORBITS ARE NOT OFFERED WITH RF ON", MB_OK);
    return true;
}

constexpr const char* RingCouplingText =
    "Please return to Main Window and either remove coupling and rotated elements, or \r\nselect \"Perturbation\" "
    "when re-entering Ring Window (if offered).";
constexpr const char* LineCouplingText = "Please return to Main Window and remove coupling and rotated elements if possible.";

}  // namespace

void TAnalysisWindow::RecalculateLattice(bool spaceCharge, bool doMatrices, bool doGeometry, bool doTwiss,
                                         bool doSigma) {
    int status = 1;
    if (spaceCharge) {
        int applied = 1;
        ApplySpaceCharge(this, applied);
        if (applied == 2) SpaceChargeOff();
        else CalcOptics(status, this, false, doGeometry, doTwiss, doSigma);
    } else {
        CalcRoadOptics(status, this, doMatrices, doGeometry, doTwiss, doSigma);
    }
}

void TAnalysisWindow::RecalculateOnOrbit(bool keepImages) {
    if (IncoherentSpaceChargeOn && !keepImages) SpaceChargeImages = false;
    RecalculateLattice(IncoherentSpaceChargeOn, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                       StatusFlags[RoadOpticsFlag()], StatusFlags[SigmaValid]);
}

void TAnalysisWindow::ResetCentral_Click(TObject*) {
    if (!OffAxisOrbitOn && !DistortedOrbitOn) {
        MessageBox(CentralOrbitMessage, "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const bool ring = WorkingWindow.view() == "ring";
    Screen->SetCursor(crHourGlass);
    const bool read = EddyCurrentsActive ? LoadLatticeCopy(200, EddyLatticeCopyFile)
                                         : LoadLatticeCopy(190, RecoveryLatticeFile);
    if (!read) {
        Screen->SetCursor(crDefault);
        return;
    }
    RestoreEntry(1);
    StatusFlags[LatticePresent] = true;
    OffAxisOrbitOn = DistortedOrbitOn = false;
    OffAxisCurrent = 1;
    ClearFlags(1);
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    RecalculateLattice(IncoherentSpaceChargeOn || CoherentSpaceChargeOn, true, true, true, true);
    DeleteOrbitGraphs(ring);
    StampRun();
    int status = 1;
    SaveReferenceTwissGraph(status);
    UpdateWindowMenus();
    TopRow = 0;
    Screen->SetCursor(crDefault);
    if (CoupledRoad()) ShowTengEdwardsTable();
    else ShowTwissTable();
}

void TAnalysisWindow::OffAxis_Click(TObject*) {
    const bool ring = WorkingWindow.view() == "ring";
    if (ring && !RequireClosedRing()) return;
    if (DistortedOrbitOn) {
        ShowErrorCode("NO ACTION", 621);
        return;
    }
    if (IncoherentSpaceChargeOn && SpaceChargeImages) {
        ShowErrorCode(ring ? "PLEASE SWITCH OFF IMAGES" : "SWITCH IMAGES OFF", 622);
        return;
    }
    if (RefuseElectricLattice()) return;
    // A coupled ring's orbit is closed in both planes together and its optics are the coupled ones.
    if (!ring && LineCoupled()) {
        MessageBox(LineCouplingText, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES", MB_OK);
        return;
    }
    if (ring && RefuseRingRF()) return;

    int result = mrCancel;
    double dp = 0;
    ExecOffAxisMomDlg(this, result, dp);
    if (result != mrOk) return;
    if (dp == 0) {
        MessageBox(OffAxisOrbitOn ? "The central orbit will be re-set." : CentralOrbitMessage, "INFORMATION",
                   MB_OK | MB_ICONINFORMATION);
        ResetCentral_Click(this);
        return;
    }
    if (OffAxisOrbitOn) ResetCentral_Click(this);
    KeepCentralEntry();

    Screen->SetCursor(crHourGlass);
    OffAxisOrbitOn = true;
    if (!PrepareOrbitLattice(false, dp)) return;
    const int record = LatticeCopyCount + 1;
    const int n = UnitCount;
    if (!ring) StartOnDispersion(dp);
    if (!FindOrbit(ring, false, dp)) return;
    TOrbitRecord& r = OffAxisOrbits[record];
    r.DpP = dp;
    if (!ring) {
        const int e = 2 * (n + 1);
        r.Position = 1;
        r.StartX = OrbitX[1];
        r.StartXP = OrbitX[2];
        r.StartZ = OrbitZ[1];
        r.StartZP = OrbitZ[2];
        r.ErrorX = OrbitX[e - 1];
        r.ErrorXP = OrbitX[e];
        r.ErrorZ = OrbitZ[e - 1];
        r.ErrorZP = OrbitZ[e];
        double d1 = 0, d2 = 0, d3 = 0;
        OrbitPoint(r.GlobalX, r.GlobalY, r.GlobalZ, r.GlobalAngleH, r.GlobalAngleV, d1, d2, d3, 1, 0);
    }
    // The orbit's dp/p is against the magnets' reference at unit 1, as the closure and the trajectory take it: the
    // rebuilt lattice's reference is that particle's momentum, whatever offset the beam enters with.
    OrbitGeometry(false, dp);
    ScaleEntryMomentum(dp);
    MoveSurveyAndWallsToOrbit(r);
    if (!ring) {
        int input = 2;
        ExecInput_LineDlg(this, input, LineTwissCaption());
        if (input != mrOk) return;
        r.Position = StartPosition;
    }
    LatticeChecked = true;
    LatticeCompressed = false;
    StatusFlags[LatticePresent] = true;
    OffAxisOrbitOn = true;
    RecalculateOnOrbit(false);
    SetDisplayCode("AO");
    r.PhaseX = MuX[UnitCount + 1];
    r.PhaseZ = MuZ[UnitCount + 1];
    ++LatticeCopyCount;
    ++OffAxisCount;
    OffAxisCurrent = OffAxisCount;
    StatusFlags[OffAxisOrbitValid] = true;
    int status = 1;
    SaveTempTables(status, 190, 190 + LatticeCopyCount, UnitCount);
    KeepEntry(LatticeCopyCount);
    if (EddyCurrentsActive) StatusFlags[EddyDataPresent] = true;
    DeleteOrbitGraphs(ring);
    ShowOrbitResult(ring, OffAxisOrbitValid, "TRAJECTORY OF THE OFF-AXIS ORBIT",
                    "This is a transitory display showing the off-axis trajectory wrt the original central orbit."
                    "\r\n\r\nThis trajectory can also be viewed graphically.\r\n\r\nThis off-axis trajectory will "
                    "now be treated as the new central orbit.\r\n\r\nTO CLEAR THIS DISPLAY AND CONTINUE SELECT A NEW "
                    "DISPLAY E.G. TWISS.");
}

bool TAnalysisWindow::PrepareOrbitLattice(bool withKicks, double dp) {
    int status = 0;
    InsertOrbitUnits(status, withKicks);
    if (status == OrbitUnitsNoRoom || status == OrbitUnitsNoRoomMultipole) {
        Screen->SetCursor(crDefault);
        ShowErrorCode("RESETTING CENTRAL ORBIT", 619);
        ResetCentral_Click(this);
        return false;
    }
    if (!withKicks) ClearKickMemory();
    ClearOrbitInputs();
    // The optics of the window's road: on the coupled one the Teng-Edwards functions, whose flag stands where the
    // uncoupled road's Twiss flag stands, so that the recalculation on the orbit makes them again.
    CalcRoadOptics(status, this, true, true, true, false);
    SaveReferenceTwissGraph(status);
    const bool coupledOptics = StatusFlags[TengEdwardsValid];
    ClearFlags(4);
    if (CoupledRoad()) StatusFlags[TengEdwardsValid] = coupledOptics;
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    Screen->SetCursor(crDefault);
    SaveNominalStrengths(status);
    if (status != StatusStoreOk) return false;
    // The strengths for the orbit's momentum, and where the energy profile offsets the magnets' reference momenta
    // for those offsets too, dp/p 0 included, as every other dp/p takes them.
    OffReferenceMatrices(status, 1, dp);
    if (status == OffMomentumDone) return true;
    ShowErrorCode("ABORTING", 101);
    return false;
}

bool TAnalysisWindow::FindOrbit(bool ring, bool dipoleKicks, double& dp) {
    if (ring) {
        int closing = 2;
        ExecOffAxisClosingDlg1(this, dp, closing);
        if (closing != mrOk) {
            MessageBox(NotClosedMessage, "INFORMATION", MB_OK | MB_ICONINFORMATION);
            ResetCentral_Click(this);
            return false;
        }
    } else {
        // As a ring's orbit is closed: the coupling units act, and the magnets are passed as a tracked particle
        // passes them, at every momentum.
        TrackElements(1, UnitCount + 1, true, true, true, true, dipoleKicks, false, false, true, true);
    }
    int status = OffMomentumDone;
    RestoreNominalMatrices(status, -1);
    if (status == OffMomentumDone) return true;
    ShowErrorCode("ABORTING", 100);
    return false;
}

void TAnalysisWindow::ShowOrbitResult(bool ring, int orbitFlag, const char* caption, const std::string& text) {
    StampRun();
    if (!ring) {
        StatusFlags[TrajectoryValid] = true;
        InvalidateResults(5);
    }
    // The trajectory's follow-up clears the orbit flags: the orbit's own is set after it.
    StatusFlags[orbitFlag] = true;
    UpdateWindowMenus();
    TopRow = 0;
    Screen->SetCursor(crDefault);
    ShowOrbitTable();
    if (ring) Repaint();
    MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
}

void TAnalysisWindow::ReSetOffAxis_Click(TObject*) {
    if (OffAxisCount <= 1) {
        MessageBox("No off-axis orbits created yet. Only central orbit exists.", "NO ACTION", MB_OK);
        return;
    }
    // A distorted orbit is left only by the reset of the central orbit.
    if (DistortedOrbitOn) {
        ShowErrorCode("NO ACTION", 621);
        return;
    }
    int index = OffAxisCurrent;
    ExecSelectOffAxisDlg(this, index);
    if (index == OffAxisCurrent) {
        ShowErrorCode("NO ACTION", 620);
        return;
    }
    if (index == -1) {
        MessageBox("User cancelled or no new orbit set.", "NO ACTION", MB_OK);
        return;
    }
    if (index == 1) {
        ResetCentral_Click(this);
        return;
    }
    const bool ring = WorkingWindow.view() == "ring";
    Screen->SetCursor(crHourGlass);
    KeepCentralEntry();
    if (!LoadLatticeCopy(190, 190 + index)) {
        Screen->SetCursor(crDefault);
        return;
    }
    OffAxisCurrent = index;
    RestoreEntry(index);
    LatticeChecked = true;
    LatticeCompressed = false;
    StatusFlags[LatticePresent] = true;
    OffAxisOrbitOn = true;
    StatusFlags[OffAxisOrbitValid] = true;
    if (EddyCurrentsActive) StatusFlags[EddyDataPresent] = true;
    RecalculateOnOrbit(true);
    DeleteOrbitGraphs(ring);
    StampRun();
    if (ring) {
        StatusFlags[ClosedOrbitValid] = true;
        InvalidateResults(7);
    } else {
        StatusFlags[TrajectoryValid] = true;
        InvalidateResults(5);
    }
    // Both follow-ups clear the orbit flag, which holds for the orbit just set.
    StatusFlags[OffAxisOrbitValid] = true;
    UpdateWindowMenus();
    TopRow = 0;
    Screen->SetCursor(crDefault);
    ShowOrbitTable();
}

void TAnalysisWindow::Distorted_Click(TObject*) {
    const bool ring = WorkingWindow.view() == "ring";
    if (ResumePending) {
        ResumePending = false;
        if (!MayGiveKickMemoryTo(TKickKind::Dipole, "The distorted orbit")) return;
    } else {
        const bool spaceCharge = (IncoherentSpaceChargeOn && SpaceChargeImages) || CoherentSpaceChargeOn;
        if (ring && !RequireClosedRing()) return;
        if (RefuseElectricLattice()) return;
        if (ring && !StatusFlags[TwissValid]) {
            MessageBox(RingCouplingText, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES", MB_OK);
            return;
        }
        // The optics on the orbit would be the uncoupled ones, as for an off-axis orbit.
        if (!ring && LineCoupled()) {
            MessageBox(LineCouplingText, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES", MB_OK);
            return;
        }
        if (ring && spaceCharge) {
            ShowErrorCode("SWITCH IMAGES OFF", 622);
            return;
        }
        if (DistortedOrbitOn) {
            ShowErrorCode("NO ACTION", 621);
            return;
        }
        if (!ring && spaceCharge) {
            ShowErrorCode("SWITCH IMAGES OFF", 622);
            return;
        }
        if (ring && RefuseRingRF()) return;
        int result = mrCancel;
        if (ring) ExecDistortedCO_Dlg(this, result);
        else ExecDistortedTr_Dlg(this, result);
        if (result == mrCancel) return;
        // Kicks go only once the user agrees; kept, nothing is done.
        if (result == DistortNoKicks && !MayDelete("The distorted orbit without kicks", {HeldKicksText()})) return;
        if (result == DistortWithKicks && !MayGiveKickMemoryTo(TKickKind::Dipole, "The distorted orbit")) return;
        SetDisplayCode("DO");
        if (result == DistortEditKicks) {
            DipKck_Click(this);
            return;
        }
        if (result == DistortNoKicks) ClearKickMemory();
    }
    KeepCentralEntry();
    if (!ring) {
        StartPosition = CurrentOrbit.Position;
        if (StartPosition != 1) CutLineAt(StartPosition);
        OrbitX[1] = CurrentOrbit.StartX;
        OrbitX[2] = CurrentOrbit.StartXP;
        OrbitZ[1] = CurrentOrbit.StartZ;
        OrbitZ[2] = CurrentOrbit.StartZP;
        OrbitLong[1] = 0;
        OrbitLong[2] = CurrentOrbit.DpP;
    }
    Screen->SetCursor(crHourGlass);
    DistortedOrbitOn = true;
    if (!PrepareOrbitLattice(true, CurrentOrbit.DpP)) return;
    // The kicks act on the line's track through the kick memory until the orbit's units take them over.
    if (!FindOrbit(ring, true, CurrentOrbit.DpP)) return;
    TOrbitRecord& r = CurrentOrbit;
    if (!ring) {
        double d1 = 0, d2 = 0, d3 = 0;
        OrbitPoint(r.GlobalX, r.GlobalY, r.GlobalZ, r.GlobalAngleH, r.GlobalAngleV, d1, d2, d3, 1, 0);
    }
    OrbitGeometry(true, r.DpP);
    // The kick units now bend the new central orbit by every kick of the memory; kicks left there would act a
    // second time on it, so the memory is emptied and no kind holds it.
    GiveKickMemoryTo(TKickKind::None);
    ScaleEntryMomentum(r.DpP);
    MoveSurveyAndWallsToOrbit(r);
    if (!ring) {
        int input = 2;
        ExecInput_LineDlg(this, input, LineTwissCaption());
        if (input != mrOk) return;
        DistortedOrbitOn = true;
    }
    LatticeChecked = true;
    LatticeCompressed = false;
    StatusFlags[LatticePresent] = true;
    // Coherent space charge and images were refused above: only incoherent self forces can be on.
    RecalculateOnOrbit(true);
    r.PhaseX = MuX[UnitCount + 1];
    r.PhaseZ = MuZ[UnitCount + 1];
    StatusFlags[DistortedOrbitValid] = true;
    if (!ring) InvalidateResults(22);
    if (EddyCurrentsActive) StatusFlags[EddyDataPresent] = true;
    DeleteOrbitGraphs(ring);
    ShowOrbitResult(ring, DistortedOrbitValid, "TRAJECTORY OF THE DISTORTED ORBIT",
                    std::string("This is a transitory display showing the distorted trajectory wrt the original "
                                "central orbit.\r\n\r\nThis trajectory can also be viewed graphically.\r\n\r\nThis "
                                "off-axis trajectory will ") +
                        (ring ? "be" : "now be") +
                        " treated as the new central orbit.\r\n\r\nTO CLEAR THIS DISPLAY AND CONTINUE SELECT A NEW "
                        "DISPLAY E.G. TWISS.");
}

void TAnalysisWindow::CutLineAt(int s) {
    const int n = UnitCount;
    Screen->SetCursor(crHourGlass);
    for (int i = 1; i <= n - s + 1; ++i) CopyUnitRow(i, i + s - 1);
    for (int i = n - s + 2; i <= n; ++i) CopyUnitRow(i, 0);
    // The kicks move with their units, those of the lattice exit N + 1 to the new exit.
    for (int i = 1; i <= n - s + 2; ++i) {
        KickMemory[2 * i - 1] = KickMemory[2 * (i + s - 1) - 1];
        KickMemory[2 * i] = KickMemory[2 * (i + s - 1)];
    }
    for (int i = n - s + 3; i <= n + 1; ++i) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
    for (PosTable* t : {&BetaX, &AlphaX, &BetaLong, &AlphaLong, &BetaZ, &AlphaZ, &DispX, &DispPrimeX, &DispZ,
                        &DispPrimeZ, &KinEnergy, &Momentum, &MomentumOffset})
        (*t)[1] = (*t)[s];
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = (*t)[2 * s - 1];
        (*t)[2] = (*t)[2 * s];
    }
    UnitCount = n - s + 1;
    StartPosition = 1;
    Screen->SetCursor(crDefault);
}

}  // namespace latticor
