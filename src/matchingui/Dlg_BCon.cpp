// The boundary-conditions dialog.
#include "matchingui/Dlg_BCon.h"

#include <cstdio>

#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Pads to four characters, so 12 becomes two blanks and "12"; longer numbers widen the field. The
// buffer holds any 32-bit int with its sign.
std::string Index4(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", i);
    return buf;
}
}  // namespace

// The constructor only builds the controls. The settings are read in Fill when the form is created
// and written back in OnClick_OK alone, so closing the dialog another way changes none of them.
TBoundCond_Dlg::TBoundCond_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "BoundCond_Dlg", "BOUNDARY  CONDITIONS", 620, 470);
    b.Font("Arial", -13);
    TGroupBox* conds = b.GroupBox("GroupBox1", "BOUNDARY CONDITIONS :", {12, 8, 596, 250});
    TFormBuilder g = b.Inside(conds);
    Label1 = g.Label("Label1", "1.  Twiss beam parameters.", {16, 24, 300, 18});
    Label7 = g.Label("Label7", "2.  Teng/Edwards beam parameters", {16, 46, 260, 18});
    Label9 = g.Label("Label9", "(only with coupling).", {280, 46, 200, 18});
    Label2 = g.Label("Label2", "3.  Dispersion functions.", {16, 68, 300, 18});
    Label3 = g.Label("Label3", "4.  Betatron phase advances.", {16, 90, 300, 18});
    Label4 = g.Label("Label4", "5.  Line has scatterers use :", {16, 112, 220, 18});
    RadioButton1 = g.RadioButton("RadioButton1", "Emittances", {240, 110, 120, 20});
    RadioButton2 = g.RadioButton("RadioButton2", "Beam sizes.", {370, 110, 120, 20});
    Label10 = g.Label("Label10", "6. Optional intermediate matching points :", {16, 140, 400, 18});
    CheckBox10 = g.CheckBox("CheckBox10", "First point.", {40, 164, 130, 20}).OnClick(this, &TBoundCond_Dlg::OnClick_CB10);
    Label5 = g.Label("Label5", "Enter lattice indice", {180, 166, 140, 18});
    Edit1 = g.Edit("Edit1", {330, 162, 70, 24});
    CheckBox11 = g.CheckBox("CheckBox11", "Second point.", {40, 196, 130, 20}).OnClick(this, &TBoundCond_Dlg::OnClick_CB11);
    Label6 = g.Label("Label6", "Enter lattice index", {180, 198, 140, 18});
    Edit2 = g.Edit("Edit2", {330, 194, 70, 24});

    TGroupBox* special = b.GroupBox("GroupBox2", "SPECIAL CONDITIONS :", {12, 266, 300, 156});
    TFormBuilder s = b.Inside(special);
    CheckBox1 = s.CheckBox("CheckBox1", "Equal betas at exit (bx=bz).", {12, 20, 280, 20});
    // This box and the next exclude each other through their click handlers, as they ask for
    // contradictory alphas, while both may be off.
    CheckBox2 = s.CheckBox("CheckBox2", "Equal alphas at exit (ax=az).", {12, 42, 280, 20}).OnClick(this, &TBoundCond_Dlg::OnClick_CB2);
    CheckBox3 = s.CheckBox("CheckBox3", "Opposite alphas at exit (ax=-az).", {12, 64, 280, 20}).OnClick(this, &TBoundCond_Dlg::OnClick_CB3);
    CheckBox4 = s.CheckBox("CheckBox4", "Use bx and bz at mid-points as limits.", {12, 86, 280, 20});
    CheckBox5 = s.CheckBox("CheckBox5", "Not used.", {12, 108, 280, 20});
    CheckBox6 = s.CheckBox("CheckBox6", "Not used.", {12, 130, 280, 20});
    const TFontStyles note = TFontStyles(fsBold) | fsItalic;
    b.Label("Note1", "All weights are initially set to zero.  ", {324, 276, 284, 20}).FontColor(clMaroon).FontStyle(note);
    b.Label("Note2", "To add/remove a boundary condition add/remove the corresponding weight.  ", {324, 300, 284, 40})
        .FontColor(clMaroon)
        .FontStyle(note);
    b.Label("Note3", "Typical weights: 1-10  for dimensions/sizes 10-100 for angle/derivatives", {324, 346, 284, 40})
        .FontColor(clMaroon)
        .FontStyle(note);
    // NEXT carries no modal result of its own: OnClick_OK sets it after the checks pass, which
    // keeps the dialog open on bad input. Cancel has mrCancel attached and needs no handler.
    OKBtn = b.Button("OKBtn", "NEXT", {200, 432, 90, 28}).Default().OnClick(this, &TBoundCond_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {330, 432, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) {
        // The position mode comes first so that the explicit top and left below are the ones that
        // hold.
        SetPosition(poDesigned);
        SetTop(ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        Fill();
    };
}

void TBoundCond_Dlg::Fill() {
    Label1->SetEnabled(!MatchCoupled);
    Label7->SetEnabled(MatchCoupled);
    Label9->SetEnabled(MatchCoupled);
    // Phases and the scatterer quantities share rows 9 and 10 of the condition table, so only one
    // of the two groups is enabled.
    Label3->SetEnabled(MatchPhases);
    Label4->SetEnabled(!MatchPhases);
    RadioButton1->SetEnabled(!MatchPhases);
    RadioButton2->SetEnabled(!MatchPhases);
    // These two lines check exactly one button for every combination of the flags: with neither or
    // both set, Emittances is chosen.
    RadioButton1->SetChecked(ScatUseEmittances || !ScatUseBeamSizes);
    RadioButton2->SetChecked(ScatUseBeamSizes && !ScatUseEmittances);
    CheckBox10->SetChecked(MidPoint1On);
    CheckBox11->SetChecked(MidPoint2On);
    Edit1->SetText(Index4(MidPoint1));
    Edit2->SetText(Index4(MidPoint2));
    CheckBox1->SetChecked(EqualBetasAtExit);
    CheckBox2->SetChecked(EqualAlphasAtExit);
    CheckBox3->SetChecked(OppositeAlphasAtExit);
    CheckBox4->SetChecked(MidBetasAsLimits);
    CheckBox5->SetChecked(MatchSpare1);
    CheckBox6->SetChecked(MatchSpare2);
    // Called directly so that the index fields are enabled or greyed to suit the values just
    // loaded; the handlers ignore their sender, so null will do.
    OnClick_CB10(nullptr);
    OnClick_CB11(nullptr);
}

void TBoundCond_Dlg::OnClick_CB2(TObject*) {
    // Acts only when the box has become checked. If clearing the other box fires its handler, that
    // one finds itself unchecked and does nothing, so the two cannot loop.
    if (CheckBox2->Checked()) CheckBox3->SetChecked(false);
}
void TBoundCond_Dlg::OnClick_CB3(TObject*) {
    if (CheckBox3->Checked()) CheckBox2->SetChecked(false);
}
void TBoundCond_Dlg::OnClick_CB10(TObject*) {
    // Only the enabling changes; the index text stays, and comes back into use if the box is
    // ticked again.
    Label5->SetEnabled(CheckBox10->Checked());
    Edit1->SetEnabled(CheckBox10->Checked());
}
void TBoundCond_Dlg::OnClick_CB11(TObject*) {
    Label6->SetEnabled(CheckBox11->Checked());
    Edit2->SetEnabled(CheckBox11->Checked());
}

void TBoundCond_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // Both indices are read into locals that start from the stored values, so an unticked point
    // keeps its old index and its text is not checked.
    int first = MidPoint1, second = MidPoint2;
    if (CheckBox10->Checked()) {
        first = in.Integer(Edit1, CodeBadValue);
        // Positions run one past the last unit, to the exit: with 20 units, 1 to 21 are accepted.
        in.Require(first >= 1 && first <= UnitCount + 1, CodeOutOfRange, Edit1);
    }
    if (CheckBox11->Checked()) {
        second = in.Integer(Edit2, CodeBadValue);
        in.Require(second >= 1 && second <= UnitCount + 1, CodeOutOfRange, Edit2);
    }
    // Nothing has been stored up to here, so failed input leaves all settings as they were and the
    // form open for correction.
    if (!in.Passed()) return;
    // Phase matching forces both flags off. MatchThirdPairMode tests them before MatchPhases, so a
    // flag left on would hide the phases in rows 9 and 10.
    ScatUseEmittances = !MatchPhases && RadioButton1->Checked();
    ScatUseBeamSizes = !MatchPhases && RadioButton2->Checked();
    MidPoint1 = first;
    MidPoint2 = second;
    EqualBetasAtExit = CheckBox1->Checked();
    EqualAlphasAtExit = CheckBox2->Checked();
    OppositeAlphasAtExit = CheckBox3->Checked();
    MidBetasAsLimits = CheckBox4->Checked();
    MatchSpare1 = CheckBox5->Checked();
    MatchSpare2 = CheckBox6->Checked();
    // The switches are kept apart from the indices; MatchConditionsActive counts the weights of an
    // intermediate point only while its switch is on.
    MidPoint1On = CheckBox10->Checked();
    MidPoint2On = CheckBox11->Checked();
    // Comes last, because it ends ShowModal and the caller may then rely on the settings above.
    SetModalResult(mrOk);
}

void ExecBoundCond_Dlg(TComponent* window, int& result) {
    auto d = MakeForm<TBoundCond_Dlg>(window);
    // The caller gets the modal result only; the choices themselves are already in the global
    // settings when it is mrOk.
    result = d->ShowModal();
}

}  // namespace latticor
