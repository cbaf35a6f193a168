// The separatrix search input dialog.
#include "trackingui/Dlg_sptx.h"

#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Takes the start values of a separatrix search: momentum offset, vertical position and angle of
// the test particle, and horizontal half-aperture. The wrapper loads the four fields, the show
// handler formats them into the boxes, and OK puts them back after the checks. Much of the form is
// explanatory text that tells the user under which conditions the search works.
TSeparatrixDlg::TSeparatrixDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SeparatrixDlg", "CALCULATION  OF  SEPARATRICES", 620, 556);
    // Positions inside a group box count from the box, not from the form: the first label of the
    // last group has y = 22 although its box starts at 372.
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "MOMENTUM SPREAD/DEVIATION :", {10, 8, 600, 106}));
    g1.Label("Label1", "Enter momentum spread to be extracted or momentum deviation from resonance [dp/p] = ",
             {12, 22, 440, 38});
    Edit1 = g1.Edit("Edit1", {462, 26, 120, 24});
    g1.Label("Label2",
             "- Positive dp/p means beam is above resonance in mom. space negative dp/p means beam is below "
             "resonance in mom. space.",
             {12, 64, 576, 36});
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "COUPLING :", {10, 120, 600, 148}));
    g2.Label("Label3",
             "To test the effect of coupling, a vertical emittance can be simulated by entering non-zero vertical "
             "coordinates.",
             {12, 22, 576, 36});
    g2.Label("Label4", "At first, leave both the vertical position and angle ZERO.", {12, 60, 576, 20});
    g2.Label("Label5", "Vertical position of the test particle [m] = ", {12, 90, 440, 20});
    Edit2 = g2.Edit("Edit2", {462, 86, 120, 24});
    g2.Label("Label6", "Vertical angle of the test particle [rad] = ", {12, 120, 440, 20});
    Edit3 = g2.Edit("Edit3", {462, 116, 120, 24});
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "APERTURE :", {10, 274, 600, 92}));
    g3.Label("Label7",
             "The particles must be intercepted or they return like comets after passing round a distant stable "
             "island.",
             {12, 22, 576, 36});
    g3.Label("Label8", "Horizontal half-aperture at map point [m] =", {12, 62, 440, 20});
    Edit4 = g3.Edit("Edit4", {462, 58, 120, 24});
    auto g4 = b.Inside(b.GroupBox("GroupBox4", "NOTES :", {10, 372, 600, 136}));
    g4.Label("Label9", "- This routine works only in the horizontal plane.", {12, 22, 576, 20});
    g4.Label("Label10",
             "- The beam has to be close to the resonance with a non-zero chromaticity so that the routine can find "
             "the resonance and move the beam into it.",
             {12, 44, 576, 36});
    g4.Label("Label11",
             "- The interpretation of the momentum spread/deviation depends on the type of extraction to be used.",
             {12, 82, 576, 20});
    g4.Label("Label12", "- Field and momentum ramping are switched off.", {12, 106, 576, 20});
    OKBtn = b.Button("OKBtn", "OK", {410, 518, 95, 28}).Default().OnClick(this, &TSeparatrixDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {515, 518, 95, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit100 + GraphUnit4, GraphUnit100);
    // The boxes are filled at showing time, so the fields have to be loaded between construction
    // and ShowModal.
    OnShow = [this](TObject*) { OnShow_Sptx(); };
}

void TSeparatrixDlg::OnShow_Sptx() {
    // ShowValue gets the number itself beside its rounded text. At four decimals a position of
    // 0.00012 m reads 0.0001, so the text alone would not carry the value.
    Edit1->ShowValue(ExtractDpP, StrFixed(ExtractDpP, 10, 6));
    Edit2->ShowValue(TestZ, StrFixed(TestZ, 10, 4));
    Edit3->ShowValue(TestZP, StrFixed(TestZP, 10, 5));
    Edit4->ShowValue(HalfAperture, StrFixed(HalfAperture, 10, 4));
}

void TSeparatrixDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double dpp = in.Real(Edit1), z = in.Real(Edit2), zp = in.Real(Edit3), aperture = in.Real(Edit4);
    in.Require(dpp <= 0.1, "dp/p value is too large.", Edit1, "PLEASE EDIT");
    // The lower limit also keeps out zero and negative apertures; 0.01 itself passes, 0.0099 does
    // not.
    in.Require(aperture >= 0.01, "Half aperture is too small.", Edit4, "PLEASE EDIT");
    // Nothing has been stored up to here, so one bad box keeps the previous four values together
    // and the form open.
    if (!in.Passed()) return;
    ExtractDpP = dpp;
    TestZ = z;
    TestZP = zp;
    HalfAperture = aperture;
    SetModalResult(mrOk);
}

// The angle comes before the position in the parameter list. Both are double references, so
// swapped arguments would compile without a warning.
void ExecSeparatrixDlg(TComponent* owner, int& result, double& extractDpP, double& halfAperture,
                       double& testParticleZP, double& testParticleZ) {
    auto d = MakeForm<TSeparatrixDlg>(owner);
    d->ExtractDpP = extractDpP;
    d->HalfAperture = halfAperture;
    d->TestZ = testParticleZ;
    d->TestZP = testParticleZP;
    result = d->ShowModal();
    // After a cancel these lines hand back the values loaded above, because the fields change only
    // in the OK handler.
    extractDpP = d->ExtractDpP;
    halfAperture = d->HalfAperture;
    testParticleZP = d->TestZP;
    testParticleZ = d->TestZ;
}

}  // namespace latticor
