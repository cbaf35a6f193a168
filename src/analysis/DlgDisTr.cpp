// The distorted-trajectory input dialog.
#include "analysis/DlgDisTr.h"

#include "analysis/DlgOffAx.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Takes the input for a distorted trajectory: momentum deviation, kick choice, start element and
// four start values. The constructor fills the fields from CurrentOrbit, so the last accepted
// values come up again when the dialog is next opened. The OK handler reads and checks the fields
// first and copies them to CurrentOrbit only when they have all passed, then reports the kick
// choice as the modal result. Leaving by Cancel keeps CurrentOrbit as it was.
TDistortedTr_Dlg::TDistortedTr_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DistortedTr_Dlg", "DISTORTED  TRAJECTORY  DATA", 480, 520);
    GroupBox1 = b.GroupBox("GroupBox1", "CHOOSE  DIPOLE  KICKS :", {12, 8, 456, 104});
    TFormBuilder k = b.Inside(GroupBox1);
    RadioButton1 = k.RadioButton("RadioButton1", "Track with existing dipole kicks", {12, 22, 430, 22});
    RadioButton2 = k.RadioButton("RadioButton2", "Edit/enter dipole kicks to distort orbit", {12, 48, 430, 22});
    RadioButton3 = k.RadioButton("RadioButton3", "Track with NO kicks", {12, 74, 430, 22}, true);
    GroupBox2 = b.GroupBox("GroupBox2", "SET  MOMENTUM DEVIATION :", {12, 120, 456, 64});
    TFormBuilder m = b.Inside(GroupBox2);
    Label1 = m.Label("Label1", "Fractional relative momentum deviation [dp/p] =", {12, 28, 310, 20});
    Edit1 = m.Edit("Edit1", {330, 24, 112, 24}, StrFixed(CurrentOrbit.DpP, 8, 4));
    GroupBox4 = b.GroupBox("GroupBox4", "ENTER TRACK DATA :", {12, 192, 456, 176});
    TFormBuilder t = b.Inside(GroupBox4);
    const char* captions[5] = {"Start tracking at entry to element number = ", "Horizontal position, x [m] = ",
                               "Horizontal slope, dx/ds [rad] = ", "Vertical position, z [m] = ",
                               "Vertical slope, dz/ds [rad] = "};
    TEdit** edits[5] = {&Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    const double starts[4] = {CurrentOrbit.StartX, CurrentOrbit.StartXP, CurrentOrbit.StartZ, CurrentOrbit.StartZP};
    // Row i creates Edit(i+2). Row 0 holds the start element as an integer, and rows 1 to 4 take
    // starts[i - 1], so captions, edits and starts must keep the same order. Row 3, for example,
    // is Edit5 with the vertical position and is filled from StartZ.
    for (int i = 0; i < 5; ++i) {
        const int top = 24 + 30 * i;
        t.Label(captions[i], 12, top + 3);
        *edits[i] = t.Edit("Edit" + std::to_string(i + 2), {330, top, 112, 24},
                           i == 0 ? StrInt(CurrentOrbit.Position, 4) : StrFixed(starts[i - 1], 8, 6));
    }
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES :", {12, 376, 456, 90});
    TFormBuilder n = b.Inside(GroupBox3);
    n.Label("Label2", "- It is better to add kicks and input errors in one plane at a time. ", {12, 20, 432, 20});
    n.Label("Label3", "- Routine is less efficient if the lattice mixes horizontal and vertical bending.",
            {12, 46, 432, 36})
        .WordWrap(true);
    OKBtn = b.Button("OKBtn", "OK", {130, 478, 100, 30}).Default().OnClick(this, &TDistortedTr_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {250, 478, 100, 30}, mrCancel).Cancel();
    OnCreate = [this](TObject*) { PlaceOrbitDialog(*this); };
}

void TDistortedTr_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double dp = OrbitMomentumField(in, Edit1);
    const int start = in.Integer(Edit2);
    // The track starts at the entrance of an element: the exit N+1 would leave a line of no units.
    in.Require(start >= 1 && start <= UnitCount, CodeOutOfRange, Edit2);
    // The track's start becomes the start of the tracking tables, which the settings may keep as a default.
    const double x = in.Real(Edit3).Within(TrackOffsetRange), xp = in.Real(Edit4).Within(TrackAngleRange);
    const double z = in.Real(Edit5).Within(TrackOffsetRange), zp = in.Real(Edit6).Within(TrackAngleRange);
    // The checks above only collect their outcome in the input check, and this one test decides on
    // them together. The assignments must stay below it, or a bad field would leave CurrentOrbit
    // half updated.
    if (!in.Passed()) return;
    CurrentOrbit.DpP = dp;
    CurrentOrbit.Position = start;
    CurrentOrbit.StartX = x;
    CurrentOrbit.StartXP = xp;
    CurrentOrbit.StartZ = z;
    CurrentOrbit.StartZP = zp;
    // The three buttons share one group, so existing kicks are the remaining case once the other
    // two have been ruled out.
    SetModalResult(RadioButton3->Checked() ? DistortNoKicks
                   : RadioButton2->Checked() ? DistortEditKicks
                                             : DistortWithKicks);
}

void ExecDistortedTr_Dlg(TComponent* window, int& modalResult) {
    auto d = MakeForm<TDistortedTr_Dlg>(window);
    modalResult = d->ShowModal();
}

}  // namespace latticor
