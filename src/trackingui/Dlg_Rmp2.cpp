// The ramp-rate dialog of the map window.
#include "trackingui/Dlg_Rmp2.h"

#include <cmath>

#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Edits two ramp rates per turn, one for the beam momentum and one for the machine field.
// ExecRamps_Dlg loads the caller's rates into the form, OnShow_Ramps writes them into the boxes,
// and OnClick_OK reads both boxes and checks them before it stores either.
TRamps_Dlg::TRamps_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Ramps_Dlg", "RAMPING", 600, 176);
    auto g = b.Inside(b.GroupBox("GroupBox1", "RAMPING GLOBAL PARAMETERS :", {10, 8, 580, 122}));
    g.Label("Label1", "Relative momentum ramp of whole beam per turn =", {12, 26, 320, 20});
    Edit1 = g.Edit("Edit1", {340, 22, 140, 24}).Color(0xFFFFDD);
    g.Label("Label2", "[(dp/p)/dt,    where dt = 1 turn]", {340, 48, 230, 20});
    g.Label("Label3", "Relative field ramp of the machine per turn =", {12, 76, 320, 20});
    Edit2 = g.Edit("Edit2", {340, 72, 140, 24}).Color(0xFFFFDD);
    g.Label("Label4", "[(dB/B)/dt,   where dt = 1 turn]", {340, 98, 230, 20});
    OKBtn = b.Button("OKBtn", "OK", {390, 138, 95, 28}).Default().OnClick(this, &TRamps_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {495, 138, 95, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit200 - 2 * GraphUnit4);
    OnShow = [this](TObject*) { OnShow_Ramps(); };
}

void TRamps_Dlg::OnShow_Ramps() {
    // Ten decimals keep very small rates visible: 0.00000025 appears as 0.0000002500.
    Edit1->ShowValue(MomentumRamp, StrFixed(MomentumRamp, 12, 10));
    Edit2->ShowValue(FieldRamp, StrFixed(FieldRamp, 12, 10));
}

void TRamps_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double momentum = in.Expression(Edit1), field = in.Expression(Edit2);
    // The limit applies to the size, whatever the sign, and includes the end value: -0.01 passes
    // and 0.0101 is refused.
    in.Require(std::fabs(momentum) <= 0.01, "Momentum ramp rate is too large", Edit1, "PLEASE RE-EDIT");
    in.Require(std::fabs(field) <= 0.01, "Field ramp rate is too large", Edit2, "PLEASE RE-EDIT");
    // One bad box is enough to stop here, so the two stored rates change together or not at all.
    if (!in.Passed()) return;
    MomentumRamp = momentum;
    FieldRamp = field;
    SetModalResult(mrOk);
}

void ExecRamps_Dlg(TComponent* owner, int& result, double& momentumRampPerTurn, double& fieldRampPerTurn) {
    auto d = MakeForm<TRamps_Dlg>(owner);
    d->MomentumRamp = momentumRampPerTurn;
    d->FieldRamp = fieldRampPerTurn;
    result = d->ShowModal();
    // Past this point the form was accepted; otherwise the caller keeps the rates it passed in.
    if (result != mrOk) return;
    momentumRampPerTurn = d->MomentumRamp;
    fieldRampPerTurn = d->FieldRamp;
}

}  // namespace latticor
