// The steps dialog.
#include "matchingui/Dlg_Step.h"

#include <cmath>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Edits the five global step sizes used for the matching variables. OnCreate loads the steps into
// the edit boxes, and OnClick_OK reads them back, checks them and stores them together.
// MatchCoupled and MatchPhases decide whether the solenoid and scatterer boxes hold a number or
// this text, and both methods must use the same conditions.
constexpr const char* NotNeeded = "Not needed";
}

TSteps_Dlg::TSteps_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Steps_Dlg", "STEPS  FOR  MATCHING  VARIABLES", 520, 250);
    b.Font("Arial", -13);
    const char* labels[5] = {"Step size for drift lengths [m]", "Step size for bending and edge angles [rad]",
                             "Step size for normalised gradients [m-2]",
                             "Step size for normalised solenoid fields [m-1]", "Step size for scatterer thickness [m]"};
    TEdit** edits[5] = {&Edit1, &Edit2, &Edit4, &Edit5, &Edit6};
    const char* names[5] = {"Edit1", "Edit2", "Edit4", "Edit5", "Edit6"};
    for (int k = 0; k < 5; ++k) {
        b.Label(labels[k], 16, 20 + 36 * k);
        *edits[k] = b.Edit(names[k], {360, 16 + 36 * k, 140, 24});
    }
    OKBtn = b.Button("OKBtn", "Continue", {150, 206, 100, 28}).Default().OnClick(this, &TSteps_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {280, 206, 100, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        Edit1->ShowValue(StepLength, StrFixed(StepLength, 12, 10));
        Edit2->ShowValue(StepAngle, StrFixed(StepAngle, 12, 10));
        Edit4->ShowValue(StepGradient, StrFixed(StepGradient, 12, 10));
        // The solenoid step matters only in coupled matching. Otherwise the box is disabled and
        // holds words, which OnClick_OK must not read as a number.
        if (MatchCoupled) Edit5->ShowValue(StepSolenoid, StrFixed(StepSolenoid, 12, 10));
        else Edit5->SetText(NotNeeded);
        Edit5->SetEnabled(MatchCoupled);
        if (MatchPhases) Edit6->SetText(NotNeeded);
        else Edit6->ShowValue(StepScatterer, StrFixed(StepScatterer, 12, 10));
        Edit6->SetEnabled(!MatchPhases);
    };
}

void TSteps_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const bool solenoid = MatchCoupled, scatterer = !MatchPhases;
    const double length = in.Real(Edit1);
    const double angle = in.Real(Edit2);
    const double gradient = in.Real(Edit4);
    // With its box disabled a step keeps its present value, so the assignments at the end store it
    // back unchanged.
    const double sol = solenoid ? in.Real(Edit5).Value() : StepSolenoid;
    const double scat = scatterer ? in.Real(Edit6).Value() : StepScatterer;
    const auto bound = [&](double v, double cap, const char* text, TEdit* edit) {
        // The limit applies to the magnitude, so a negative step is accepted too: -0.5 passes the
        // length limit of 1, while 1.5 and -1.5 are refused.
        in.Require(!(std::fabs(v) > cap), text, edit, "PLEASE RE-EDIT", MB_ICONERROR);
    };
    bound(length, 1, "Step is too large. Reduce to less than 1 m.", Edit1);
    bound(angle, 0.201, "Step is too large. Reduce to less than 0.2 rad.", Edit2);
    bound(gradient, 0.5, "Step is too large. Reduce to less than 0.5.", Edit4);
    if (solenoid) bound(sol, 0.3, "Step is too large. Reduce to less than 0.3.", Edit5);
    if (scatterer) bound(scat, 0.01, "Step is too large. Reduce to less than 0.01.", Edit6);
    // Nothing is stored until every check has passed. A refused entry leaves all five steps as
    // they were and sets no modal result, so the dialog stays open.
    if (!in.Passed()) return;
    StepLength = length;
    StepAngle = angle;
    StepGradient = gradient;
    StepSolenoid = sol;
    StepScatterer = scat;
    SetModalResult(mrOk);
}

void ExecSteps_Dlg(TComponent* window) {
    auto d = MakeForm<TSteps_Dlg>(window);
    d->ShowModal();
}

}  // namespace latticor
