// The RFQ cell data dialog.
#include "editor/Aux__RFQ.h"

#include <algorithm>

#include "core/Globals.h"
#include "editor/AuxUnitDlg.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Edits the one pair of numbers, steps and slices, that AuxRFQData holds for all RFQ cells, so no
// unit is selected here. The fields are filled from AuxRFQData on creation, and OnClick_OK checks,
// adjusts and stores them. Cancel has no handler and leaves the stored pair as it was.
TAuxRFQDlg::TAuxRFQDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "AuxRFQDlg", "EDIT/ENTER DATA FOR ALL RFQ CELLS", 440, 372);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    b.Label("Label1",
            "Note that to enter an additional RFQ cell it is necessary to enter one element in the lattice for each "
            "slice.",
            {12, 8, 416, 40});
    GroupBox1 = b.GroupBox("GroupBox1", "1. INTEGRATION STEPS PER CELL :", {8, 56, 424, 104});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("No. of integration steps =", 12, 28);
    Edit14 = g1.Edit("Edit14", {220, 24, 60, 24}).MaxLength(3);
    g1.Label("Minimum is 1 (use only when fully relativisitic).", 12, 56);
    g1.Label("Recommended value = 12.", 12, 76);
    GroupBox2 = b.GroupBox("GroupBox2", "2.  SUB-DIVISION PER CELL :", {8, 168, 424, 140});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("No. of slices for viewing  = ", 12, 28);
    Edit15 = g2.Edit("Edit15", {220, 24, 60, 24});
    g2.Label("Label6",
             "If not a submultiple of the number of integration steps, program will adjust values automatically.",
             {12, 56, 400, 40});
    g2.Label("Label7", "The number of slices has no effect on the accuracy.", {12, 104, 400, 20});
    OKBtn = b.Button("OKBtn", "OK Save data", {96, 324, 120, 34}, mrOk).Default().OnClick(this, &TAuxRFQDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {232, 324, 120, 34}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_AuxRFQ(s); };
}

void TAuxRFQDlg::OnCreate_AuxRFQ(TObject*) {
    Edit14->SetText(std::to_string(AuxRFQData.Steps));
    Edit15->SetText(std::to_string(AuxRFQData.Slices));
}

void TAuxRFQDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // Both fields are read before the result is tested, and AuxRFQData is not touched until both
    // have passed.
    int steps = in.Integer(Edit14, CodeBadValue);
    int slices = in.Integer(Edit15, CodeBadValue);
    if (!in.Passed()) return;  // the check keeps the dialog open
    bool stepsChanged = false, slicesChanged = false;
    // The call may change either number and reports each change in its own flag. Changed values go
    // back into the edits, so the fields match what is stored below.
    AdjustStepsAndSlices(steps, slices, 180, stepsChanged, slicesChanged);
    if (slicesChanged) Edit15->SetText(std::to_string(slices));
    if (stepsChanged) Edit14->SetText(std::to_string(steps));
    AuxRFQData.Steps = steps;
    AuxRFQData.Slices = slices;
    // Set last, so a result of mrOk from this handler means that the adjusted pair has been
    // stored.
    SetModalResult(mrOk);
}

// The caller needs no data back from the form, since an accepted pair is already in AuxRFQData
// when ShowModal returns.
void ExecAuxRFQDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TAuxRFQDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
