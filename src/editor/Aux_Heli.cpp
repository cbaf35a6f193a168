// The helical dipole and quadrupole data dialogs.
#include "editor/Aux_Heli.h"

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Runs one dialog class for two kinds of helical magnet, dipole and quadrupole, with a flag that
// picks the type keys, the texts, the default value and the table of sets. The kind record made
// here configures the shared base dialog. ShowUnit loads the boxes from the set of the current
// unit or falls back to ShowDefaults, and OnClick_Save checks the boxes and writes them to the
// table reached through Set. The flag is fixed at construction, so one dialog works on a single
// table throughout its life.
TAuxUnitKind HelixKind(bool quad) {
    TAuxUnitKind k;
    if (quad) {
        k.IsKind = [](std::string_view key) { return key == "MHELQ" || key == "EHELQ"; };
        k.Normalise = [](TTypeKey& key) {
            // Upper case comes first so that "ehelq" is recognised by the exact comparison that
            // follows.
            key = UpperCase(key.view());
            // EHELQ is a valid key of its own and must skip the normaliser, whose target here is
            // MHELQ.
            if (!(key == "EHELQ")) NormaliseTypeKey(key, {"HELQ"}, "MHELQ");
        };
        k.WrongType = "NOT an \"EHELQ\" or \"MHELQ\".";
        k.ZeroLength = "Cannot use as a helical quad.";
        k.TemporaryName = [](int i) { return (UnitType[i] == "EHELQ" ? "EHELQ_" : "MHELQ_") + std::to_string(i); };
        k.SetOfUnit = HelQuadSetOfUnit;
    } else {
        k.IsKind = [](std::string_view key) { return key == "MHELB"; };
        k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"HELD", "HELB"}, "MHELB"); };
        k.WrongType = "NOT an \"MHELB\".";
        k.ZeroLength = "Cannot use as a helical dipole.";
        k.TemporaryName = [](int i) { return "MHELB_" + std::to_string(i); };
        k.SetOfUnit = HelDipoleSetOfUnit;
    }
    k.NormaliseOnChange = false;
    k.EnableWhenUnnamed = true;
    k.ExistsOpening = k.ExistsChange = "Auxiliary data exists.";
    k.ClearSavedOnEveryChange = true;
    k.Bad = clMaroon;
    return k;
}

}  // namespace

// The base is built before the Quadrupole member, so the kind is made from the parameter and not
// from the member.
THelixDlg::THelixDlg(TComponent* owner, bool quadrupole) : TAuxUnitDlg(owner, HelixKind(quadrupole)), Quadrupole(quadrupole) {
    TFormBuilder b(*this, quadrupole ? "HelicalQDlg" : "HelicalBDlg",
                   quadrupole ? "AUXILIARY  DATA FOR  HELICAL QUADRUPOLES..." : "AUXILIARY DATA FOR HELICAL DIPOLES...",
                   440, 470);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT :", {8, 8, 424, 112});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label1", "Edit/enter lattice index", {12, 28, 170, 20});
    Edit1 = g1.Edit("Edit1", {190, 24, 80, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {12, 58, 400, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 80, 400, 20});
    GroupBox2 = b.GroupBox("GroupBox2", "2.  ENTER DATA : ", {8, 128, 424, 200});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label2", quadrupole ? "Period of helix [m] =" : "Field on axis [T]", {12, 28, 200, 20});
    Edit2 = g2.Edit("Edit2", {220, 24, 120, 24}).Color(TColor(0x00FFFFDD));
    RadioGroup1 = g2.RadioGroup("RadioGroup1", "Sense of rotation of helix :", {10, 60, 402, 90},
                                {"Clockwise, looking in beam direction", "Anticlockwise, looking in beam direction"}, 0);
    g2.Label("Label6", "No. of slices for viewing =", {12, 164, 200, 20});
    Edit3 = g2.Edit("Edit3", {220, 160, 80, 24});
    SaveBtn = b.Button("SaveBtn", "Save this data", {40, 338, 160, 34}).OnClick(this, &THelixDlg::OnClick_Save);
    Button1 = b.Button("Button1", "Finished", {240, 338, 160, 34}, mrOk).Default().OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES :", {8, 382, 424, 80});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("Label3", "- All units with the same name  will be equally affected.", {12, 24, 400, 20});
    if (quadrupole) g3.Label("Label4", "- Length need NOT be an exact number of periods.", {12, 46, 400, 20});
    AttachSelection(Edit1, StaticText1, StaticText2, {SaveBtn});
    OnCreate = [this](TObject* s) { OnCreate_Helix(s); };
}

void THelixDlg::OnCreate_Helix(TObject*) { OpenAtCursor(); }

// Returns a reference into the global table, so writing through the result changes the stored set
// directly. The index must come from the lookup or free-set function of the same kind.
THelixSet& THelixDlg::Set(int k) const { return Quadrupole ? AuxHelQuadSets[k] : AuxHelDipoleSets[k]; }

void THelixDlg::ShowDefaults() {
    // A quadrupole starts with a period equal to the unit's length, that is, one full turn: a unit
    // of 0.8 m shows 0.8.
    if (Quadrupole) Edit2->ShowValue(UnitLength[CurrentIndex], FloatToStr(UnitLength[CurrentIndex]));
    else Edit2->SetText("1.0");
    Edit3->SetText("1");
    RadioGroup1->SetItemIndex(0);
}

void THelixDlg::ShowUnit(TUnitCase unitCase, bool) {
    if (unitCase != TUnitCase::HasSet) return ShowDefaults();
    const THelixSet& set = Set(Kind().SetOfUnit(CurrentIndex));
    Edit2->ShowValue(set.Value, FloatToStr(set.Value));
    Edit3->SetText(std::to_string(set.Slices));
    // Sense is stored as 1 or -1 while the radio group counts from 0, so 1 selects the first item
    // and other values the second. OnClick_Save makes the reverse conversion.
    RadioGroup1->SetItemIndex(set.Sense == 1 ? 0 : 1);
}

void THelixDlg::OnClick_Save(TObject*) {
    bool fresh = false;
    const int s = SetForSave(Quadrupole ? FreeHelQuadSet : FreeHelDipoleSet, fresh);
    if (s < 1) {
        ShowFullTable(Quadrupole ? "Auxiliary memory for helical quads is full. Max. number of data sets ="
                                 : "Auxiliary memory for helical dipoles is full. Max. number of data sets =",
                      "Default data will be used.", MB_ICONINFORMATION);
        // With no set available the boxes return to the defaults that the message announces, and
        // the stored sets are not written.
        ShowDefaults();
        SetStatusGood("Default data will be used.", "Edit or choose new unit?");
        return;
    }
    TInputCheck in(*this);
    const double value = in.Expression(Edit2);
    int slices = in.Integer(Edit3, CodeBadValue);
    if (!in.Passed()) return;
    // Zero, negative numbers and 1 all mean an undivided unit. An entry of -3 is stored as 1, and
    // the box is rewritten to show it.
    if (slices < 2) {
        slices = 1;
        Edit3->SetText("1");
    }
    THelixSet& set = Set(s);
    // The length is recorded only when the set is new. Saving again from another unit of the
    // series leaves the recorded length alone.
    if (fresh) set.TotalLength = UnitLength[CurrentIndex];
    set.Name = UnitName[CurrentIndex];
    set.TypeKey = UnitType[CurrentIndex];
    set.Value = value;
    set.Slices = slices;
    // Anything but the second item counts as clockwise, including no selection.
    set.Sense = RadioGroup1->ItemIndex() == 1 ? -1 : 1;
    DataSaved = true;
    SetStatusGood("Auxiliary helix data saved.", "Edit or choose new unit?");
}

void ExecHelicalBDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<THelicalBDlg>(owner);
    result = dialog->ShowModal();
}

void ExecHelicalQDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<THelicalQDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
