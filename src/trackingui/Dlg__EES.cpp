// The septum data dialog of the septum separatrix diagram.
#include "trackingui/Dlg__EES.h"

#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for two numbers, the septum kick and the index of the element after the septum, and shows
// the map element for checking. The wrapper at the end loads the fields of the form and then runs
// it. Showing the form fills the boxes from those fields, so they must be set before ShowModal.
// The OK handler writes checked input back into the fields, from where the wrapper returns it.
TElecExtrSep::TElecExtrSep(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ElecExtrSep", "SEPTUM  SEPARATRIX  GRAPHICS", 560, 290);
    b.Label("Label1", "The diagram shows both separatrices and the extracted segment at the electrostatic septum.",
            {12, 10, 536, 20});
    b.Label("Label2", "It can be used to check the aperture and optimise the beam at the magnetic extraction septum.",
            {12, 34, 536, 36});
    b.Label("Label3",
            "Complete the data below, then create the beam of this diagram in the distribution plot window, "
            "where the beam data can be reloaded with its \"Beams\" button.",
            {12, 72, 536, 36});
    auto g = b.Inside(b.GroupBox("GroupBox1", "Electrostatic Extraction Septum (EES)  :", {10, 114, 540, 126}));
    g.Label("Label4", "Enter kick from the EES [rad] =", {12, 28, 330, 20});
    Edit1 = g.Edit("Edit1", {350, 24, 170, 24});
    g.Label("Label5", "Check entry to EES is at element no. ", {12, 60, 330, 20});
    StaticText1 = g.StaticText("StaticText1", "", {350, 58, 170, 22}).Border(sbsSunken).Color(0xCCFFFF);
    g.Label("Label6", "Enter element no. directly after EES =", {12, 92, 330, 20});
    Edit2 = g.Edit("Edit2", {350, 88, 170, 24});
    OKBtn = b.Button("OKBtn", "OK", {350, 252, 95, 28}).Default().OnClick(this, &TElecExtrSep::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {455, 252, 95, 28}, mrCancel).Cancel();
    b.At(2 * GraphUnit200 - 2 * GraphUnit4, GraphUnit100 + GraphUnit40 - 2 * GraphUnit4);
    OnShow = [this](TObject*) { OnShow_EES(); };
}

void TElecExtrSep::OnShow_EES() {
    Edit1->ShowValue(SeptumKick, FloatToStr(SeptumKick));
    // The box starts from MapElement + 1, not from the ElementAfterSeptum that was loaded: with
    // MapElement 5 it reads 6.
    Edit2->SetText(StrInt(MapElement + 1));
    StaticText1->SetCaption(StrInt(MapElement));
}

void TElecExtrSep::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double kick = in.Real(Edit1);
    const int after = in.Integer(Edit2, CodeBadValue);
    // A failed check leaves before the modal result is set, so the form stays open with its fields
    // untouched; hence the two locals above.
    if (!in.Passed()) return;
    SeptumKick = kick;
    ElementAfterSeptum = after;
    SetModalResult(mrOk);
}

void ExecElecExtrSep(TComponent* owner, double& septumKick, int mapElement, int& result, int& elementAfterSeptum) {
    auto d = MakeForm<TElecExtrSep>(owner);
    d->SeptumKick = septumKick;
    d->MapElement = mapElement;
    d->ElementAfterSeptum = elementAfterSeptum;
    result = d->ShowModal();
    // No test of result is needed: after a cancel the fields still hold what was loaded above.
    septumKick = d->SeptumKick;
    elementAfterSeptum = d->ElementAfterSeptum;
}

}  // namespace latticor
