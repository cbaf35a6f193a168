// The momentum request of a new off-axis orbit.
#include "analysis/DlgOffAx.h"

#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Handles the momentum deviation shared by the orbit dialogs and the request for a new off-axis
// orbit. OrbitMomentumField reads the field and records a failure in the caller's input check, so
// its return value may be used only after Passed() has been asked. TOffAxisMomDlg words its text
// for a ring or a line, and its OK handler makes room in the orbit memory when that is full.
// ExecOffAxisMomDlg returns the accepted deviation.
double OrbitMomentumField(TInputCheck& in, TEdit* edit) {
    const double dp = in.Real(edit);
    in.Require(dp >= -MaxOrbitMomentumDeviation && dp <= MaxOrbitMomentumDeviation, 602, edit);
    return dp;
}

void PlaceOrbitDialog(TForm& d) {
    d.SetPosition(poDesigned);
    d.SetTop(ScreenUnit200 - 2 * ScreenUnit4);
    d.SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
}

TOffAxisMomDlg::TOffAxisMomDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "OffAxisMomDlg", "OFF-MOMENTUM ORBITS", 420, 300);
    const bool ring = WorkingWindow.view() == "ring";
    Label1 = b.Label("Label1",
                     ring ? "To calculate the lattice functions on an off-momentum closed orbit, enter the fractional "
                            "momentum deviation,"
                          : "To calculate the lattice functions on an off-momentum trajectory, enter the fractional "
                            "momentum deviation,",
                     {16, 12, 388, 44})
                 .Alignment(taCenter)
                 .WordWrap(true);
    Label5 = b.Label("Label5", "dp/p = ", {110, 70, 60, 20});
    Edit1 = b.Edit("Edit1", {170, 66, 130, 24}, "0.0");
    OKBtn = b.Button("OKBtn", "OK", {110, 106, 90, 28}).Default().OnClick(this, &TOffAxisMomDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {220, 106, 90, 28}, mrCancel).Cancel();
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {12, 148, 396, 140});
    TFormBuilder g = b.Inside(GroupBox1);
    Label2 = g.Label("Label2", "- A zero value will reset the central-orbit lattice.", {10, 20, 376, 20});
    Label3 = g.Label("Label3",
                     "- Routine cannot treat correctly horizontal and vertical dispersion when it occurs in the same "
                     "unit.",
                     {10, 44, 376, 40})
                 .WordWrap(true);
    Label4 = g.Label("Label4", "- Routine can only treat horizontal excursions in sextupoles and higher order lenses.",
                     {10, 88, 376, 40})
                 .WordWrap(true);
    OnCreate = [this](TObject*) {
        MomentumDeviation = 0;
        PlaceOrbitDialog(*this);
    };
}

void TOffAxisMomDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double dp = OrbitMomentumField(in, Edit1);
    if (!in.Passed()) return;
    // This comes after the input check, so a mistyped deviation cannot cost a stored orbit.
    // Declining the overwrite closes the dialog as cancelled and leaves the counts alone.
    if (OffAxisCount >= MaxOffAxisOrbits) {
        if (MessageBox("Off-axis memory full. Overwrite last orbit entered.", "OVERWRITE",
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            SetModalResult(mrCancel);
            return;
        }
        // Both counts step back together, from nine orbits to eight, so that the last record is
        // given up and a ninth can be added. OffAxisCurrent follows, or it would still point at
        // the record given up.
        --LatticeCopyCount;
        --OffAxisCount;
        OffAxisCurrent = OffAxisCount;
    }
    MomentumDeviation = dp;
    SetModalResult(mrOk);
}

void ExecOffAxisMomDlg(TComponent* window, int& modalResult, double& dpp) {
    auto d = MakeForm<TOffAxisMomDlg>(window);
    modalResult = d->ShowModal();
    // A dpp of 0 can be an accepted zero or a cancelled dialog; modalResult tells them apart.
    dpp = modalResult == mrOk ? d->MomentumDeviation : 0.0;
}

}  // namespace latticor
