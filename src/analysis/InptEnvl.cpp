// The envelope input dialog.
#include "analysis/InptEnvl.h"

#include "beam/EnergyProfile.h"
#include "beam/Envelopes.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "frame/MainAnalysis.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/SigmaMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
constexpr TColor InputColour = TColor(0xFFFFDD);  // red 221, green 255, blue 255
}  // namespace

// In a line the lattice alone decides and CoupledAnalysis is not looked at; in a ring it is the
// other way round. With some other working window the answer is false.
bool EnvelopeBeamCoupled() {
    if (WorkingWindow.view() == "line") return CouplingElementsPresent || RotationPlanesPresent;
    return WorkingWindow.view() == "ring" && CoupledAnalysis;
}

// Builds the controls only. Label10 and Label11 stay empty until OnCreate_Dlg has looked at the
// beam, and the captions of the third row may be replaced there.
TEnvelopeDlg::TEnvelopeDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "EnvelopeDlg", "INPUT  FOR  ENVELOPES...", 620, 420);
    b.Font("Arial", -12);
    Label10 = b.Label("Label10", "", {16, 10, 580, 18}).FontStyle({fsBold});
    Label11 = b.Label("Label11", "", {16, 30, 430, 52});
    Label11->SetWordWrap(true);
    Label12 = b.Label("Label12", "When coupling is present, enter the underlying uncoupled emittances.",
                      {16, 84, 580, 18});
    GroupBox1 = b.GroupBox("GroupBox1", "ENTER DATA FOR ENTRY TO LATTICE :", {8, 108, 604, 256});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1", "Horizontal, geom., 1-sigma emittance, Ex", {12, 24, 300, 18});
    Label7 = g.Label("Label7", "[pi mm mrad] =", {320, 24, 110, 18});
    Edit1 = g.Edit("Edit1", {440, 20, 150, 24});
    Label2 = g.Label("Label2", "Vertical, geom., 1-sigma emittance, Ez", {12, 52, 300, 18});
    Label8 = g.Label("Label8", "[pi mm mrad] =", {320, 52, 110, 18});
    Edit2 = g.Edit("Edit2", {440, 48, 150, 24});
    Label3 = g.Label("Label3", "Longitudinal, geom., 1-sigma emittance, Ey", {12, 80, 300, 18});
    Label9 = g.Label("Label9", "[pi mm dp/p] =", {320, 80, 110, 18});
    Edit3 = g.Edit("Edit3", {440, 76, 150, 24});
    Label4 = g.Label("Label4", "No. of sigma in horizontal envelope halfwidth    =", {12, 108, 400, 18});
    Edit4 = g.Edit("Edit4", {440, 104, 90, 24});
    Label5 = g.Label("Label5", "No. of sigma in vertical envelope halfwidth     =", {12, 136, 400, 18});
    Edit5 = g.Edit("Edit5", {440, 132, 90, 24});
    Label6 = g.Label("Label6", "No. of sigma in longitudinal envelope halfwidth     =", {12, 164, 400, 18});
    Edit6 = g.Edit("Edit6", {440, 160, 90, 24});
    Label13 = g.Label("Label13",
                      "Mean fractional momentum deviation of  beam with respect to equilibrium orbit.",
                      {12, 194, 340, 36});
    Label13->SetWordWrap(true);
    Label14 = g.Label("Label14", "[dp/p] =", {360, 216, 70, 18});
    Edit7 = g.Edit("Edit7", {440, 212, 90, 24});
    // OK carries no modal result of its own, so the dialog stays open until OnClick_OK has
    // accepted the input; Cancel closes with mrCancel directly.
    OKBtn = b.Button("OKBtn", "OK", {200, 376, 90, 28}).Default().OnClick(this, &TEnvelopeDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {330, 376, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) { OnCreate_Dlg(); };
}

void TEnvelopeDlg::OnCreate_Dlg() {
    SetTop(ScreenUnit200 - 2 * ScreenUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}) e->SetColor(InputColour);
    // Bunching is tested before coupling, so a beam that is both gets the bunched text.
    if (BunchedBeam) {
        Label10->SetCaption("BEAM IS BUNCHED :");
        Label11->SetCaption(
            "Transverse envelope is calculated using Twiss \"bunched-beam\" parameters that combine emittance and "
            "dispersion. The stationary bucket excludes any momentum deviation from the central orbit, except with "
            "SR - see manual.");
    } else if (EnvelopeBeamCoupled()) {
        Label10->SetCaption("BEAM IS COUPLED :");
        Label11->SetCaption(
            "Transverse envelope is calculated using the \"Sigma\" matrices.  Please enter uncoupled emittances for "
            "the initial conditions - see manual.");
    } else {
        Label10->SetCaption("BEAM IS UNBUNCHED :");
        Label11->SetCaption(
            "Transverse envelope is calculated using theTwiss parameters and linearly combining emittance and "
            "dispersion - see manual.");
    }
    Edit1->ShowValue(Settings.EntryEmittanceX, StrFixed(Settings.EntryEmittanceX, 17, 10));
    Edit2->ShowValue(Settings.EntryEmittanceZ, StrFixed(Settings.EntryEmittanceZ, 17, 10));
    // Edit3 has two meanings: the longitudinal emittance of a bunched beam, or the full momentum
    // spread of a coasting one. OnClick_OK repeats this choice when it reads the field, so the two
    // must change together.
    if (BunchedBeam) {
        Label3->SetCaption("Longitudinal, geom., 1-sigma, emittance, Ey");
        Edit3->ShowValue(Settings.EntryEmittanceLong, StrFixed(Settings.EntryEmittanceLong, 17, 10));
    } else {
        Label3->SetCaption("Full relative mom. spread of coasting beam");
        Label9->SetCaption("[dp/p] =");
        Edit3->ShowValue(Settings.EntryMomentumSpread, StrFixed(Settings.EntryMomentumSpread, 17, 10));
    }
    Edit4->ShowValue(Settings.EntrySigmasX, StrFixed(Settings.EntrySigmasX, 7, 4));
    Edit5->ShowValue(Settings.EntrySigmasZ, StrFixed(Settings.EntrySigmasZ, 7, 4));
    if (BunchedBeam) {
        Edit6->ShowValue(Settings.EntrySigmasLong, StrFixed(Settings.EntrySigmasLong, 7, 4));
    } else {
        Label6->SetVisible(false);
        Edit6->SetVisible(false);
    }
    // The momentum deviation is asked for only when the beam is unbunched and the envelope is not
    // on a track. OnClick_OK reads Edit7 under the same condition, so a hidden field cannot block
    // the OK.
    if (EnvelopeOnTrack || BunchedBeam) {
        for (TControl* c : std::initializer_list<TControl*>{Label13, Label14, Edit7}) c->SetVisible(false);
    } else {
        Edit7->ShowValue(Settings.EntryMomentumOffset, StrFixed(Settings.EntryMomentumOffset, 7, 4));
    }
}

// Input is first gathered in local variables and checked as a whole; the beam tables are written
// only after Commit. Then the optics are brought up to date in order of dependence: dispersion or
// Twiss functions, sigma matrices, longitudinal Twiss, and the envelopes last.
void TEnvelopeDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    double ex = 0, ez = 0, sx = 0, sz = 0, e3 = 0, s3 = 0, offset = 0;
    in.Expression(Edit1).Emittance().Into(ex);
    in.Expression(Edit2).Emittance().Into(ez);
    in.Expression(Edit4).Positive().Within(SigmaCountRange).Into(sx);
    in.Expression(Edit5).Positive().Within(SigmaCountRange).Into(sz);
    if (BunchedBeam) {
        in.Expression(Edit3).Emittance().Into(e3);
        in.Expression(Edit6).Positive().Within(SigmaCountRange).Into(s3);
    } else {
        in.Expression(Edit3).NotNegative().Within(MomentumWidthRange).Into(e3);
        if (!EnvelopeOnTrack) in.Expression(Edit7).MomentumDeviation().Into(offset);
    }
    // Nothing has been stored yet at this point, so a refused field leaves the beam as it was and
    // the dialog open for correction.
    if (!in.Commit()) return;

    // Index 1 is the lattice entrance; the values further along come from the propagation below.
    EmittanceX[1] = ex;
    EmittanceZ[1] = ez;
    SigmasX = sx;
    SigmasZ = sz;
    if (BunchedBeam) {
        EmittanceLong[1] = e3;
        SigmasLong = s3;
    } else {
        MomentumSpread[1] = e3;
    }
    // A bunched beam gets a deviation of exactly 0, an unbunched one the typed value. For an
    // envelope on a track the stored value is left untouched, since the field was not shown.
    if (!EnvelopeOnTrack) EnvelopeMomentumOffset[1] = BunchedBeam ? 0.0 : offset;

    Screen->SetCursor(crHourGlass);
    // Only the envelopes run over the stored turns; the optics cover one pass. With 40 units and 3
    // stored turns n is 120, and the envelopes are computed at positions 1 to 121.
    const int n = MultiTurn ? UnitCount * StoredTurns : UnitCount;
    // Rotated planes or coupling elements mix the two dispersions, so they are propagated
    // together; otherwise the planes are independent and the ordinary Twiss propagation does.
    if (RotationPlanesPresent || CouplingElementsPresent) {
        PropagateCoupledDispersion(1, UnitCount);
    } else {
        int status = 1;
        PropagateTwiss(1, UnitCount, status);
    }
    // Outside a line the sigma matrix must repeat itself after a turn, so it is solved for; in a
    // line it starts from the entered emittances and the Twiss values at the entrance.
    if (WorkingWindow.view() != "line") {
        int status = 1;
        PeriodicSigma4(status);
        // Without a periodic sigma matrix there are no envelopes to show; what the tables hold is no result.
        if (!SigmaUsable(status)) {
            // The flag is cleared before the report, and the cancel result makes ExecEnvelopeDlg
            // return 2, so the caller does not take old tables for new envelopes.
            StatusFlags[SigmaValid] = false;
            Screen->SetCursor(crDefault);
            ReportPeriodicSigma(status);
            SetModalResult(mrCancel);
            return;
        }
    } else {
        // In each plane the matrix is the emittance times beta, -alpha and gamma, with gamma = (1
        // + alpha^2) / beta, so beta must not be zero. For ex = 2, beta = 4 and alpha = 1 this
        // gives 8, -2 and 1, whose determinant 8 * 1 - 4 = 4 is ex squared.
        Sigma11[1] = ex * BetaX[1];
        Sigma12[1] = Sigma21[1] = -ex * AlphaX[1];
        Sigma22[1] = (AlphaX[1] * AlphaX[1] + 1) * ex / BetaX[1];
        Sigma33[1] = ez * BetaZ[1];
        Sigma34[1] = Sigma43[1] = -ez * AlphaZ[1];
        Sigma44[1] = (AlphaZ[1] * AlphaZ[1] + 1) * ez / BetaZ[1];
        // The beam enters a line uncoupled, so the terms between the planes start at zero;
        // coupling elements can fill them during the propagation. Both triangles are set, as the
        // matrix is kept in full.
        Sigma13[1] = Sigma14[1] = Sigma23[1] = Sigma24[1] = 0;
        Sigma31[1] = Sigma32[1] = Sigma41[1] = Sigma42[1] = 0;
        PropagateSigma(1, UnitCount, false);
    }
    // The longitudinal functions are only carried along when they already hold a valid result.
    if (StatusFlags[LongTwissValid]) {
        int status = 1;
        PropagateLongTwiss(1, UnitCount, status);
    }
    EnvelopeMomentumProfile();
    // Comes last because the envelopes rest on the tables refreshed above; n + 1 is the exit of
    // the last turn.
    BeamEnvelopes(1, n + 1);
    Screen->SetCursor(crDefault);
    SetModalResult(mrOk);
}

void ExecEnvelopeDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TEnvelopeDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
