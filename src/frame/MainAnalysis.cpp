// The main window's analysis commands: the checks before an analysis (a checked, uncompressed lattice and the
// beam limits of field-defined bends), the ring and transfer-line roads that hand over to the ring and line
// windows, the matrices alone, and the two calculation options.
#include <cmath>
#include <exception>

#include "beamui/ConfirmI.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "frame/MainAnalysis.h"
#include "frame/Wnd_Main.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"
#include "platform/MessageBox.h"

namespace latticor {

// Runs the main window's analysis commands. The ring and line commands check the lattice and the
// ion, make matrices and geometry, ask for input, compute the optics in stages and end in
// CompleteAnalysis, which switches to the window of the result. StatusFlags is the state they
// share: a stage sets its flag once its tables are valid, and later steps, such as the choice of
// the opening table, go by these flags. Tables saved to the temporary store bring the lattice back
// when a road is given up. Several dialogs are reached through this one static set of callbacks,
// any of which may be empty.
TAnalysisDialogs& AnalysisDialogs() {
    static TAnalysisDialogs d;
    return d;
}

bool CarryEntryBackToStart(bool longitudinal) {
    // With the start at position 1 the entry values already stand where they are needed.
    if (StartPosition <= 1) return true;
    // The entry at the start is what files and the next analysis take: a refusal puts it back as it was.
    TStateBackup start;
    start.KeepRowTables(1);
    int status = 1;
    if (longitudinal) BackPropagateLongTwiss(StartPosition, 1, status);
    else BackPropagateTwiss(StartPosition, 1, status);
    // Only the emittance limit counts as a refusal; any other status returns true, with the entry
    // as the back propagation left it.
    if (status != BackEmittanceBeyondLimit) return true;
    start.Restore();
    MessageBox(std::string(EmittanceTooLargeText) + "\r\nThe " + (longitudinal ? "longitudinal emittance" : "emittances") +
                   " given at unit " + std::to_string(StartPosition) +
                   ", carried back through the RF units to the start of the line, would pass this limit. Please "
                   "give smaller ones.",
               "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
    return false;
}

// Fills the sigma matrix at position 1 from the Twiss functions and emittances there: emittance
// times beta, minus alpha, and (1 + alpha squared) / beta. With emittance 2, beta 4 and alpha 1
// the elements are 8, -2 and 1, whose determinant 8 - 4 = 4 is the emittance squared. Both betas
// must be nonzero.
void StoreEntrySigma() {
    const double ex = EmittanceX[1], ez = EmittanceZ[1];
    Sigma11[1] = ex * BetaX[1];
    Sigma12[1] = Sigma21[1] = -ex * AlphaX[1];
    Sigma22[1] = ex * (1 + AlphaX[1] * AlphaX[1]) / BetaX[1];
    Sigma33[1] = ez * BetaZ[1];
    Sigma34[1] = Sigma43[1] = -ez * AlphaZ[1];
    Sigma44[1] = ez * (1 + AlphaZ[1] * AlphaZ[1]) / BetaZ[1];
    // The entry beam is uncoupled, so the elements that mix the two planes start at zero; any
    // coupling arises in the propagation.
    Sigma13[1] = Sigma31[1] = Sigma14[1] = Sigma41[1] = 0;
    Sigma23[1] = Sigma32[1] = Sigma24[1] = Sigma42[1] = 0;
}

bool PropagateEntrySigma() {
    const int n = UnitCount;
    StoreEntrySigma();
    PropagateSigma(1, n, false);
    // The n units have n + 1 positions, and only the last, the exit, is tested. The test is
    // written as a negated "less than" so that a NaN fails it too, since a comparison with NaN is
    // false.
    for (const PosTable* t : {&Sigma11, &Sigma12, &Sigma13, &Sigma14, &Sigma21, &Sigma22, &Sigma23, &Sigma24,
                              &Sigma31, &Sigma32, &Sigma33, &Sigma34, &Sigma41, &Sigma42, &Sigma43, &Sigma44})
        if (!(std::fabs((*t)[n + 1]) < 2e6)) return false;
    return true;
}

// Turns the status of the periodic sigma calculation into a message; a status not named here shows
// nothing. Only the poor closure lets the program go on with the matrices, so its box is a warning
// and not an abort.
void ReportPeriodicSigma(int status) {
    if (status == SigmaNoConvergence)
        MessageBox("Unable to establish the sigma matrix that closes in one turn.\r\nPossibly unstable due to a "
                   "resoance, and/or non-symplectic.",
                   "SIGMA MATRIX ABORTED", MB_OK | MB_ICONINFORMATION);
    else if (status == SigmaDiverging)
        MessageBox("SIGMA matrix calculation is diverging.\r\nLattice maybe on resonance or too strongly coupled.",
                   "SIGMA MATRIX ABORTED", MB_OK | MB_ICONINFORMATION);
    else if (status == SigmaPoorClosure)
        MessageBox("Poor closure of the sigma matrix. Lattice maybe close to resonance or is non-sympletic. "
                   "\r\nProgram will continue anyway.",
                   "WARNING", MB_OK | MB_ICONINFORMATION);
    else if (status == SigmaSingularDispersion)
        MessageBox("Unable to establish the periodic dispersion: a tune is on an integer.\r\nThe sigma matrices "
                   "are not offered.",
                   "SIGMA MATRIX ABORTED", MB_OK | MB_ICONINFORMATION);
}

namespace {

// The wait cursor while the kernel runs.
struct TWaitCursor {
    TWaitCursor() { Screen->SetCursor(crHourGlass); }
    // The destructor runs on early returns and exceptions alike. It sets the default cursor and
    // not the one found before, so nested waits would end with the inner one.
    ~TWaitCursor() { Screen->SetCursor(crDefault); }
};

constexpr const char* EditHint =
    "First click \"File | Edit...\" to go to the Edit Window. \r\n\nOnce in the Edit Window,\r\n"
    "click \"Check_Data | Check with decompression (if needed)\" ";

// false, with the "TENG-EDWARDS ABORTED" box, when the Teng-Edwards steps ended with status 3.
bool TengEdwardsStepsDone(int teng) {
    if (teng != 3) return true;
    MessageBox("Teng-Edwards normal-mode matrix is unstable.\r\nReducing coupling strength may help.",
               "TENG-EDWARDS ABORTED", MB_OK | MB_ICONINFORMATION);
    return false;
}

// Carries the Teng-Edwards functions from unit 1 through unit n; false, with the "TENG-EDWARDS ABORTED" box, when
// the normal-mode matrix becomes unstable on the way.
bool PropagateTengEdwards(int n) {
    int teng = 1;
    TMatrix6 m;
    // Step i carries the functions from position i to position i + 1 with the transverse 4 by 4
    // part of the unit's matrix. Status 3 ends the loop at once, so no later step builds on an
    // unstable matrix.
    for (int i = 1; i <= n && teng != 3; ++i) {
        LoadElemMatrix4(i, m);
        TengEdwardsStep(teng, i, i + 1, m(1, 1), m(1, 2), m(1, 3), m(1, 4), m(2, 1), m(2, 2), m(2, 3), m(2, 4),
                        m(3, 1), m(3, 2), m(3, 3), m(3, 4), m(4, 1), m(4, 2), m(4, 3), m(4, 4));
    }
    return TengEdwardsStepsDone(teng);
}

void ShowGeometryFromStart() {
    // The survey is started from what rows 1 and 2 of the survey tables hold at the time of the
    // call.
    int status = 1;
    LatticeGeometry(status, SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]);
}

// The element matrices and the geometry, each made unless it is valid.
void MakeMatricesAndGeometry() {
    // The two flags are tested apart, because the geometry can be out of date while the matrices
    // still hold. Each flag is set after its calculation, so an exception on the way leaves it
    // clear.
    if (!StatusFlags[MatricesValid]) {
        TWaitCursor wait;
        ElemMatrices(false);
        StatusFlags[MatricesValid] = true;
    }
    if (!StatusFlags[GeometryValid]) {
        ShowGeometryFromStart();
        StatusFlags[GeometryValid] = true;
    }
}

// The calculation status dialog after a stage that was not made, the cursor back to normal first: false when
// the user stops there.
bool CalcStatusAccepted(TComponent* owner) {
    // The callers still hold their TWaitCursor here, which would otherwise leave the hourglass
    // over the dialog.
    Screen->SetCursor(crDefault);
    const auto& info = AnalysisDialogs().CalcStatus;
    // Without a registered dialog the missing stage counts as accepted; only an answer of 2 stops
    // the road.
    return !(info && info(owner) == 2);
}

// A geometry just made: the menus, the display code and the geometry table from its top.
void ShowNewGeometry(TMain_Window& window) {
    window.UpdateMenus();
    SetDisplayCode("G");
    TopRow = 0;
    window.ShowGeometryTable();
}

// The table the ring or line window opens with.
int NewWindowTable() {
    // The later tests override the earlier ones, so the Teng-Edwards table wins over the Twiss
    // table. Twiss with longitudinal functions gives 28, or 3 under TransverseLayout; sigma
    // matrices with neither Twiss nor Teng-Edwards functions give 27; with no valid stage the 2
    // set at the start remains.
    const bool twiss = StatusFlags[TwissValid], sigma = StatusFlags[SigmaValid];
    const bool lng = StatusFlags[LongTwissValid], teng = StatusFlags[TengEdwardsValid];
    int id = 2;
    if (twiss) id = 3;
    if (twiss && lng) id = TransverseLayout ? 3 : 28;
    if (teng) id = 34;
    if (teng && lng) id = TransverseLayout ? 34 : 28;
    if (!twiss && !teng && sigma) id = 27;
    if (!twiss && !teng && !sigma && lng) id = 28;
    return id;
}

// A refused kernel stage of the main window's roads: its message, under the driver's caption.
void ReportRefusal(const char* text, const std::exception& e) {
    MessageBox(std::string(text) + "\r\n" + e.what(), "UNFORESEEN ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace

// Decides between the Twiss and the Teng-Edwards road of a line. A CoupledMatrixPresent lattice is
// not covered here: LineCalc_Click turns it aside before the optics.
bool LineCoupled() { return RotationPlanesPresent || CouplingElementsPresent; }

// Computes a line's functions from the entry values in three stages: transverse functions, sigma
// matrices, longitudinal functions. The sigma stage needs the transverse one, while the
// longitudinal stage runs whatever became of the others. The result speaks for the transverse
// stage alone, so a caller has to read SigmaValid and LongTwissValid for the rest.
bool LineOpticsFromEntry() {
    const int n = UnitCount;
    const bool coupled = LineCoupled();
    bool transverseOk = true;
    try {
        // Only the uncoupled road carries the entry back from StartPosition here. A refusal has
        // already shown its message, so the stage just ends as not done.
        if (!coupled && !CarryEntryBackToStart(false)) {
            transverseOk = false;
        } else if (!coupled) {
            int s = 1;
            PropagateTwiss(1, n, s);
            // A stopped beam is only reported: the Twiss functions are still marked valid, unlike
            // in a ring, where any status but 1 is refused.
            if (s == 3)
                MessageBox("An absorber has stopped beam before end of lattice (<1 MeV/n, few mm in solids)",
                           "WARNING", MB_OK | MB_ICONINFORMATION);
            StatusFlags[TwissValid] = true;
            InvalidateResults(3);
            // A ChromaticityFormula other than 1 or 2 leaves the chromaticity uncomputed.
            if (ChromaticityFormula == 1) LineChromaticity();
            else if (ChromaticityFormula == 2) LineChromaticity2();
        } else {
            // The line starts from its uncoupled entry, whatever frame an earlier analysis left at position 1.
            int teng = 1, failedAt = 0;
            TengEdwardsLine(teng, failedAt);
            transverseOk = TengEdwardsStepsDone(teng);
            if (transverseOk) {
                StatusFlags[TengEdwardsValid] = true;
                InvalidateResults(34);
                PropagateCoupledDispersion(1, n);
            }
        }
    } catch (const std::exception& e) {
        // The exception may come after a flag was set, for instance from the chromaticity, which
        // runs when TwissValid is already true. Both flags are therefore cleared.
        StatusFlags[TwissValid] = StatusFlags[TengEdwardsValid] = false;
        transverseOk = false;
        ReportRefusal("Fatal error when calculating Twiss and dispersion functions.", e);
    }
    if (transverseOk) {
        try {
            // This also guards the coupled road, where growth shows up in the sigma matrices at
            // the exit; the flag then stays as it was and the transverse result is kept.
            if (PropagateEntrySigma()) {
                StatusFlags[SigmaValid] = true;
                InvalidateResults(27);
            } else {
                MessageBox("Sigma matrix elements exhibit exponential growth.\r\nReducing coupling strength may help.",
                           "TENG-EDWARDS ABORTED", MB_OK | MB_ICONINFORMATION);
            }
        } catch (const std::exception& e) {
            ReportRefusal("Sigma matrices have failed.", e);
        }
    }
    if (BunchedBeam) {
        try {
            int s = 1;
            // A refused entry skips the propagation and puts its own status into s, so that the
            // test for 1 below does not mark the longitudinal functions valid.
            if (CarryEntryBackToStart(true)) PropagateLongTwiss(1, n, s);
            else s = BackEmittanceBeyondLimit;
            if (s == 1) {
                StatusFlags[LongTwissValid] = true;
                InvalidateResults(28);
            }
        } catch (const std::exception& e) {
            StatusFlags[LongTwissValid] = false;
            MessageBox(std::string("Unexpected error when calculating longitudinal Twiss functions.\r\n") + e.what(),
                       "ERROR", MB_OK | MB_ICONERROR);
        }
    }
    // The flag matching the road taken is read again, so the result is true only when that road's
    // functions are marked valid.
    return transverseOk && (coupled ? StatusFlags[TengEdwardsValid] : StatusFlags[TwissValid]);
}


// Gives 1 for a lattice ready to be analysed and 2 otherwise, after telling the user what to do.
// The unchecked and compressed case is tested before the two single ones, since either of those
// would name only half of the work left.
void TMain_Window::CheckLatticeReady(int& result) {
    result = 2;
    const char* caption = nullptr;
    std::string text;
    if (!StatusFlags[LatticePresent]) {
        caption = "NO LATTICE DATA";
        text = "Please load or create a lattice file";
    } else if (!LatticeChecked && LatticeCompressed) {
        caption = "LATTICE HAS NOT BEEN CHECKED AND IS COMPRESSED";
        text = std::string(EditHint) + "to validate and de-compress the lattice.";
    } else if (!LatticeChecked) {
        caption = "LATTICE HAS NOT BEEN CHECKED AND MAY HAVE ERRORS";
        text = std::string(EditHint) + "to validate the lattice.";
    } else if (LatticeCompressed) {
        caption = "LATTICE DATA IS GOOD BUT IS COMPRESSED";
        text = std::string(EditHint) + "to de-compress the lattice.";
    }
    if (caption) {
        MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    result = 1;
}

// Profiles the beam energy and then tests the angles of units not defined by normalised values,
// because a new ion or energy changes what their fields amount to. The first unit at fault is
// shown in the table and reported, and the result becomes 2; later units are not looked at. The
// pass also writes the edge angles of the RBEND units it accepts.
void TMain_Window::CheckBeamLimits(int& result) {
    result = 1;
    ProfileBeamEnergy();
    enum Kind { None, A, B, C, D, E };
    struct Fault {
        Kind kind = None;
        double limit = 0;
        int column = 0;
    };
    for (int i = 1; i <= UnitCount; ++i) {
        // A field cannot be turned into an angle at zero momentum; the check ends there with the
        // result still 1.
        if (Momentum[i] == 0) return;
        // Normalised values do not depend on the beam, so a change of ion or energy cannot push
        // them over a limit.
        if (NormalisedDef[i] == 1) continue;
        const std::string_view t = UnitType[i].view();
        Fault f;
        auto test = [&f](double value, double limit, Kind kind, int column) {
            // Only the first fault of a unit is kept, and either sign counts. The limits carry an
            // extra 0.0001, so that an angle of 2.1 passes in spite of rounding while 2.11 does
            // not.
            if (f.kind == None && std::fabs(value) > limit) f = {kind, limit, column};
        };
        if (t == "SBEND") {
            test(BendAngleXOf(i), 2.1001, A, 5);
            test(BendAngleZOf(i), 2.1001, A, 6);
            test(EdgeAngle1[i], 0.7001, B, 7);
            test(EdgeAngle2[i], 0.7001, B, 8);
        } else if (t == "RBEND") {
            const double ax = BendAngleXOf(i), az = BendAngleZOf(i);
            test(ax, 1.4001, C, 5);
            test(az, 1.4001, C, 6);
            // A rectangular bend has half its bending angle at each edge: ax = 0.4 gives 0.2 and
            // 0.2. The vertical angle is taken only when the horizontal one is 0. As the angle
            // follows the beam, these values have to be renewed here, and they are left alone when
            // the unit is at fault.
            if (f.kind == None) EdgeAngle1[i] = EdgeAngle2[i] = std::fabs(ax != 0 ? ax : az) / 2;
        } else if (t == "MPOLE" && std::abs(MultipoleOrder[i]) == 1) {
            test(MultipoleKnLOf(i), 2.1001, E, 12);
        } else if (t == "EBEND") {
            test(EBendAngleXOf(i), 2.1001, A, 18);
            test(EBendAngleZOf(i), 2.1001, A, 19);
        } else if (t == "EDEFL") {
            test(EBendAngleXOf(i), 0.2001, D, 18);
            test(EBendAngleZOf(i), 0.2001, D, 19);
        } else if (t == "EPOLE" && std::abs(MultipoleOrder[i]) == 1) {
            test(EMultipoleKnLOf(i), 2.1001, E, 21);
        }
        if (f.kind == None) continue;
        // The fault carries a fixed column number, which ColumnOrder translates for the table.
        // Scrolling and redrawing come before the box, so that the user sees the unit the message
        // speaks of.
        ScrollToLine(i, ColumnOrder[f.column]);
        RefreshDisplay(true);
        const std::string limit = FloatToStr(f.limit);
        std::string text;
        switch (f.kind) {
            case A:
                text = "Sector dipoles (SBEND) and electrostatic bends (EBEND) are limited to " + limit +
                       " radian.\r\nUnit can be subdivided to overcome this limit.";
                break;
            case B: text = "Edge angles in sector dipoles are restricted to +/-" + limit + " radian."; break;
            case C:
                text = "Rectangular dipoles (RBEND) are limited to " + limit +
                       " radian.\r\nPlease use two separate units.";
                break;
            case D:
                text = "Electrostatic deflectors (EDEFL) are limited to " + limit +
                       " radian.\r\nPlease use an EBEND for bigger angles.";
                break;
            default:
                text = "Thin lens dipoles and thin lens electrostatic bends are limited to " + limit + " radian.";
        }
        MessageBox(text, "CHOICE OF BEAM ION OR ENERGY CAUSES FAULT : IN UNIT " + StrInt(i, 5), MB_OK);
        result = 2;
        return;
    }
}

// Repeats the beam limits after a change of the RF and then renews matrices and survey. Result 2
// means a unit broke a limit and nothing was remade. Matrices that were not valid are not made
// here, although the result is 1.
void TMain_Window::RefreshMatricesAndGeometry(int& result) {
    int limits = 1;
    CheckBeamLimits(limits);
    if (limits == 2) {
        result = 2;
        return;
    }
    result = 1;
    if (StatusFlags[MatricesValid]) {
        TWaitCursor wait;
        // Both space-charge switches go off before the matrices are made, so the new ones are
        // without space charge.
        IncoherentSpaceChargeOn = CoherentSpaceChargeOn = false;
        ElemMatrices(false);
        ShowGeometryFromStart();
    }
}

// The gate in front of the analysis commands: a ready lattice, a confirmed ion and angles within
// the limits. On false the command has to stop without further work. confirmedHere tells the
// caller that the ion was confirmed during this very call, so that results from before may belong
// to another beam.
bool TMain_Window::AnalysisPreamble(bool& confirmedHere) {
    confirmedHere = false;
    int ready = 1;
    CheckLatticeReady(ready);
    if (ready == 2) return false;
    if (!BeamIonConfirmed) {
        int confirmed = 0;
        ConfirmBeamIon(this, confirmed);
        // Esc, the close box, or both changes cancelled: the ion is not confirmed and the command stops.
        if (confirmed == mrCancel) return false;
        int limits = 1;
        // The limits are tested before the ion counts as confirmed. A beam that overloads a
        // field-defined bend therefore stays unconfirmed, and the next command asks for the ion
        // again.
        CheckBeamLimits(limits);
        if (limits == 2) {
            BeamIonConfirmed = false;
            return false;
        }
        BeamIonConfirmed = true;
        confirmedHere = true;
    }
    return true;
}

// Gives up a ring analysis after its tables were saved; it must not be called earlier, since it
// loads that copy. The scatterers, which the ring road may have switched off, follow the lattice
// again, and the table shown before returns.
void TMain_Window::RestoreAfterAnalysis(int rememberedTable) {
    int status = 1, count = 0;
    LoadTempTables(status, 190, 190, count, -1);
    ScatterersOn = ScatterersPresent;
    TableId = rememberedTable;
    RefreshDisplay(false);
    SetWorkingWindow("main");
}

// Ends a ring or line analysis and switches to its window. The validity flags must be final on
// entry, since the opening table is chosen from them. The run stamp, the display code and the
// orbit switches are set before the tables are saved.
void TMain_Window::CompleteAnalysis(const char* windowName) {
    StampRun();
    if (std::string_view(windowName) == "ring") {
        TreatedAs = ClosedRing ? "circular machine" : "matched section";
        SetDisplayCode("R");
    } else {
        TreatedAs = "transfer line";
        // The ring road has made "ring" the working window long before this point; the line road
        // does so only here, once it can no longer be cancelled.
        SetWorkingWindow("line");
        SetDisplayCode("L");
    }
    TableId = NewWindowTable();
    // The lattice handed over is the new central lattice: an orbit of the analysis before no longer applies.
    EddyCurrentsActive = false;
    OffAxisOrbitOn = DistortedOrbitOn = false;
    CommonRFFrequency = FindCommonRFFrequency();
    ResetSheetView();
    int status = 1;
    SaveTempTables(status, 190, 190, UnitCount);
    KeepRecoveryLattice(status);
    // Position UnitCount + 1 is the exit of the last unit, so these are the phase advances over
    // the whole lattice.
    OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
    OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    Screen->SetCursor(crDefault);
    SwitchTo(WorkingWindow.str(), false);
}

// Runs from the refusals to the input dialog and then to the optics. The order decides how to
// leave: before SaveTempTables nothing has to be reloaded and leave is enough, while after it an
// exit has to go through RestoreAfterAnalysis.
void TMain_Window::RingCalc_Click(TObject*) {
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    if (TreatedAs.view() == "transfer line" &&
        MessageBox("This lattice was previously processed as a TRANSFER LINE\r\nThe current request is for a RING or "
                   "MATCHED SECTION\r\nPlease confirm this change.",
                   "WARNING", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    auto leave = [this] {
        RefreshDisplay(false);
        SetWorkingWindow("main");
    };
    if (ScatterersPresent) {
        if (MessageBox("The lattice contains scatterers. This prevents calculation in the RING mode.\r\nDo you wish to "
                       "Continue with scatterers switched off [OK], or to quit [Cancel]?",
                       "PLEASE CHOOSE", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            leave();
            return;
        }
        ScatterersOn = false;
    }
    if (RFPresent) {
        // The search for "RFQ" inside the type text catches each key that contains it. The whole
        // lattice is searched for RFQs before the ramps are looked at, so the RFQ message comes
        // first when both occur.
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i].view().find("RFQ") != std::string_view::npos) {
                MessageBox("RFQ elements have been found in the lattice.\r\nRFQs are only allowed in transfer line "
                           "calculations.",
                           "NO ACTION", MB_OK | MB_ICONERROR);
                leave();
                return;
            }
        // Only the lowest bit of the group code is the ramp setting: a code of 3 is refused, a
        // code of 2 passes.
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "RFCAV" && (UnitGroupCode[i] & 1)) {
                MessageBox("In one or more RF cavities, the \"ramp\" function is set to 1.\r\nThis is only allowed in "
                           "transfer line calculations. Please edit.\r\nRing calculations require the input to equal "
                           "the output, which means no net acceleration per turn.",
                           "NO ACTION", MB_OK | MB_ICONERROR);
                leave();
                return;
            }
    }
    MakeMatricesAndGeometry();
    const bool rfOfMatrices = RFOn;  // the RF state the cavities' matrices were made with
    SetWorkingWindow("ring");
    const int remembered = TableId;
    TableId = -14;
    RefreshDisplay(false);
    int status = 1;
    // The input dialogs and the optics change the tables from here on; this copy is what a quit or
    // a refusal brings back.
    SaveTempTables(status, 190, 190, UnitCount);

    // The RF and bunching choices as they were, which a quit after the input dialog puts back with the lattice.
    const bool rfOnBefore = RFOn, bunchedBefore = BunchedBeam;
    // The dialogs answer 2 for quit, 3 when the RF could not be adjusted to zero energy gain, and
    // 4 when it was adjusted. A dialog that is not registered counts as a quit. With coupling in
    // the lattice the second dialog also returns whether the analysis is to be a coupled one.
    int input = 2;
    if (CouplingElementsPresent || RotationPlanesPresent) {
        bool coupled = CoupledAnalysis;
        input = AnalysisDialogs().InputRing2 ? AnalysisDialogs().InputRing2(this, coupled) : 2;
        CoupledAnalysis = coupled;
    } else {
        input = AnalysisDialogs().InputRing1 ? AnalysisDialogs().InputRing1(this) : 2;
        CoupledAnalysis = false;
    }
    if (input == 2) {
        RestoreAfterAnalysis(remembered);
        return;
    }
    if (input == 3) {
        if (MessageBox("Unable to adjust RF to give zero energy gain over one turn.\r\nContinue with RF switched off "
                       "[OK] or Quit and reset lattice [Cancel].",
                       "STOP", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            RFOn = rfOnBefore;
            BunchedBeam = bunchedBefore;
            RestoreAfterAnalysis(remembered);
            return;
        }
        RFOn = false;
    }
    // The cavities' matrices follow the dialog's RF choice: made again for RF adjusted, and for RF switched off
    // or on when they were made the other way.
    if (RFPresent && (input == 4 || RFOn != rfOfMatrices)) {
        int refreshed = 1;
        // This also repeats the beam limits, so the new RF choice may still end the command here.
        RefreshMatricesAndGeometry(refreshed);
        if (refreshed == 2) {
            RestoreAfterAnalysis(remembered);
            return;
        }
    }
    // The copy stays until the road completes (CompleteAnalysis writes it anew): the stability and status
    // dialogs below may still restore from it.
    for (int k : {int(TwissValid), int(SigmaValid), int(LongTwissValid), int(TengEdwardsValid)})
        StatusFlags[k] = false;

    // A lattice with CoupledMatrixPresent gets no optics. The four flags cleared above stay clear,
    // and the ring window opens with table 2.
    if (!CoupledMatrixPresent) {
        // Rotation planes force the coupled road. Coupling elements alone do not: there the choice
        // made in the dialog, CoupledAnalysis, decides.
        const bool ok = RotationPlanesPresent || CoupledAnalysis ? RingCoupledOptics() : RingUncoupledOptics();
        if (!ok) {
            RestoreAfterAnalysis(remembered);
            return;
        }
        if (StatusFlags[TwissValid] || StatusFlags[TengEdwardsValid]) SaveEntryConditions();
    }
    CompleteAnalysis("ring");
}

// The longitudinal periodic solution and its propagation; cosS the half trace (2 when it is not computed).
void RingLongitudinal(double& cosS) {
    // A stable half trace lies within -1..1, so 2 cannot be taken for one.
    cosS = 2;
    if (!RFOn) {
        // With the RF off an earlier solution must not be left standing, since the callers read
        // this flag afterwards.
        LongPeriodicSolution = false;
        return;
    }
    PeriodicLongTwiss(cosS);
    if (LongPeriodicSolution) {
        int s = 1;
        PropagateLongTwiss(1, UnitCount, s);
        if (s == 1) StatusFlags[LongTwissValid] = true;
    }
}

// Computes the closed solution of a ring without coupling: Twiss functions, then the sigma
// matrices built on them, then the longitudinal functions. It returns false only when the user
// stops in one of the two dialogs at the end. A ring without a stable solution can therefore still
// return true, with its flags clear.
bool TMain_Window::RingUncoupledOptics() {
    TWaitCursor wait;
    double cosX = 0, cosZ = 0, cosS = 2;
    bool refused = false, twissRefused = false;
    try {
        // The periodic solution fixes the functions at position 1, from which the propagation
        // below starts. The two half traces are kept for the stability report.
        PeriodicTwiss(cosX, cosZ);
        if (PeriodicSolution) {
            int s = 1;
            PropagateTwiss(1, UnitCount, s);
            if (s == 1) {
                if (ChromaticityFormula == 1) RingChromaticity();
                else if (ChromaticityFormula == 2) RingChromaticity2();
                StoreTransitionGamma();
                StatusFlags[TwissValid] = true;
                InvalidateResults(3);
            } else {
                refused = true;
                MessageBox("Fatal error when calculating Twiss and dispersion functions.", "UNFORESEEN ERROR",
                           MB_OK | MB_ICONERROR);
            }
        }
    } catch (const std::exception& e) {
        StatusFlags[TwissValid] = false;
        // Two flags are needed, because a refused Twiss calculation must not be reported as
        // instability, whereas a refusal of a later stage still allows the stability report.
        refused = twissRefused = true;
        ReportRefusal("Fatal error when calculating Twiss and dispersion functions.", e);
    }
    if (StatusFlags[TwissValid]) {
        try {
            // The Twiss functions at position 1 are the periodic ones here, so the same formulas
            // that serve a line's entry give the ring's own sigma matrix.
            StoreEntrySigma();
            PropagateSigma(1, UnitCount, true);
            StatusFlags[SigmaValid] = true;
        } catch (const std::exception& e) {
            refused = true;
            ReportRefusal("Sigma matrices have failed.", e);
        }
    }
    try {
        RingLongitudinal(cosS);
    } catch (const std::exception& e) {
        StatusFlags[LongTwissValid] = false;
        LongPeriodicSolution = false;
        refused = true;
        MessageBox(std::string("Unexpected error when calculating longitudinal Twiss functions.\r\n") + e.what(),
                   "ERROR", MB_OK | MB_ICONERROR);
    }
    // The stability report belongs to a ring without a periodic solution, not to one whose solution was refused
    // (a singular one-turn matrix): that refusal has been reported, and the status of what was computed follows.
    if (!twissRefused && (!PeriodicSolution || (RFOn && !LongPeriodicSolution))) {
        Screen->SetCursor(crDefault);
        const auto& stab = AnalysisDialogs().StabMessage;
        // Without a registered dialog the road goes on; 2 is the user's choice to stop.
        if (stab && stab(this, cosX, cosZ, cosS) == 2) return false;
    } else if (refused) {
        if (!CalcStatusAccepted(this)) return false;
    }
    return true;
}

// Computes the coupled solution of a ring in three stages: Teng-Edwards functions, periodic sigma
// matrices, longitudinal functions. Each has its own try block, so a failure in one does not keep
// the others from being computed. As in RingUncoupledOptics, false means that the user stopped in
// the status dialog.
bool TMain_Window::RingCoupledOptics() {
    TWaitCursor wait;
    int teng = 1, sigma = 1;
    bool tengRefused = false;  // a refusal, reported as such, rather than an unstable normal-mode matrix
    [[maybe_unused]] const int n = UnitCount;
    try {
        TMatrix6 m;
        // The product over units 1..n is the matrix of one turn; its transverse part yields the
        // periodic normal modes at position 1, which are then carried round the ring.
        TransverseProductRange(1, n, m);
        TengEdwardsPeriodic(teng, 1, m(1, 1), m(1, 2), m(1, 3), m(1, 4), m(2, 1), m(2, 2), m(2, 3), m(2, 4),
                            m(3, 1), m(3, 2), m(3, 3), m(3, 4), m(4, 1), m(4, 2), m(4, 3), m(4, 4));
        if (teng != 3) {
            if (!PropagateTengEdwards(n)) {
                teng = 3;
            } else {
                TengEdwardsModes();
                PeriodicModeChromaticity();
                StoreTransitionGamma();
                // Set after the modes and the chromaticity, so an instability on the way round
                // leaves the flag clear.
                StatusFlags[TengEdwardsValid] = true;
                InvalidateResults(34);
            }
        }
    } catch (const std::exception& e) {
        StatusFlags[TengEdwardsValid] = false;
        teng = 3;
        // Keeps the message about an unstable matrix from following a refusal that has already
        // been reported.
        tengRefused = true;
        ReportRefusal("Teng-Edwards solution has failed.", e);
    }
    try {
        PeriodicSigma4(sigma);
        // A poor closure keeps complete results, as the recalculation driver does.
        if (SigmaUsable(sigma)) StatusFlags[SigmaValid] = true;
    } catch (const std::exception& e) {
        sigma = 2;
        ReportRefusal("Sigma matrices have failed.", e);
    }
    double cosS = 2;
    try {
        RingLongitudinal(cosS);
    } catch (const std::exception& e) {
        StatusFlags[LongTwissValid] = false;
        LongPeriodicSolution = false;
        MessageBox(std::string("Unexpected error when calculating longitudinal Twiss functions.\r\n") + e.what(),
                   "ERROR", MB_OK | MB_ICONERROR);
    }
    if (RFOn && !LongPeriodicSolution) {
        MessageBox("Beam is longitudinally unstable. RF will be switched off.", "RF ABORTED",
                   MB_OK | MB_ICONINFORMATION);
        // With RFOn false the test below no longer asks for longitudinal functions, so their
        // absence alone does not bring up the status dialog.
        RFOn = false;
    }
    if (teng == 3 && !tengRefused)
        MessageBox("Teng-Edwards normal-mode matrix is unstable at the point to be fitted.\r\nChanging tunes or "
                   "reducing coupling strength may help.",
                   "TENG-EDWARDS ABORTED", MB_OK | MB_ICONINFORMATION);
    ReportPeriodicSigma(sigma);
    if (!StatusFlags[TengEdwardsValid] || !StatusFlags[SigmaValid] || (RFOn && !StatusFlags[LongTwissValid])) {
        if (!CalcStatusAccepted(this)) return false;
    }
    return true;
}

// Analyses the lattice as a transfer line from entry values given by the user. Unlike the ring
// road it saves its tables only after the input dialog, so the copy already holds the accepted
// entry values. Until then a cancel just brings back the table shown before.
void TMain_Window::LineCalc_Click(TObject*) {
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    const std::string_view ion = IonName.view();
    // The ion is recognised by the exact text of its name, so these spellings have to match the
    // ones IonName holds.
    if (ScatterersPresent && (ion == "electron" || ion == "H minus" || ion == "H2 plus")) {
        MessageBox("There are scatterers in the line and the scattering routine cannot deal with electrons or H minus "
                   "or H2 plus ions.\r\nIn order to continue, enter vacuum in scatterers or change ion.",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    const std::string_view treated = TreatedAs.view();
    if ((treated == "circular machine" || treated == "matched section") &&
        MessageBox("This lattice was previously processed as a RING or MATCHED SECTION.\r\nThe current request is for "
                   "a TRANSFER LINE.\r\nPlease confirm this change.",
                   "WARNING", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    MakeMatricesAndGeometry();
    const int remembered = TableId;
    TableId = -13;
    RefreshDisplay(false);
    // Cleared so that a stage which fails or is skipped does not leave the flag of an earlier
    // analysis, which would mislead the choice of the opening table.
    for (int k : {int(TwissValid), int(SigmaValid), int(LongTwissValid), int(TengEdwardsValid)})
        StatusFlags[k] = false;
    auto back = [this, remembered] {
        TableId = remembered;
        RefreshDisplay(false);
    };
    if (CoupledMatrixPresent) {
        const auto& only = AnalysisDialogs().MatrixOnly;
        // Here a missing dialog counts as a cancel. On acceptance the optics are skipped, and the
        // line window opens with no optics stage marked valid.
        if (!only || only(this) == 2) {
            back();
            return;
        }
        CompleteAnalysis("line");
        return;
    }
    // The later tests replace the earlier captions. Rotation planes together with scatterers, but
    // without coupling elements, end up with the scattering caption alone.
    std::string caption = "TWISS  INPUT";
    if (LineCoupled())
        caption = "TWISS  INPUT  (UNCOUPLED)  TO  A  LINE  WITH  COUPLING";
    if (ScatterersPresent) caption = "TWISS  INPUT  (UNCOUPLED)  TO  A  LINE  WITH  SCATTERING";
    if (CouplingElementsPresent && ScatterersPresent)
        caption = "TWISS  INPUT  (UNCOUPLED)  TO  A  LINE  WITH  COUPLING & SCATTERING";
    const auto& input = AnalysisDialogs().InputLine;
    // Only an answer of 1 goes on, and a dialog that is not registered stops the command.
    if (!input || input(this, caption) != 1) {
        back();
        return;
    }
    // The line is analysed from a copy, so that a cancel of the status dialog leaves the lattice as it was.
    int status = 1;
    SaveTempTables(status, 190, 190, UnitCount);
    if (!LineOptics()) {
        int count = 0;
        LoadTempTables(status, 190, 190, count, -1);
        back();
        return;
    }
    int count = 0;
    LoadTempTables(status, 190, 190, count, 0);
    if (StatusFlags[TwissValid] || StatusFlags[TengEdwardsValid]) SaveEntryConditions();
    CompleteAnalysis("line");
}

// Runs the stages under the wait cursor and asks the user only when something is missing: the
// transverse functions, the sigma matrices, or, with RF on, the longitudinal functions. True may
// therefore mean an incomplete result that the user accepted.
bool TMain_Window::LineOptics() {
    TWaitCursor wait;
    const bool transverse = LineOpticsFromEntry();
    if (!transverse || !StatusFlags[SigmaValid] || (RFOn && !StatusFlags[LongTwissValid])) {
        if (!CalcStatusAccepted(this)) return false;
    }
    return true;
}

// Makes the matrices whether or not they are valid, unlike the ring and line commands, which reuse
// valid ones, and then shows them.
void TMain_Window::MatrixCalc_Click(TObject*) {
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    {
        // The enclosing block ends the wait cursor before the menus and the table are brought up
        // to date.
        TWaitCursor wait;
        IncoherentSpaceChargeOn = false;
        ElemMatrices(false);
        StatusFlags[MatricesValid] = true;
    }
    StampRun();
    // An ion confirmed just now may differ from the one that earlier results were made for.
    if (confirmedHere) InvalidateResults(3);
    UpdateMenus();
    SetDisplayCode("M");
    TopRow = 0;
    ShowMatrixTable();
}

void TMain_Window::GeomCalc_Click(TObject*) {
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    int status = 1, count = 0;
    SaveTempTables(status, 190, 190, UnitCount);
    // An answer of 1 is a finished survey; 2 and negative values end quietly; anything else is a
    // failed survey, handled below with a message and a cleared geometry flag.
    const int result = RunLauncher("ExecGeomDlg", this);
    if (result == 2 || result < 0) {
        LoadTempTables(status, 190, 190, count, 0);
        RefreshDisplay(false);
        return;
    }
    if (result != 1) {
        // A failed survey restores the lattice tables; the survey tables it overwrote are no longer valid.
        MessageBox("Error in geometry calculation.", "GEOMETRY ABORTED", MB_OK | MB_ICONERROR);
        LoadTempTables(status, 190, 190, count, -1);
        StatusFlags[GeometryValid] = false;
        UpdateMenus();
        RefreshDisplay(false);
        return;
    }
    LoadTempTables(status, 190, 190, count, 0);
    StatusFlags[GeometryValid] = true;
    StampRun();
    if (confirmedHere) InvalidateResults(4);
    ShowNewGeometry(*this);
}

// Serves both geometry fits, which differ only in the launcher's name. An answer other than 2 or a
// negative one counts as a finished fit. No copy of the tables is taken here, in contrast to
// GeomCalc_Click.
void TMain_Window::RunGeometryFit(const char* launcher) {
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    const int result = RunLauncher(launcher, this);
    if (result == 2 || result < 0) return;
    StampRun();
    StatusFlags[GeometryValid] = true;
    InvalidateResults(4);
    ShowNewGeometry(*this);
}

void TMain_Window::GeomFit1_Click(TObject*) { RunGeometryFit("ExecGeomFit1Dlg"); }
void TMain_Window::GeomFit2_Click(TObject*) { RunGeometryFit("ExecGeomFit2Dlg"); }

// Adjusts the central phase of the one cavity under the cursor. It makes its own checks in place
// of AnalysisPreamble, and CheckLatticeReady is not among them.
void TMain_Window::SynPhDefn_Click(TObject*) {
    if (!RFPresent) {
        MessageBox("There are no RF cavities in lattice.", "THIS ROUTINE IS NOT APPLICABLE", MB_OK);
        return;
    }
    if (!BeamIonConfirmed) {
        int confirmed = 0;
        ConfirmBeamIon(this, confirmed);
        if (confirmed == mrCancel) return;
        int limits = 1;
        CheckBeamLimits(limits);
        BeamIonConfirmed = limits != 2;
        if (!BeamIonConfirmed) return;
    }
    // A selection with a column but no row means that columns are selected, and then no single
    // cavity is named.
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Click a box/line to select the cavity that is to be optimised.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    // The range has to be tested before the type is read, since the cursor may stand outside the
    // units; the order of the condition below matters.
    const int unit = CursorRow + TopRow - 1;
    if (unit < 1 || unit > UnitCount || !(UnitType[unit] == "RFCAV")) {
        MessageBox("Optimisation on central phase applies ONLY to RF cavities", "NO ACTION",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A cavity with a nonzero mode takes its phase from the one upstream, so there is no phase of
    // its own to adjust.
    if (CavityMode[unit] != 0) {
        MessageBox("The phase in this cavity is determined by a fixed relationship with the upstream cavity given by "
                   "the \"mode\" parameter.\r\nThe central phase cannot be specified without setting the \"mode = "
                   "0\".",
                   "CANNOT CALCULATE", MB_OKCANCEL | MB_ICONWARNING);
        return;
    }
    int status = 1, count = 0;
    SaveTempTables(status, 190, 190, UnitCount);
    // The dialog works on the live tables, so each outcome but mrOk loads the copy. Only 3, an
    // adjustment that did not succeed, is explained with a message.
    const int result = RunPositionLauncher("ExecSynPhaseDlg", this, unit);
    if (result == 3) {
        MessageBox("Program has been unable to adjust synchronous phase(s).", "RE-SETTING LATTICE",
                   MB_OK | MB_ICONINFORMATION);
        LoadTempTables(status, 190, 190, count, -1);
        return;
    }
    if (result != mrOk) {
        LoadTempTables(status, 190, 190, count, -1);
        return;
    }
    int refreshed = 1;
    RefreshMatricesAndGeometry(refreshed);
    // An accepted phase can still change the energy so far that a field-defined bend passes its
    // limit; the lattice then goes back to the copy as well.
    if (refreshed == 2) {
        LoadTempTables(status, 190, 190, count, -1);
        return;
    }
    StatusFlags[MatricesValid] = StatusFlags[GeometryValid] = true;
    LoadTempTables(status, 190, 190, count, 0);
    InvalidateResults(2);
    UpdateMenus();
    TopRow = 0;
    ShowLatticeTable();
}

void TMain_Window::ChromForm_Click(TObject*) {
    const auto& dialog = AnalysisDialogs().ChromForm;
    // Only redraws: this handler recomputes no chromaticity. The analysis stages read
    // ChromaticityFormula when they next run.
    if (dialog && dialog(this) != 2) RefreshDisplay(false);
}

void TMain_Window::FringeCorr_Click(TObject*) {
    const auto& dialog = AnalysisDialogs().Fringe;
    if (!dialog || dialog(this) == 2) return;
    // Clearing the flag makes the next ring or line command build the matrices anew in
    // MakeMatricesAndGeometry, this time with the new fringe choice. An answer of 2 or a missing
    // dialog leaves the matrices valid.
    StatusFlags[MatricesValid] = false;
    InvalidateResults(2);
    RefreshDisplay(false);
}

}  // namespace latticor
