// The space-charge and synchrotron-radiation options of the ring and line windows.
#include "analysis/OptionCommands.h"

#include <cmath>
#include <string>

#include "aids/RadiationData.h"
#include "analysis/CalcDriver.h"
#include "analysis/CalcOptionDlgs.h"
#include "analysis/EddyOption.h"
#include "analysis/SpChDlgs.h"
#include "analysis/SpaceCharge.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/EnergyProfile.h"
#include "core/GraphStore.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "optics/LongitudinalTwiss.h"
#include "platform/MessageBox.h"

namespace latticor {

// Switches space charge and synchrotron radiation on and off for the ring and line windows and
// brings the results and menus up to date. Both windows enter space charge through SpaceChargeOn,
// which checks the conditions, removes an earlier space charge, offers a subdivision of the
// lattice and applies the effect; the off handlers compare the unit count remembered then with the
// present one. The switches are globals, and incoherent and coherent space charge exclude each
// other. Radiation in a ring also changes the RF and perhaps the emittances, so SROn_Click saves
// both beforehand for SROff_click to restore.
void ClearSpaceChargeSwitches() {
    IncoherentSpaceChargeOn = CoherentSpaceChargeOn = SpaceChargeRFCage = SpaceChargeImages = RFCageScaled = false;
    SpChKx = SpChKz = 0;
}

namespace {

// The quantum constant C_q of the beam particle in m x 1e6 (the emittance unit mm mrad).
double QuantumConstant() { return QuantumExcitationConstant(RestMass); }


// The relativistic factor is total kinetic energy over rest energy, plus one; KinEnergy counts per
// unit of MassNumber. A kinetic energy of nine rest energies gives 10.
double BeamGamma() { return MassNumber * KinEnergy[1] / RestMass + 1; }

}  // namespace

// Each plane, or each normal mode of a ring whose units couple the planes: eps = C_q gamma^2 I5 / (J I2) with the
// floor of the opening angle added (EquilibriumEmittance).
TEquilibriumEmittances EquilibriumTransverse() {
    TRadiationIntegrals I;
    TEquilibriumEmittances e;
    e.Status = RingRadiationIntegrals(I);
    // On failure the caller gets the status and must not use X and Z, which have not been
    // computed; SROn_Click turns the status into a message.
    if (e.Status != RadiationDone) return e;
    const TRadiationInput in = RadiationInputFromBeam(I);
    const double cq = QuantumConstant(), gamma = BeamGamma(), C = in.RingLength;
    e.X = EquilibriumEmittance(cq, gamma, I.I2, I.I4x, I.I5x, in.MeanBetaX, C);
    e.Z = EquilibriumEmittance(cq, gamma, I.I2, I.I4z, I.I5z, in.MeanBetaZ, C);
    return e;
}

// sigma_E^2 / E^2 = C_q gamma^2 I3 / (J_E I2), J_E I2 = 2 I2 + I4x + I4z (Sands), taken as the momentum spread.
double EquilibriumLongitudinal() {
    TRadiationIntegrals I;
    RingRadiationIntegrals(I);
    const double gamma = BeamGamma(), G = gamma * gamma * QuantumConstant();
    // The longitudinal functions at entry 1 turn the squared spread into an emittance through beta
    // / (1 + alpha^2): with alpha 0 the factor is beta, with alpha 1 half of it. They must
    // therefore belong to the present RF when this is called.
    const double a = AlphaLong[1];
    return G * I.I3 / (2 * I.I2 + I.I4x + I.I4z) * BetaLong[1] / (1 + a * a);
}

namespace {

constexpr const char* SrBlocksText = "The space charge routines cannot treat the variation in the dp/p due to the SR "
                                     "energy losses.";

// What both windows do to switch space charge on; ring tells the window's variant of the texts and order.
void SpaceChargeOn(TAnalysisWindow& w, bool incoherent, bool ring, int& unitCount, void (*off)(TAnalysisWindow&)) {
    const unsigned info = MB_OK | MB_ICONINFORMATION;
    if (incoherent) {
        // The refusals come before any change, so an abort here leaves the switches and the
        // lattice as they were.
        if (!StatusFlags[TwissValid]) {
            MessageBox("This routine requires Twiss functions in order tocalculate space charge.", "ABORTING", info);
            return;
        }
        if (SynchrotronRadiationOn) {
            MessageBox(SrBlocksText, "ABORTING", info);
            return;
        }
        if (CoherentSpaceChargeOn) {
            MessageBox("Incoherent and coherent space charge cannot co-exist.", "SWITCHING OFF COHERENT SPACE CHARGE",
                       info);
            // The other kind is removed through the full off handler, not just by clearing its
            // switch, so that the optics are recalculated without it before the new kind is set
            // up.
            off(w);
        }
        if (IncoherentSpaceChargeOn) {
            if (!ring)
                MessageBox("Incoherent space charge is already ON. The lattice will be reset and the space charge "
                           "re-applied.",
                           "INFORMATION", info);
            // Space charge that is already on is taken off first, so the new one is not applied on
            // top of the old.
            off(w);
        }
        if (ParticleIndex == 2)
            MessageBox("Except at low energies, synchrotron radiation will\r\ninvalidate incoherent, space-charge "
                       "routine.",
                       "WARNING", MB_OK);
    } else {
        if (!StatusFlags[TwissValid]) {
            MessageBox("This routine requires Twiss functions in order tocalculate space charge images.", "ABORTING",
                       MB_OK);
            return;
        }
        // The two refusals are lambdas because the ring and the line test them in a different
        // order.
        auto offAxis = [&] {
            if (!OffAxisOrbitOn) return false;
            MessageBox("Coherent space charge cannot be calculated on an off-axis orbit\r\nbecause the routine lacks "
                       "the necessary image coeffcients.",
                       "ABORTING", info);
            return true;
        };
        auto radiation = [&] {
            if (!SynchrotronRadiationOn) return false;
            MessageBox(SrBlocksText, "ABORTING", info);
            return true;
        };
        // The ring tests the orbit first and the line the radiation first; the short circuit shows
        // one message even when both conditions hold.
        if (ring ? offAxis() || radiation() : radiation() || offAxis()) return;
        if (IncoherentSpaceChargeOn) {
            MessageBox("Coherent and incoherent space charge cannot co-exist.", "SWITCHING OFF INCOHERENT SPACE CHARGE",
                       info);
            off(w);
        }
        if (CoherentSpaceChargeOn) {
            MessageBox("Coherent space charge is already ON. The lattice will be reset and the space charge "
                       "re-applied.",
                       "INFORMATION", info);
            off(w);
        }
    }
    // The count must be taken after any off handler has run, since that handler compares with the
    // old value, and before the subdivision below. If 40 units become 80, switching off later
    // finds 80 against 40 and offers to reverse the subdivision.
    unitCount = UnitCount;
    // With a valid off-axis orbit the incoherent case gives only this note and bypasses the
    // subdivision dialog.
    if (incoherent && StatusFlags[OffAxisOrbitValid]) {
        MessageBox(std::string("Note that lattice elements cannot be sub-divided on an off-axis orbit.\r\n") +
                       (ring ? "If the lattice needs subdividing, please reset the central orbit first."
                             : "If the lattice needs subdividing, please reset the entral orbit first."),
                   "WARNING", info);
    } else {
        // Results 2 and 3 stop before a switch is set, 4 redraws the display and goes on, and
        // other values go on directly.
        const int division = RunCaptionLauncher("ExecDiv_LatticeDlg", &w, incoherent ? "A" : "B", 0);
        if (division == 2 || division == 3) return;
        if (division == 4) w.RefreshDisplay(false);
    }
    // The result starts as 2 and only 1 goes on, so a dialog that leaves it untouched counts as a
    // refusal. The switch is already set while the dialog is open and is cleared again on refusal.
    int result = 2;
    if (incoherent) {
        IncoherentSpaceChargeOn = true;
        ExecIncohSpCh_Dlg(&w, result);
    } else {
        CoherentSpaceChargeOn = true;
        ExecCohSpCh_Dlg(&w, result);
    }
    if (result != 1) {
        ClearSpaceChargeSwitches();
        return;
    }
    ApplySpaceCharge(&w, result);
    if (result != 1) {
        // A failed application goes through the off handler to recalculate the lattice. This works
        // because the switch is still set; with both switches clear the handler would return at
        // once.
        off(w);
        return;
    }
    // Old results are invalidated before the optics are calculated, and the reference graph is
    // saved only afterwards so that it holds the functions with space charge.
    InvalidateResults(3);
    int status = 1;
    CalcOptics(status, &w, false, true, true, true);
    StampRun();
    int graphStatus = 0;
    SaveReferenceTwissGraph(graphStatus);
    w.UpdateWindowMenus();
    TopRow = 0;
    w.ShowTwissTable();
}

// These two adapters give the window handlers the plain function type that SpaceChargeOn takes.
// The casts hold because the ring handlers pass only RingOff and the line handlers only LineOff,
// each with its own window; the handlers ignore the sender.
void RingOff(TAnalysisWindow& w) { static_cast<TRing_Window&>(w).AllSpChOff_Click(nullptr); }
void LineOff(TAnalysisWindow& w) { static_cast<TLine_Window&>(w).AllSpchOFF_Click(nullptr); }

// The destructor restores the cursor on whatever path the scope is left.
struct THourGlass {
    THourGlass() { Screen->SetCursor(crHourGlass); }
    ~THourGlass() { Screen->SetCursor(crDefault); }
};

// An unchanged count means there is no subdivision to reverse, and no dialog appears.
void OfferReverseSubdivision(TAnalysisWindow& w, int unitCount) {
    if (UnitCount != unitCount) RunCaptionLauncher("ExecRevSubDiv_Dlg", &w, "", 0);
}

}  // namespace

// ---- Ring --------------------------------------------------------------------------------------------------------

void TRing_Window::IncohSpch2D_Click(TObject*) { SpaceChargeOn(*this, true, true, SpaceChargeUnitCount, RingOff); }
void TRing_Window::CohSpch2D_Click(TObject*) { SpaceChargeOn(*this, false, true, SpaceChargeUnitCount, RingOff); }

void TRing_Window::AllSpChOff_Click(TObject*) {
    // With nothing switched on the handler returns before touching results or optics.
    if (!IncoherentSpaceChargeOn && !CoherentSpaceChargeOn) return;
    // The switches are cleared before CalcOptics runs, so the optics are those of the lattice
    // without space charge.
    ClearSpaceChargeSwitches();
    THourGlass hourGlass;
    InvalidateResults(3);
    int status = 1;
    // A ring keeps its off-axis orbit: the subdivision is left alone, only what the status flags
    // hold as valid is requested, and the reference graph is not overwritten.
    if (OffAxisOrbitOn) {
        CalcOptics(status, this, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
                   StatusFlags[SigmaValid]);
    } else {
        OfferReverseSubdivision(*this, SpaceChargeUnitCount);
        CalcOptics(status, this, StatusFlags[MatricesValid], true, true, true);
        int graphStatus = 0;
        SaveReferenceTwissGraph(graphStatus);
    }
    StampRun();
    UpdateRingMenus();
    TopRow = 0;
    ShowTwissTable();
}

void TRing_Window::SROn_Click(TObject*) {
    if (SynchrotronRadiationOn) {
        MessageBox("Synchrotron radiation is already ON. NO ACTION", "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The emittances are saved before the equilibrium values can replace them; SROff_click uses
    // the copies only if that replacement took place.
    SavedEmittanceX = EmittanceX[1];
    SavedEmittanceZ = EmittanceZ[1];
    SavedEmittanceLong = EmittanceLong[1];
    if (!ClosedRing) {
        MessageBox("This lattice has a measurable level of synchrotron radiation, but it is not a closed ring. \r\n"
                   "Please return to the Main Window and perform this calculation as a transfer line.",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    if (!RFOn) {
        MessageBox("This lattice has a measurable level of synchrotron radiation, \r\nbut there is either no RF cavity "
                   "to compensate the energy loss. or the RF is off.\r\nPlease, either provide RF or perform this "
                   "calculation as a transfer line.",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    // The flag starts cleared, so a coupled ring, which skips the dialog, also skips the
    // longitudinal equilibrium further down.
    EquilibriumEmittances = false;
    if (CoupledAnalysis) {
        MessageBox("Please note that this lattice has coupling and is being treated by the Teng Edwards lattice "
                   "parameters.\r\nThe synchrotron radiation data can still be calculated, except for the equlibrium "
                   "emittances,\r\nthat require Twiss lattice parameters.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
    } else {
        int result = 2;
        ExecSREm_Dlg(this, result, EquilibriumEmittances);
        if (EquilibriumEmittances) {
            const TEquilibriumEmittances e = EquilibriumTransverse();
            // The equilibrium keeps to the limit of every emittance, as a typed one does.
            std::string refusal;
            // The first reason found is kept: a failed integral calculation takes precedence over
            // the limits, and X is tested before Z. Both emittances are replaced or neither is.
            if (e.Status != RadiationDone) refusal = RadiationStatusMessage(e.Status);
            for (const double v : {e.X, e.Z})
                if (refusal.empty()) refusal = EmittanceRefusal(v);
            if (refusal.empty()) {
                EmittanceX[1] = e.X;
                EmittanceZ[1] = e.Z;
            } else {
                EquilibriumEmittances = false;
                MessageBox(refusal + "\r\nThe emittances are kept as they are.", "INFORMATION",
                           MB_OK | MB_ICONINFORMATION);
            }
        }
        // The entry settings follow the emittances now in force, whether or not the equilibrium
        // replaced them.
        Settings.EntryEmittanceX = EmittanceX[1];
        Settings.EntryEmittanceZ = EmittanceZ[1];
        Settings.EntryEmittanceLong = EmittanceLong[1];
    }
    // The cavities as they were, so that switching radiation off gives the ring back unchanged.
    const int n = UnitCount;
    // One extra element lets the copies use the same indices from 1 as the cavities, and the size
    // later tells SROff_click whether they still fit the lattice.
    SavedRFVoltage.assign(n + 1, 0.0);
    SavedSyncPhase.assign(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        SavedRFVoltage[i] = RFVoltage[i];
        SavedSyncPhase[i] = SyncPhase[i];
    }
    // The switch is set before the energy profile is calculated, so that the profile includes the
    // losses which AdjustRingRf then compensates; the RF is adjusted only if the profile
    // succeeded.
    SynchrotronRadiationOn = true;
    int status = 1;
    EnergyProfile(status, true);
    if (status == 1) AdjustRingRf(status);
    if (status != 1) {
        MessageBox("Cannot adjust RF to compensate energy losses. Reason not found.", "PROBLEM", MB_OK | MB_ICONERROR);
        return;
    }
    // This must precede EquilibriumLongitudinal, which reads the longitudinal functions calculated
    // here for the adjusted RF.
    RecalculateRing();
    if (EquilibriumEmittances) {
        // The momentum spread of the equilibrium belongs to the longitudinal functions of the adjusted RF.
        const double longitudinal = EquilibriumLongitudinal();
        // Accepting the value needs a second recalculation, since the first used the old
        // longitudinal emittance. A refusal leaves the transverse equilibrium values in force.
        if (const std::string_view refusal = EmittanceRefusal(longitudinal); refusal.empty()) {
            EmittanceLong[1] = Settings.EntryEmittanceLong = longitudinal;
            RecalculateRing();
        } else {
            MessageBox(std::string(refusal) + "\r\nThe longitudinal emittance is kept as it is.", "INFORMATION",
                       MB_OK | MB_ICONINFORMATION);
        }
    }
    UpdateRingMenus();
    InvalidateResults(3);
    ShowRadiationTable();
}

void TRing_Window::SROff_click(TObject*) {
    if (!SynchrotronRadiationOn) return;
    SynchrotronRadiationOn = false;
    int status = 1;
    EnergyProfile(status, true);
    // Unlike the line's handler, this one carries on after the message, so the cavities and
    // emittances are still restored.
    if (status != 1)
        MessageBox("Beam appears to have been stopped. The data may be corrupted.", "UNKNOWN FAULT",
                   MB_OK | MB_ICONINFORMATION);
    const int n = UnitCount;
    // The copies are put back only if the unit count is the same as when they were taken: 120
    // units need a size of 121. Otherwise the indices could point at other units.
    if (static_cast<int>(SavedRFVoltage.size()) == n + 1)
        for (int i = 1; i <= n; ++i) {
            RFVoltage[i] = SavedRFVoltage[i];
            SyncPhase[i] = SavedSyncPhase[i];
        }
    SavedRFVoltage.clear();
    SavedSyncPhase.clear();
    // Without equilibrium values the present emittances stay, including any entered while
    // radiation was on.
    if (EquilibriumEmittances) {
        Settings.EntryEmittanceX = EmittanceX[1] = SavedEmittanceX;
        Settings.EntryEmittanceZ = EmittanceZ[1] = SavedEmittanceZ;
        Settings.EntryEmittanceLong = EmittanceLong[1] = SavedEmittanceLong;
        EquilibriumEmittances = false;
    }
    // The matrices, Twiss (or, for a coupled ring, Teng-Edwards), sigma and longitudinal functions of the ring
    // without radiation and with its own RF, on the table the recalculation chose.
    RecalculateRing();
    UpdateRingMenus();
}

// The test lets callers ask for space charge off without knowing whether it is on.
void TRing_Window::SpaceChargeOff() {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) AllSpChOff_Click(nullptr);
}

void TRing_Window::EddyCurrentsOff() { EddyOFF_Click(*this); }

void TRing_Window::RadiationOff() {
    if (SynchrotronRadiationOn) SROff_click(nullptr);
}

// ---- Line --------------------------------------------------------------------------------------------------------

void TLine_Window::IncohSpch2D_Click(TObject*) { SpaceChargeOn(*this, true, false, SpaceChargeUnitCount, LineOff); }
void TLine_Window::CohSpch2D_Click(TObject*) { SpaceChargeOn(*this, false, false, SpaceChargeUnitCount, LineOff); }

void TLine_Window::AllSpchOFF_Click(TObject*) {
    if (!IncoherentSpaceChargeOn && !CoherentSpaceChargeOn) return;
    THourGlass hourGlass;
    OfferReverseSubdivision(*this, SpaceChargeUnitCount);
    ClearSpaceChargeSwitches();
    // A line gives up its off-axis orbit together with the space charge, where a ring keeps it, so
    // the optics below are calculated without that orbit.
    if (OffAxisOrbitOn) {
        OffAxisOrbitOn = false;
        StatusFlags[OffAxisOrbitValid] = false;
    }
    InvalidateResults(3);
    OfferReverseSubdivision(*this, SpaceChargeUnitCount);
    int status = 1;
    CalcOptics(status, this, StatusFlags[MatricesValid], true, true, true);
    StampRun();
    int graphStatus = 0;
    SaveReferenceTwissGraph(graphStatus);
    UpdateLineMenus();
    TopRow = 0;
    ShowTwissTable();
}

namespace {

// Radiation on or off in a line: the energy profile again; false after the message when the beam stops.
bool SwitchLineRadiation(bool on) {
    SynchrotronRadiationOn = on;
    // The status is preset to 1, the value that means success; anything else after the call is
    // reported as a stopped beam.
    int status = 1;
    EnergyProfile(status, true);
    if (status == 1) return true;
    MessageBox("Beam appears to have been stopped. Data may be corrupted.", "UNKNOWN FAULT", MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace

void TLine_Window::SROn_Click(TObject*) {
    if (SynchrotronRadiationOn) {
        MessageBox("Synchrotron radiation is already ON. NO ACTION", "INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // When the beam stops, the message has already been shown and the menus and the displayed
    // table are left alone.
    if (!SwitchLineRadiation(true)) return;
    UpdateLineMenus();
    // Results calculated without radiation are invalidated before the radiation table is shown.
    InvalidateResults(3);
    ShowRadiationTable();
}

void TLine_Window::SROff_Click(TObject*) {
    if (!SynchrotronRadiationOn) return;
    // A line has no saved RF or emittances to put back, since switching radiation on changed
    // neither; the new energy profile is enough.
    if (!SwitchLineRadiation(false)) return;
    UpdateLineMenus();
    // A coupled line's functions are its Teng-Edwards ones.
    if (!StatusFlags[TwissValid] && StatusFlags[TengEdwardsValid]) ShowTengEdwardsTable();
    else ShowTwissTable();
}

void TLine_Window::SpaceChargeOff() {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) AllSpchOFF_Click(nullptr);
}

void TLine_Window::RadiationOff() {
    if (SynchrotronRadiationOn) SROff_Click(nullptr);
}

}  // namespace latticor
