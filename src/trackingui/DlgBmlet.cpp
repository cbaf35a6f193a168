// The beamlet-position dialog.
#include "trackingui/DlgBmlet.h"

#include <string>

#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Edit numbers of x, x', z, z' at the start and at the end of painting.
constexpr int StartEdit[4] = {1, 2, 3, 4}, EndEdit[4] = {7, 8, 5, 6};
// Shares the index k with StartEdit and EndEdit: positions (k = 0 and 2) show four decimals,
// slopes (k = 1 and 3) five.
constexpr int Decimals[4] = {4, 5, 4, 5};
}  // namespace

// Lays out the controls without any beamlet values; OnShow fills the boxes later, from the fields
// that ExecBeamletPosn_Dlg sets after construction.
TBeamletPosn_Dlg::TBeamletPosn_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "BeamletPosn_Dlg", "POSITION OF BEAMLET(S)", 600, 330);
    Heading = b.Label("Heading", "PLEASE ENTER REAL-SPACE VALUES", {10, 8, 580, 20}).Alignment(taCenter);
    const char* start[4] = {"Beamlet centre on x-axis at start of painting =", "Beamlet centre on x'-axis at start of painting =",
                            "Beamlet centre on z-axis at start of painting =", "Beamlet centre on z'-axis at start of painting ="};
    const char* end[4] = {"Beamlet centre on x-axis at end of horizontal painting =",
                          "Beamlet centre on x'-axis at end of horizontal painting =",
                          "Beamlet centre on z-axis at end of vertical painting =",
                          "Beamlet centre on z'-axis at end of vertical painting ="};
    for (int k = 0; k < 4; ++k) {
        b.Label(start[k], 10, 40 + 28 * k);
        // Boxes are stored under their own number, not under k: for k = 0 the start box is Edit[1]
        // at top 36 and the end box is Edit[7] at top 156. Slot 0 stays null, and EndLabel is
        // filled only in slots 5 to 8.
        Edit[StartEdit[k]] = b.Edit("Edit" + std::to_string(StartEdit[k]), {470, 36 + 28 * k, 110, 24});
        EndLabel[EndEdit[k]] = b.Label("EndLabel" + std::to_string(k + 1), end[k], {10, 160 + 28 * k, 450, 20});
        Edit[EndEdit[k]] = b.Edit("Edit" + std::to_string(EndEdit[k]), {470, 156 + 28 * k, 110, 24});
    }
    b.Label("- To stop horizontal and/or vertical painting set start and end values equal. ", 10, 272);
    ResetBtn = b.Button("ResetBtn", "RESET LAST USED VALUES", {10, 294, 200, 28})
                   .OnClick(this, &TBeamletPosn_Dlg::OnClick_Reset);
    OKBtn = b.Button("OKBtn", "OK", {390, 294, 90, 28}).Default().OnClick(this, &TBeamletPosn_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {496, 294, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit200, GraphUnit100);
    OnShow = [this](TObject*) { OnShow_Posn(); };
}

// Runs on showing and again from OnClick_Reset, so it rewrites every box from Start and End and
// discards whatever was typed.
void TBeamletPosn_Dlg::OnShow_Posn() {
    Heading->SetCaption(Normalised ? "PLEASE ENTER NORMALISED VALUES" : "PLEASE ENTER REAL-SPACE VALUES");
    for (int k = 0; k < 4; ++k) {
        Edit[StartEdit[k]]->ShowValue(Start[k], StrFixed(Start[k], 12, Decimals[k]));
        TEdit* e = Edit[EndEdit[k]];
        e->SetEnabled(Injection);
        EndLabel[EndEdit[k]]->SetEnabled(Injection);
        // Without injection a dash stands in for the end value, which is why OnClick_OK must not
        // read these boxes as numbers then.
        if (Injection) e->ShowValue(End[k], StrFixed(End[k], 12, Decimals[k]));
        else e->SetText("-");
    }
}

// Changes only the dialog's own copies; the caller's values stay as they are until OK.
void TBeamletPosn_Dlg::OnClick_Reset(TObject*) {
    Start = LastStart;
    End = LastEnd;
    OnShow_Posn();
}

void TBeamletPosn_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // Values go into locals first, so a rejected entry leaves Start and End whole. Starting e from
    // End keeps the end values when the disabled boxes are skipped.
    TCentre s{}, e = End;
    for (int k = 0; k < 4; ++k) s[k] = in.Real(Edit[StartEdit[k]]);
    if (Injection)
        for (int k = 0; k < 4; ++k) e[k] = in.Real(Edit[EndEdit[k]]);
    if (!in.Passed()) return;
    Start = s;
    End = e;
    SetModalResult(mrOk);
}

// lastStart and lastEnd serve only the reset button. start and end are written on mrOk alone,
// while result is set either way.
void ExecBeamletPosn_Dlg(TComponent* owner, bool normalised, bool injection, TCentre& start, TCentre& end,
                         const TCentre& lastStart, const TCentre& lastEnd, int& result) {
    auto d = MakeForm<TBeamletPosn_Dlg>(owner);
    d->Normalised = normalised;
    d->Injection = injection;
    d->Start = start;
    d->End = end;
    d->LastStart = lastStart;
    d->LastEnd = lastEnd;
    result = d->ShowModal();
    if (result == mrOk) {
        start = d->Start;
        end = d->End;
    }
}

}  // namespace latticor
