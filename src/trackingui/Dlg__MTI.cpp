// The multi-turn injection dialog.
#include "trackingui/Dlg__MTI.h"

#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "tracking/Calc_Bm3.h"

namespace latticor {

// Collects the seven parameters of a multi-turn injection and accepts them only if the beam they
// describe fits into the particle storage. The wrapper copies the caller's parameters into the
// form, whose show handler writes them into the boxes. OK reads the boxes into a fresh set, tests
// first the single values and then the total number of particles, and replaces Params as a whole.
TMTI_Dlg::TMTI_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MTI_Dlg", "MULTI-TURN INJECTION", 620, 400);
    auto n = b.Inside(b.GroupBox("GroupBox1", "NOTES :", {10, 8, 600, 110}));
    n.Label("Note1", "- The beam is injected turn by turn at the unit directly after the septum; the bump is defined "
                     "in the ramping dialog and the beam in the beam dialogs that follow.",
            {10, 20, 580, 36});
    n.Label("Note2", "- A slice of beam is a set of beamlets of one momentum (1 beamlet =", {10, 60, 390, 20});
    // This label continues the sentence of Note2 on the same line; its text, set when the form is
    // shown, closes the bracket opened there.
    Label15 = n.Label("Label15", "", {346, 60, 240, 20});
    Label16 = n.Label("Label16", "", {10, 82, 580, 20});
    auto g = b.Inside(b.GroupBox("GroupBox2", "MAIN INJECTION PARAMETERS :", {10, 124, 600, 230}));
    const char* labels[7] = {"Index of unit DIRECTLY AFTER septum",
                             "Thickness of septum wall [m]",
                             "No. of beamlets in a mono-energetic slice of beam",
                             "No. of turns to be injected",
                             "Average dp/p of injected beam wrt central orbit",
                             "Full momentum spread in the injected beam",
                             " Ramp rate of linac momentum  (dp/p per turn)"};
    // Runs parallel to labels and names, in the order of the rows on the screen. The member
    // numbers do not follow the rows: the wall thickness in the second row is Edit7. A new row
    // needs an entry in the three arrays and a larger count.
    TEdit** edits[7] = {&Edit1, &Edit7, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    const char* names[7] = {"Edit1", "Edit7", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};
    for (int k = 0; k < 7; ++k) {
        g.Label(labels[k], 10, 24 + 29 * k);
        *edits[k] = g.Edit(names[k], {420, 20 + 29 * k, 160, 24});
    }
    OKBtn = b.Button("OKBtn", "OK", {410, 364, 90, 28}).Default().OnClick(this, &TMTI_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {516, 364, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit100, GraphUnit50);
    // Despite its name, OnCreate_MTI runs when the form is shown, so Params must be loaded before
    // ShowModal.
    OnShow = [this](TObject*) { OnCreate_MTI(); };
}

void TMTI_Dlg::OnCreate_MTI() {
    Label15->SetCaption(std::to_string(ParticlesPerBeamlet) + " ions in a beamlet)");
    // The integer division drops an incomplete beamlet: 100 places at 7 particles each would give
    // 14.
    Label16->SetCaption("(Max. of " + std::to_string(MaxParticles / ParticlesPerBeamlet) + " beamlets)");
    Edit1->SetText(std::to_string(Params.SeptumIndex));
    Edit7->ShowValue(Params.SeptumThickness, FloatToStr(Params.SeptumThickness));
    Edit2->SetText(std::to_string(Params.Beamlets));
    Edit3->SetText(std::to_string(Params.Turns));
    Edit4->ShowValue(Params.DpP, FloatToStr(Params.DpP));
    Edit5->ShowValue(Params.Spread, FloatToStr(Params.Spread));
    Edit6->ShowValue(Params.LinacRamp, FloatToStr(Params.LinacRamp));
}

void TMTI_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    TInjectionParams p;
    p.SeptumIndex = in.Integer(Edit1);
    p.SeptumThickness = in.Real(Edit7);
    p.Beamlets = in.Integer(Edit2);
    p.Turns = in.Integer(Edit3);
    p.DpP = in.Real(Edit4);
    p.Spread = in.Real(Edit5);
    p.LinacRamp = in.Real(Edit6);
    in.Require(p.SeptumIndex >= 1 && p.SeptumIndex <= UnitCount, CodeOutOfRange, Edit1);
    in.Require(p.Beamlets > 0, CodeNotPositive, Edit2);
    in.Require(p.SeptumThickness >= 0, CodeNegative, Edit7);
    in.Require(p.Turns > 0, CodeNotPositive, Edit3);
    in.Require(MomentumDeviationAllowed(p.DpP), CodeMomentumDeviation, Edit4);
    in.Require(p.Spread >= 0, CodeNegative, Edit5);
    // The product is formed only from values that passed, so turns and beamlets are positive here.
    if (in.Passed()) {
        // The cast on the first factor makes the whole product 64 bits wide. A non-zero spread
        // triples the need: 3 turns of 10 beamlets take 90 times ParticlesPerBeamlet instead of 30
        // times.
        const long long need = static_cast<long long>(p.Turns) * p.Beamlets * ParticlesPerBeamlet * (p.Spread != 0 ? 3 : 1);
        in.Require(need <= MaxParticles, "Insufficient memory. Too many beamlets or too many turns.", Edit2,
                   "PLEASE EDIT");
    }
    if (!in.Passed()) return;
    Params = p;
    SetModalResult(mrOk);
}

void ExecMTI_Dlg(TComponent* owner, int& result, TInjectionParams& params) {
    auto d = MakeForm<TMTI_Dlg>(owner);
    d->Params = params;
    result = d->ShowModal();
    if (result == mrOk) params = d->Params;
}

}  // namespace latticor
