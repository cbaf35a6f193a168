// The single-particle dialog.
#include "trackingui/DlgCoord.h"

#include "core/Layout.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

TSinglePCoord_Dlg::TSinglePCoord_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SinglePCoord_Dlg", "ENTER  COORDINATES  OF  A  SINGLE  PARTICLE", 560, 260);
    b.Label("Note1", "In normalised mode please enter normalised values.", {10, 8, 300, 20});
    const char* labels[5] = {"x [m] =", "x' [rad] =", "z [m] =", "z' [rad] =", "dp/p ="};
    const char* texts[5] = {"0.01", "0.004", "0.01", "0.004", "0.0"};
    // Addresses of the members let one loop create the boxes; the row order x, x', z, z', dp/p is
    // the one OnClick_OK relies on.
    TEdit** edits[5] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5};
    for (int k = 0; k < 5; ++k) {
        b.Label(labels[k], 10, 40 + 32 * k);
        *edits[k] = b.Edit("Edit" + std::to_string(k + 1), {110, 36 + 32 * k, 140, 24}, texts[k]);
    }
    Colours.Build(b, {330, 8, 220, 200});
    OKBtn = b.Button("OKBtn", "OK", {350, 222, 90, 28}).Default().OnClick(this, &TSinglePCoord_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {456, 222, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit100 + GraphUnit40 - 2 * GraphUnit4);
}

// All five boxes are read before Passed is asked, and the fields change only if it agrees;
// otherwise the dialog stays open.
void TSinglePCoord_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double x = in.Real(Edit1), xp = in.Real(Edit2), z = in.Real(Edit3), zp = in.Real(Edit4);
    // dp/p goes through MomentumDeviation as well, which the four coordinates do not.
    const double dpp = in.Real(Edit5).MomentumDeviation();
    if (!in.Passed()) return;
    X = x, XP = xp, Z = z, ZP = zp, DpP = dpp;
    Colour = Colours.Colour();
    SetModalResult(mrOk);
}

// The arguments run x, z, xp, zp, whereas the boxes run x, x', z, z'. All are doubles, so a
// swapped pair would compile unnoticed.
void ExecSinglePCoord_Dlg(TComponent* owner, double& x, double& z, double& xp, double& zp, double& dpp,
                          std::uint32_t& colour, int& result) {
    auto d = MakeForm<TSinglePCoord_Dlg>(owner);
    result = d->ShowModal();
    // On cancel the caller's coordinates and colour are left untouched.
    if (result != mrOk) return;
    x = d->X, z = d->Z, xp = d->XP, zp = d->ZP, dpp = d->DpP;
    colour = d->Colour;
}

}  // namespace latticor
