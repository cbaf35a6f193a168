// The electrostatic bend data dialog.
#include "editor/Aux_EBen.h"

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Lets the user enter the transverse curvature of an electrostatic bend and keeps it in
// AuxEBendSets. The kind record built here gives the shared base dialog the type key it edits, its
// texts and the lookup from a unit to its set. ShowUnit fills the curvature box for the chosen
// unit, and OnClick_Save checks the box and writes it back to the table. Both work on
// CurrentIndex, so a unit must be chosen before either of them runs.
TAuxUnitKind EBendKind() {
    TAuxUnitKind k;
    k.IsKind = [](std::string_view key) { return key == "EBEND"; };
    k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"EB"}, "EBEND"); };
    k.NormaliseOnChange = false;
    k.WrongType = "NOT an \"EBEND\".";
    k.ZeroLength = "Cannot use as an \"EBEND\".";
    k.TemporaryName = [](int i) { return "EBend_" + std::to_string(i); };
    k.EnableWhenUnnamed = true;
    k.ExistsOpening = k.ExistsChange = "Additional data exists.";
    k.ClearSavedOnEveryChange = true;
    k.Bad = clMaroon;
    k.SetOfUnit = EBendSetOfUnit;
    return k;
}

}  // namespace

TElecBendDlg::TElecBendDlg(TComponent* owner) : TAuxUnitDlg(owner, EBendKind()) {
    TFormBuilder b(*this, "ElecBendDlg", "AUXILIARY  DATA  FOR ELECTROSTATIC BENDS", 560, 500);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), 0);
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT :", {8, 8, 544, 130});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label1", "Edit/enter lattice index", {12, 28, 170, 20});
    Edit1 = g1.Edit("Edit1", {190, 24, 80, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {12, 58, 400, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 80, 400, 20});
    g1.Label("Label2", "NOTE: All units with the same name  will be equally affected.", {12, 104, 520, 20});
    GroupBox2 = b.GroupBox("GroupBox2", "2.  ENTER TRANSVERSE CURVATURE : ", {8, 146, 544, 100});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label3",
             "Transverse  curvature as defined by the equi-potential surface passing through the central orbit.",
             {12, 24, 520, 36});
    g2.Label("Label7", "Curvature  (1/radius of curvature) [1/m]= ", {12, 66, 290, 20});
    Edit2 = g2.Edit("Edit2", {310, 62, 130, 24}).Color(TColor(0x00FFFFDD));
    SaveBtn = b.Button("SaveBtn", "Save this data", {100, 254, 160, 34}).OnClick(this, &TElecBendDlg::OnClick_Save);
    Button1 = b.Button("Button1", "Finished", {300, 254, 160, 34}, mrOk).Default().OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES :", {8, 296, 544, 196});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("Label4", "- CYLINDRICAL ELECTRODES: Have zero curvature.", {12, 24, 520, 20});
    g3.Label("Label5", "- SPHERICAL ELECTRODES: Curvature equals curvature of central orbit.", {12, 48, 520, 20});
    g3.Label("Label6",
             "- TORROIDAL ELECTRODES: Can have any curvature positive or negative.  Positive is of the spherical "
             "class and negative is of the \"saddle\" class. ",
             {12, 72, 520, 54});
    g3.Label("Label8",
             "- When the main and the transverse curvatures have the  same sign, the action of the  transverse "
             "curvature will be defocusing in the plane of bending.",
             {12, 130, 520, 54});
    // The pointers handed over here are set by the builder calls above, so this call has to stay
    // below them.
    AttachSelection(Edit1, StaticText1, StaticText2, {SaveBtn});
    OnCreate = [this](TObject* s) { OnCreate_ElecBend(s); };
}

void TElecBendDlg::OnCreate_ElecBend(TObject*) { OpenAtCursor(); }

// The opening flag is ignored: a unit looks the same at opening and after a change of index.
// Without a set the box gets 0.0, which the dialog's notes give as the curvature of cylindrical
// electrodes.
void TElecBendDlg::ShowUnit(TUnitCase unitCase, bool) {
    if (unitCase == TUnitCase::HasSet) {
        // The lookup is made only in the HasSet case, because its result is used directly as a
        // table index.
        const double curvature = AuxEBendSets[EBendSetOfUnit(CurrentIndex)].TransverseCurvature;
        Edit2->ShowValue(curvature, FloatToStr(curvature));
    } else {
        Edit2->SetText("0.0");
    }
}

void TElecBendDlg::OnClick_Save(TObject*) {
    bool fresh = false;
    const int s = SetForSave(FreeEBendSet, fresh);
    // An index below 1 means that no set could be had. The box goes back to 0.0 to agree with the
    // status text, and nothing is stored.
    if (s < 1) {
        ShowFullTable("Auxiliary memory for electrostatic bends is full. Max. number of data sets =",
                      "Default data will be used.", MB_ICONINFORMATION);
        Edit2->SetText("0.0");
        SetStatusGood("Default data will be used.", "Edit or choose new unit?");
        return;
    }
    TInputCheck in(*this);
    // The value is the inverse of the radius, so a radius of 4 m is held as 0.25. Either sign is
    // accepted.
    const double curvature = in.Expression(Edit2);
    // Leaving here on bad input keeps the name and curvature assignments below from running.
    if (!in.Passed()) return;
    // The set carries the unit's name because its data apply to all units of that name.
    AuxEBendSets[s].Name = UnitName[CurrentIndex];
    AuxEBendSets[s].TransverseCurvature = curvature;
    DataSaved = true;
    SetStatusGood("Auxiliary data saved.", "Edit or choose new unit?");
}

void ExecElecBendDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TElecBendDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
