// The beam dialog of distribution tracking.
#include "trackingui/Dlg_Beam.h"

#include <string>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "tracking/Calc_Bm3.h"

namespace latticor {

// Lets the user define the beamlets to be added: distribution kind, Twiss values, emittances,
// truncation, momentum deviation, count and colour. ExecBeam_Dlg puts the caller's definition and
// the injection flag into the form, OnShow_Beam fills the boxes, and OnClick_Kind shows those that
// suit the chosen kind. OnClick_OK reads the boxes into a copy and replaces Beam only when every
// check has passed. Twiss value i belongs to Edit[i + 1] throughout, and Injection removes the
// fields that do not apply from both display and reading.
TBeam_Dlg::TBeam_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Beam_Dlg", "INPUT  OF  MONO-ENERGETIC  BEAMLETS AND SPECIAL BEAMS", 760, 520);
    KindGroup = b.GroupBox("KindGroup", "DISTRIBUTION :", {10, 8, 360, 300});
    auto k = b.Inside(KindGroup);
    k.Label("Correlated distributions Ex+Ez=const. :", 10, 20);
    // The number handed to OnClick_Kind is the code kept in Beam.Kind. It must agree with the
    // table in CheckedKind and with the switches in OnShow_Beam and OnClick_OK; Septrix is code
    // 12.
    RadioButton1 = k.RadioButton("RadioButton1", "Uniform 2D (see Notes).", {20, 40, 320, 20})
                       .OnClick([this](TObject*) { OnClick_Kind(1); });
    RadioButton4 = k.RadioButton("RadioButton4", "Gaussian 2D.", {20, 62, 160, 20})
                       .OnClick([this](TObject*) { OnClick_Kind(4); });
    TruncLabel9 = k.Label("TruncLabel9", "Truncated at # of sigma =", {40, 86, 200, 20});
    Edit[9] = k.Edit("Edit9", {250, 84, 90, 22});
    k.Label("Uncorrelated or factorised distributions :", 10, 114);
    RadioButton7 = k.RadioButton("RadioButton7", "Uniform 2D (see Notes).", {20, 134, 320, 20})
                       .OnClick([this](TObject*) { OnClick_Kind(7); });
    RadioButton10 = k.RadioButton("RadioButton10", "Gaussian 2D.", {20, 156, 160, 20})
                        .OnClick([this](TObject*) { OnClick_Kind(10); });
    TruncLabel10 = k.Label("TruncLabel10", "Truncated at # of sigma =", {40, 180, 200, 20});
    Edit[10] = k.Edit("Edit10", {250, 178, 90, 22});
    RadioButton11 = k.RadioButton("RadioButton11", "Simulation of the beam from a slow extraction.", {20, 208, 330, 20})
                        .OnClick([this](TObject*) { OnClick_Kind(11); });
    Label11Note = k.Label("Label11Note", "In vertical plane beam is a truncated Gaussian.", {40, 230, 300, 20});
    TruncLabel11 = k.Label("TruncLabel11", "Truncated at # of sigma =", {40, 252, 200, 20});
    Edit[11] = k.Edit("Edit11", {250, 250, 90, 22});
    Septrix = k.RadioButton("Septrix", "Septum separatrix beam (from MAP window).", {20, 276, 330, 20})
                  .OnClick([this](TObject*) { OnClick_Kind(12); });

    TwissGroup = b.GroupBox("TwissGroup", "BEAM TWISS PARAMETERS :", {380, 8, 370, 200});
    auto t = b.Inside(TwissGroup);
    const char* names[8] = {"Beta X [m] =", "Alpha X =", "Dx [m] =", "dDx/ds =",
                            "Beta Z [m] =", "Alpha Z =", "Dz [m] =", "dDz/ds ="};
    for (int i = 0; i < 8; ++i) {
        // Four rows for X on the left, four for Z on the right: i = 5 gives column 1, row 1, so
        // "Alpha Z =" gets Edit[6] at 260, 62.
        const int col = i / 4, row = i % 4;
        t.Label(names[i], 10 + 180 * col, 24 + 42 * row);
        Edit[i + 1] = t.Edit("Edit" + std::to_string(i + 1), {80 + 180 * col, 20 + 42 * row, 95, 24});
    }
    BeamletGroup = b.GroupBox("BeamletGroup", "BEAMLET PARAMETERS :", {380, 214, 370, 160});
    auto p = b.Inside(BeamletGroup);
    EmitXLabel = p.Label("EmitXLabel", "Horiz. 1 sigma geom. emitt. [Pi mm mrad] =", {10, 22, 250, 20});
    Edit[12] = p.Edit("Edit12", {265, 20, 95, 24});
    p.Label("EmitZLabel", "Vert. 1 sigma geom. emitt. [Pi mm mrad] =", {10, 52, 250, 20});
    Edit[13] = p.Edit("Edit13", {265, 50, 95, 24});
    DpPLabel = p.Label("DpPLabel", "Momentum deviation dp/p =", {10, 82, 250, 20});
    Edit[14] = p.Edit("Edit14", {265, 80, 95, 24});
    CountLabel = p.Label("CountLabel", "Number of beamlets to be added =", {10, 112, 250, 20});
    Edit[15] = p.Edit("Edit15", {265, 110, 95, 24});
    // Starts at 1 because Edit[0] stays null, and runs only after all fifteen boxes have been
    // created.
    for (int i = 1; i <= 15; ++i) Edit[i]->SetColor(0xFFFFDD);
    Colours.Build(b, {10, 316, 360, 200});
    b.Label("Note1", "A beamlet contains " + std::to_string(ParticlesPerBeamlet) + " monoenergetic particles.",
            {380, 384, 370, 20});
    b.Label("Note2", "A total of " + std::to_string(MaxParticles) + " particles can be stored.", {380, 406, 370, 20});
    b.Label("Note3",
            "-A beam with a uniformly filled 2-D cross-section has an  elliptic 1-D cross-section with edges at 2 sigma.",
            {380, 428, 370, 40});
    OKBtn = b.Button("OKBtn", "OK", {520, 480, 100, 28}).Default().OnClick(this, &TBeam_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {640, 480, 100, 28}, mrCancel).Cancel();
    b.At(GraphUnit25, GraphUnit25);
    // Beam and Injection are assigned after construction, so the boxes can be filled only on show.
    OnShow = [this](TObject*) { OnShow_Beam(); };
}

void TBeam_Dlg::OnShow_Beam() {
    const auto& w = Beam.Twiss;
    // Betas and dispersions are shown with four decimals; the alphas and dispersion slopes in the
    // next loop get five. ShowValue is given the full value as well as its rounded text.
    for (int i : {0, 4, 2, 6}) Edit[i + 1]->ShowValue(w[i], StrFixed(w[i], 12, 4));
    for (int i : {1, 5, 3, 7}) Edit[i + 1]->ShowValue(w[i], StrFixed(w[i], 12, 5));
    // Boxes 9 and 10 both start from TruncationX and box 11 from TruncationZ; an OK with one of
    // those kinds sets both truncations to the same number.
    Edit[9]->ShowValue(Beam.TruncationX, StrFixed(Beam.TruncationX, 8, 4));
    Edit[10]->ShowValue(Beam.TruncationX, StrFixed(Beam.TruncationX, 8, 4));
    Edit[11]->ShowValue(Beam.TruncationZ, StrFixed(Beam.TruncationZ, 8, 4));
    Edit[12]->ShowValue(Beam.EmittanceX, StrFixed(Beam.EmittanceX, 12, 4));
    Edit[13]->ShowValue(Beam.EmittanceZ, StrFixed(Beam.EmittanceZ, 12, 4));
    Edit[14]->ShowValue(Beam.DpP, StrFixed(Beam.DpP, 12, 4));
    Edit[15]->SetText(StrInt(Beam.Beamlets, 6));
    // For injection the slow extraction choice, momentum deviation, count and colour disappear;
    // OnClick_OK skips the same fields and keeps their old values or a fixed colour.
    if (Injection) {
        for (TControl* c : std::initializer_list<TControl*>{RadioButton11, Label11Note, TruncLabel11, Edit[11],
                                                            DpPLabel, Edit[14], CountLabel, Edit[15], Colours.Group})
            c->SetVisible(false);
    }
    Septrix->SetEnabled(SeparatrixBeamValid);
    // OnClick_Kind is called explicitly, so the visible fields are right whether or not SetChecked
    // fires the click handler. Codes without a case, 12 among them, open on kind 1.
    switch (Beam.Kind) {
        case 4: RadioButton4->SetChecked(true); OnClick_Kind(4); break;
        case 7: RadioButton7->SetChecked(true); OnClick_Kind(7); break;
        case 10: RadioButton10->SetChecked(true); OnClick_Kind(10); break;
        case 11:
            // With injection the radio for kind 11 is hidden, so none is checked here and
            // CheckedKind returns 0 until the user picks one.
            if (!Injection) {
                RadioButton11->SetChecked(true);
                OnClick_Kind(11);
            }
            break;
        default: RadioButton1->SetChecked(true); OnClick_Kind(1); break;
    }
}

void TBeam_Dlg::OnClick_Kind(int kind) {
    // A separatrix beam takes no Twiss or beamlet entries in this dialog, so both groups go.
    const bool groups = kind != 12;
    TwissGroup->SetVisible(groups);
    BeamletGroup->SetVisible(groups);
    TruncLabel9->SetVisible(kind == 4);
    Edit[9]->SetVisible(kind == 4);
    TruncLabel10->SetVisible(kind == 10);
    Edit[10]->SetVisible(kind == 10);
    const bool slow = kind == 11;
    // Injection is tested again here, as a plain test of the kind could bring back controls that
    // OnShow_Beam has hidden.
    Label11Note->SetVisible(slow && !Injection);
    TruncLabel11->SetVisible(slow && !Injection);
    Edit[11]->SetVisible(slow && !Injection);
    if (kind == 12) return;
    // For slow extraction the label of the horizontal emittance turns into a message and its box
    // is hidden; any other kind but 12 restores the caption.
    EmitXLabel->SetCaption(slow ? "For horizontal parameters, wait for next dialog."
                                : "Horiz. 1 sigma geom. emitt. [Pi mm mrad] =");
    Edit[12]->SetVisible(!slow);
}

int TBeam_Dlg::CheckedKind() const {
    // A new kind needs a row here too, or its checked radio would be reported as 0.
    const std::pair<TRadioButton*, int> radios[] = {{RadioButton1, 1},   {RadioButton4, 4},   {RadioButton7, 7},
                                                    {RadioButton10, 10}, {RadioButton11, 11}, {Septrix, 12}};
    for (auto [r, k] : radios)
        if (r->Checked()) return k;
    return 0;
}

void TBeam_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const int checked = CheckedKind();
    // With no radio checked the stored kind is kept, so an OK does not change it unasked.
    const int kind = checked ? checked : Beam.Kind;
    // All entries go into a copy, so a failed check leaves Beam as it was.
    TBeamDefinition v = Beam;
    // Field order of the check: betaX, alphaX, betaZ, alphaZ, Dx, Dx', Dz, Dz'.
    for (int i : {0, 1, 4, 5, 2, 3, 6, 7}) v.Twiss[i] = in.Expression(Edit[i + 1]);
    // Index 0 is betaX in Edit[1], index 4 betaZ in Edit[5]; the box is passed along so that the
    // check can be tied to it.
    in.Require(v.Twiss[0] > 0, CodeNotPositive, Edit[1]);
    in.Require(v.Twiss[4] > 0, CodeNotPositive, Edit[5]);
    double trunc = 0;
    // Only the truncation box of the checked kind is read; text left in the other two cannot make
    // the check fail.
    if (checked == 4) trunc = in.Expression(Edit[9]).Positive();
    if (checked == 10) trunc = in.Expression(Edit[10]).Positive();
    if (checked == 11 && !Injection) trunc = in.Expression(Edit[11]).Positive();
    // Kind 11 hides this box, so the former horizontal emittance stays in the definition.
    if (kind != 11) v.EmittanceX = in.Expression(Edit[12]).Emittance();
    v.EmittanceZ = in.Expression(Edit[13]).Emittance();
    if (!Injection) {
        v.DpP = in.Expression(Edit[14]);
        v.Beamlets = in.Integer(Edit[15]);
        in.Require(MomentumDeviationAllowed(v.DpP), CodeMomentumDeviation, Edit[14]);
        in.Require(v.Beamlets >= 1, 1014, Edit[15]);
    }
    // Returning without a modal result keeps the dialog open for correction.
    if (!in.Passed()) return;
    v.Kind = kind;
    // Uniform beams get 2.0, the sigma at which their edges lie according to the note on the form.
    // For the kinds with a truncation box the entry serves both planes: 3 in Edit[10] gives
    // TruncationX = TruncationZ = 3. Kind 12, or no checked radio, keeps the old values.
    switch (checked) {
        case 1:
        case 7: v.TruncationX = v.TruncationZ = 2.0; break;
        case 4:
        case 10:
        case 11: v.TruncationX = v.TruncationZ = trunc; break;
        default: break;
    }
    // The colour choice is hidden for injection, so a fixed screen colour is used instead.
    v.Colour = Injection ? ScreenColourLine1 : Colours.Colour();
    Beam = v;
    SetModalResult(mrOk);
}

// The second parameter, the element, is not used. The caller's beam is overwritten only after
// mrOk, so Cancel leaves it alone.
void ExecBeam_Dlg(TComponent* owner, int, bool injection, TBeamDefinition& beam, int& result) {
    auto d = MakeForm<TBeam_Dlg>(owner);
    d->Beam = beam;
    d->Injection = injection;
    result = d->ShowModal();
    if (result == mrOk) beam = d->Beam;
}

}  // namespace latticor
