// The distorted closed-orbit input dialog.
#include "analysis/DlgDisCO.h"

#include "analysis/DlgOffAx.h"
#include "core/Globals.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Takes the input for the distorted closed orbit of a ring and turns it into CurrentOrbit and a
// modal result. The constructor lays out the form, and the OK handler checks the momentum field
// before it writes to CurrentOrbit, so a rejected entry changes nothing there and leaves the
// dialog open. ExecDistortedCO_Dlg runs the form modally and hands the result to the caller, who
// learns from it which kicks were chosen.
TDistortedCO_Dlg::TDistortedCO_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DistortedCO_Dlg", "DISTORTED  CLOSED-ORBIT  DATA", 460, 330);
    GroupBox1 = b.GroupBox("GroupBox1", "CHOOSE  DIPOLE  KICKS :", {12, 8, 436, 80});
    TFormBuilder k = b.Inside(GroupBox1);
    RadioButton1 = k.RadioButton("RadioButton1", "Calculate with existing dipole kicks", {12, 22, 410, 22}, true);
    RadioButton2 = k.RadioButton("RadioButton2", "Edit/enter dipole kicks to distort orbit", {12, 48, 410, 22});
    GroupBox2 = b.GroupBox("GroupBox2", "SET  MOMENTUM DEVIATION :", {12, 96, 436, 64});
    TFormBuilder m = b.Inside(GroupBox2);
    Label1 = m.Label("Label1", "Fractional relative momentum deviation [dp/p] =", {12, 28, 300, 20});
    Edit1 = m.Edit("Edit1", {316, 24, 106, 24}, "0.0");
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES :", {12, 168, 436, 106});
    TFormBuilder n = b.Inside(GroupBox3);
    Label2 = n.Label("Label2", "Warning - if Dx and Dz occur in the same element only the larger value is treated.",
                     {12, 20, 412, 40})
                 .WordWrap(true);
    Label3 = n.Label("Label3", "Warning - only horiz. excursions in nonlinear lenses are treated.", {12, 64, 412, 36})
                 .WordWrap(true);
    OKBtn = b.Button("OKBtn", "OK", {120, 286, 100, 30}).Default().OnClick(this, &TDistortedCO_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {240, 286, 100, 30}, mrCancel).Cancel();
    OnCreate = [this](TObject*) { PlaceOrbitDialog(*this); };
}

void TDistortedCO_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double dp = OrbitMomentumField(in, Edit1);
    if (!in.Passed()) return;
    CurrentOrbit.DpP = dp;
    // The form has no field for a start element, so an accepted entry puts the position back to 1
    // and replaces a start left by the trajectory dialog.
    CurrentOrbit.Position = 1;
    // RadioButton1 is checked from the start, so testing RadioButton2 alone settles the choice.
    SetModalResult(RadioButton2->Checked() ? DistortEditKicks : DistortWithKicks);
}

void ExecDistortedCO_Dlg(TComponent* window, int& modalResult) {
    auto d = MakeForm<TDistortedCO_Dlg>(window);
    modalResult = d->ShowModal();
}

}  // namespace latticor
