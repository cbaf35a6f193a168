// The user-ion definition dialog.
#include "beamui/Ion_Defn.h"

#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Collects a user ion in five text fields and hands it back through the form's public members.
// OnClick_OK reads the four numbers through one TInputCheck and writes the members only when that
// has passed, so a caller must see mrOk before it uses them.
constexpr int CodeZero = 1011;  // "Parameter cannot be zero."
}

TIonDefn::TIonDefn(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "IonDefn", "USER  DEFINITION  OF  AN  ION", 420, 262);
    Label1 = b.Label("Name of ion [14 char. max.]", 16, 16);
    Edit1 = b.Edit("Edit1", {250, 12, 150, 24}).MaxLength(14);
    Label2 = b.Label("Mass equivalent in Gev/c", 16, 48);
    Edit2 = b.Edit("Edit2", {250, 44, 150, 24});
    Label3 = b.Label("Charge state [e.g. +4, -1]", 16, 80);
    Edit3 = b.Edit("Edit3", {250, 76, 150, 24});
    Label4 = b.Label("Number of neutrons", 16, 112);
    Edit4 = b.Edit("Edit4", {250, 108, 150, 24});
    Label5 = b.Label("Mass number", 16, 144);
    Edit5 = b.Edit("Edit5", {250, 140, 150, 24});
    NotesBox = b.GroupBox("NotesBox", "NOTES:", {16, 172, 388, 44});
    b.Inside(NotesBox).Label("- For leptons and mesons put neutron number = 0 and mass number = 1.", 8, 18);
    // Built without a modal result, unlike Cancel: only OnClick_OK closes the form with mrOk, once
    // the fields have passed.
    OKBtn = b.Button("OKBtn", "OK", {220, 226, 86, 28}).Default().OnClick(this, &TIonDefn::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {318, 226, 86, 28}, mrCancel).Cancel();
}

void TIonDefn::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // Each within the range in which the settings file keeps the default beam.
    const double mass = in.Real(Edit2).Positive().Within(RestMassRange);
    // A charge state of 0 leaves the rigidities undefined.
    const int charge = in.Integer(Edit3).Satisfies([](int q) { return q != 0; }, CodeZero).Within(ChargeStateRange);
    // Zero neutrons are accepted, as the note for leptons and mesons asks, while the mass number
    // must be above zero.
    const int neutrons = in.Integer(Edit4).NotNegative().Within(NeutronCountRange);
    const int massNumber = in.Integer(Edit5).Positive().Within(MassNumberRange);
    if (!in.Passed()) return;
    // The name is taken without a check and may be empty; the cut repeats the edit's limit of 14.
    IonName = Edit1->Text().substr(0, 14);
    Mass = mass;
    Charge = charge;
    Neutrons = neutrons;
    MassNumber = massNumber;
    SetModalResult(mrOk);
}

}  // namespace latticor
