// The map request dialog.
#include "trackingui/Inpt_Map.h"

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Asks for the unit of the map and the tracking precision, and lets high precision through only
// while no coupling is active. Coupling counts as active when coupling elements are both present
// and switched on. That test picks the radio button proposed at the start and is repeated on OK,
// since the user may have changed the choice. The OK handler leaves the accepted values in the
// dialog's fields, from which ExecMapInpt_Dlg copies them to the caller.
bool CouplingActive() { return CouplingElementsPresent && CouplingElementsOn; }

}  // namespace

TMapInpt_Dlg::TMapInpt_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MapInpt_Dlg", "POINCAREE  MAP", 520, 300);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "ENTER DATA :", {10, 8, 500, 118}));
    g1.Label("Label1", "Index of element at whose entry map is to be made", {12, 26, 340, 20});
    Edit1 = g1.Edit("Edit1", {370, 22, 110, 24}).MaxLength(6);
    Edit1->SetAutoSelect(true);
    RadioButton1 = g1.RadioButton("RadioButton1", "Use normal precision", {12, 56, 200, 22});
    RadioButton2 = g1.RadioButton("RadioButton2", "Use high precision (only uncoupled lattices)", {12, 84, 310, 22});
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "NOTES :", {10, 132, 500, 118}));
    g2.Label("Label2",
             "Linear elements will be grouped into single matrices for form a new 'concise' lattice for faster "
             "tracking.  Both lattice versions will be kept in memory.  ",
             {12, 22, 476, 54});
    g2.Label("Label3", "Dipole kick files held in the memory are ignored for maps.", {12, 82, 476, 22});
    OKBtn = b.Button("OKBtn", "OK", {310, 262, 95, 28}).Default().OnClick(this, &TMapInpt_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {415, 262, 95, 28}, mrCancel).Cancel();
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit200 - 2 * ScreenUnit4);
}

void TMapInpt_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const int element = in.Integer(Edit1).InRange(1, UnitCount, CodeOutOfRange);
    // A failed check returns before a modal result is set, so the dialog stays open and MapElement
    // keeps its previous value.
    if (!in.Passed()) return;
    MapElement = element;
    HighPrecision = !RadioButton1->Checked();
    if (HighPrecision && CouplingActive()) {
        // The warning does not send the user back: once it is dismissed, the dialog closes as
        // accepted with normal precision.
        MessageBox("This version of Latticor cannot calculate high precision, off-axis equilibrium orbits with "
                   "coupling.",
                   "WARNING - PRECISION SET TO NORMAL", MB_OK | MB_ICONWARNING);
        HighPrecision = false;
    }
    SetModalResult(mrOk);
}

void ExecMapInpt_Dlg(TComponent* owner, int& result, int& mapElement, bool& highPrecision) {
    auto d = MakeForm<TMapInpt_Dlg>(owner);
    d->Edit1->SetText(StrInt(mapElement));
    (CouplingActive() ? d->RadioButton1 : d->RadioButton2)->SetChecked(true);
    result = d->ShowModal();
    if (result != mrOk) return;
    mapElement = d->MapElement;
    highPrecision = d->HighPrecision;
}

}  // namespace latticor
