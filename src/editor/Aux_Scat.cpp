// The scatterer data dialog.
#include "editor/Aux_Scat.h"

#include <cmath>

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "core/SeriesPropagation.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Edits the material, scattering lengths, integration steps and viewing slices of a scatterer,
// with defaults from this table. Choosing a material copies its constants into the boxes, where
// they can be changed by hand before OnClick_Save stores them in AuxScatterSets. ShowUnit and the
// notebook load therefore choose the material first and fill the boxes afterwards. Save does not
// write the atomic number, atomic mass or nuclear slope. CompleteScatterSets adds these when the
// dialog has closed. Entries are addressed by radio item, so the table and the radio group must
// keep the same order, with Vacuum at VacuumItem.
const TScatterMaterial Materials[12] = {
    {"Pb", "Lead", "11.343", "6.37", "6.37", "116.2", "0.0", "193.7", 0.00112, 82, 207.19},
    {"Au", "Gold", "19.281", "6.461", "6.459", "114.72", "0.0", "185.1", 0.00067, 79, 196.97},
    {"W", "Tungsten", "19.254", "6.76", "6.76", "110.3", "0.0", "185.1", 0.0007, 74, 183.85},
    {"Cu", "Copper", "8.933", "12.86", "12.86", "85.6", "0.0", "134.9", 0.00288, 29, 63.54},
    {"Fe", "Iron", "7.873", "13.84", "13.84", "83.3", "0.0", "131.9", 0.00351, 26, 55.85},
    {"Al", "Aluminium", "2.698", "24.01", "24.01", "70.6", "0.0", "106.4", 0.0178, 13, 26.98},
    {"C", "Carbon", "2.266", "42.70", "42.70", "60.2", "0.0", "86.3", 0.0377, 6, 12.01},
    {"Be", "Beryllium", "1.846", "65.19", "65.19", "55.8", "0.0", "75.2", 0.0706, 4, 9.012},
    {"Air", "Air", "0.001184", "36.66", "36.66", "62.0", "0.0", "90.0", 61.926, 7, 14.01},
    {"Lucite", "Lucite", "1.18", "40.55", "40.55", "59.2", "0.0", "83.6", 0.0687, 6, 12.58},
    {"Water", "Water", "0.998", "36.08", "36.08", "61.1", "0.0", "84.9", 0.0723, 3, 5.68},
    {"Vacuum", "Vacuum", "", "", "", "", "", "", 0, 0, 0},
};

// No finer opening flags are set here, so the base dialog's own defaults apply for when keys are
// normalised.
TAuxUnitKind ScatterKind() {
    TAuxUnitKind k;
    k.IsKind = [](std::string_view key) { return key == "SCATR"; };
    k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"SC", "AB"}, "SCATR"); };
    k.WrongType = "NOT a \"SCATR\".";
    k.ZeroLength = "Cannot use as a \"SCATR\".";
    k.TemporaryName = [](int i) { return "Scat_" + std::to_string(i); };
    k.ExistsOpening = k.ExistsChange = "Scattering data exists.";
    k.SetOfUnit = ScatterSetOfUnit;
    return k;
}

// The list item of a stored material name, Vacuum for a name outside the table.
int MaterialItem(std::string_view name) {
    // The comparison is exact, including case, since Save stores the table's own spelling.
    for (int k = 0; k < 12; ++k)
        if (name == Materials[k].Name) return k;
    // Callers cannot tell an unknown name from a real Vacuum by this result alone.
    // CompleteScatterSets compares the name again for that reason.
    return VacuumItem;
}

}  // namespace

// The item is not range-checked and must be 0 to 11. A radio group without a selection gives a
// negative index, which has to be caught beforehand.
const TScatterMaterial& ScatterMaterial(int item) { return Materials[item]; }

TAuxScatDlg::TAuxScatDlg(TComponent* owner) : TAuxUnitDlg(owner, ScatterKind()) {
    TFormBuilder b(*this, "AuxScatDlg", "EDIT/ENTER  DATA  FOR  SCATTERERS...", 796, 552);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT", {8, 8, 320, 150});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Lattice index no. ", 12, 28);
    Edit1 = g1.Edit("Edit1", {140, 24, 80, 24}).MaxLength(5);
    StaticText1 = g1.StaticText("StaticText1", "", {12, 56, 296, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 78, 296, 20});
    g1.Label("Label2", "NOTE: All units with the same name  will be equally affected.", {12, 104, 296, 40});

    RadioGroup1 = b.RadioGroup("RadioGroup1", "2.  MATERIAL", {336, 8, 220, 200},
                               {"Pb", "Au", "W", "Cu", "Fe", "Al", "C", "Be", "Air", "Lucite", "Water", "Vacuum"})
                      .Columns(2);
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadGroup1(s); };

    GroupBox3 = b.GroupBox("GroupBox3", "3.  COULOMB SCATTERING (can be edited)", {8, 166, 320, 124});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("Density", 12, 28);
    g3.Label("[g/cm^3] =", 140, 28);
    Edit5 = g3.Edit("Edit5", {216, 24, 92, 24});
    g3.Label("Radiation length", 12, 58);
    g3.Label("[g/cm^2] =", 140, 58);
    Edit6 = g3.Edit("Edit6", {216, 54, 92, 24});
    g3.Label("Shape  [ONLY 'Flat']", 12, 88);
    g3.Label("=", 200, 88);
    // The shape is fixed, so the box is only for display.
    Edit7 = g3.Edit("Edit7", {216, 84, 92, 24}, "Flat").Enabled(false);

    GroupBox4 = b.GroupBox("GroupBox4", "4.  NUCLEAR SCATTERING (can be edited)", {8, 298, 320, 170});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("Nucl. collision lgth", 12, 28);
    g4.Label("[g/cm^2] =", 140, 28);
    Edit8 = g4.Edit("Edit8", {216, 24, 92, 24});
    g4.Label("Nucl. inel. col. lgth", 12, 58);
    g4.Label("[g/cm^2] =", 140, 58);
    Edit9 = g4.Edit("Edit9", {216, 54, 92, 24});
    g4.Label("Label16", "- To switch off all nuclear scattering enter zero in both boxes.", {12, 86, 296, 36});
    g4.Label("Label17", "- To switch off inelastic collisions put zero in the second box only.", {12, 124, 296, 36});

    GroupBox5 = b.GroupBox("GroupBox5", "5. INTEGRATION STEPS:", {336, 216, 220, 124});
    auto g5 = b.Inside(GroupBox5);
    g5.Label("No. of integration steps =", 10, 28);
    Edit14 = g5.Edit("Edit14", {172, 24, 40, 24}).MaxLength(3);
    g5.Label("Label20", "Used for particle tracking ONLY.  See HELP.", {10, 56, 200, 36});
    Label22 = g5.Label("Label22", "", {10, 96, 200, 20});

    GroupBox6 = b.GroupBox("GroupBox6", "4.  SUB-DIVISION", {336, 348, 220, 120});
    auto g6 = b.Inside(GroupBox6);
    g6.Label("No. of slices for viewing = ", 10, 28);
    Edit15 = g6.Edit("Edit15", {172, 24, 40, 24});
    g6.Label("Label24", "If not a submultiple of the number of integration steps, program will adjust values.",
             {10, 56, 200, 56});

    GroupBox7 = b.GroupBox("GroupBox7", "NOTES:", {564, 8, 224, 252});
    auto g7 = b.Inside(GroupBox7);
    g7.Label("Label25",
             "- Nuclear inelastic collisions are used to calculate transmission efficiency [default below 1 GeV 100%].",
             {10, 24, 204, 74});
    g7.Label("Label26", "- Nuclear elastic is ONLY available for protons and when tracking.", {10, 104, 204, 56});
    g7.Label("Label27", "- Slices serve viewing only; the integration steps affect tracking.", {10, 166, 204, 56});

    MeVBtn = b.Button("MeVBtn", "Set MeV defaults", {564, 268, 108, 30}).OnClick(this, &TAuxScatDlg::OnClick_SetMev);
    GeVBtn = b.Button("GeVBtn", "Set GeV defaults", {680, 268, 108, 30}).OnClick(this, &TAuxScatDlg::OnClick_SetGeV);
    DeleteBtn = b.Button("DeleteBtn", "DELETE AND SET A DRIFT", {564, 308, 224, 30})
                    .OnClick(this, &TAuxScatDlg::OnClick_Delete);
    SaveBtn = b.Button("SaveBtn", "Save this data set", {564, 348, 224, 30}).OnClick(this, &TAuxScatDlg::OnClick_Save);
    OKBtn = b.Button("OKBtn", "Finished", {564, 428, 224, 40}, mrOk).Default().OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    Button1 = b.Button("Button1", "Load from notebook", {8, 478, 150, 30})
                  .OnClick(this, &TAuxScatDlg::OnClick_LoadFromNotebook);
    Edit16 = b.Edit("Edit16", {166, 481, 162, 24}, "Paste time stamp");
    Button3 = b.Button("Button3", "Copy data to notebook", {336, 478, 220, 30})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToNotebook);
    Button2 = b.Button("Button2", "Copy data to clipboard", {336, 514, 220, 30})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToClipboard);
    // Delete is attached along with Save, as both act on the currently selected unit.
    AttachSelection(Edit1, StaticText1, StaticText2, {SaveBtn, DeleteBtn});
    OnCreate = [this](TObject* s) { OnCreate_AuxScat(s); };
}

void TAuxScatDlg::OnCreate_AuxScat(TObject*) {
    Edit16->SetText("Paste time stamp");
    Edit7->SetText("Flat");
    Edit7->SetEnabled(false);
    // Starts with the MeV constants. This has to precede OpenAtCursor, because choosing a material
    // reads the range.
    EnergyRange = 1;
    OpenAtCursor();
}

void TAuxScatDlg::SelectMaterial(int item) {
    // If the item is already chosen, the handler is called directly, so the boxes are refilled
    // whether or not the selection changes.
    if (RadioGroup1->ItemIndex() == item) OnClick_RadGroup1(RadioGroup1);
    else RadioGroup1->SetItemIndex(item);  // runs the material choice
}

// Fills the boxes from the table and overwrites whatever was typed there. Code that wants other
// values in them must set them after this has run.
void TAuxScatDlg::OnClick_RadGroup1(TObject*) {
    const int item = RadioGroup1->ItemIndex();
    if (item < 0) return;
    const TScatterMaterial& m = Materials[item];
    // Vacuum has empty texts in the table, so the boxes keep their contents. Save ignores them for
    // Vacuum and stores zeros.
    if (item != VacuumItem) {
        // The energy range affects just the radiation length and the inelastic length. Density and
        // collision length are common to both ranges.
        const bool gev = EnergyRange == 2;
        Edit5->SetText(m.Density);
        Edit6->SetText(gev ? m.RadiationGeV : m.RadiationMeV);
        Edit8->SetText(m.Collision);
        Edit9->SetText(gev ? m.InelasticGeV : m.InelasticMeV);
        Edit7->SetText("Flat");
    }
    ShowNumber(Label22, m.RecommendedStep, FloatToStr(m.RecommendedStep), "Rec. step [m] = ");
}

// Reapplies the current material after switching the range, which discards constants edited by
// hand. The range stays in force for materials chosen later.
void TAuxScatDlg::OnClick_SetMev(TObject*) {
    EnergyRange = 1;
    OnClick_RadGroup1(RadioGroup1);
}

void TAuxScatDlg::OnClick_SetGeV(TObject*) {
    EnergyRange = 2;
    OnClick_RadGroup1(RadioGroup1);
}

void TAuxScatDlg::ShowUnit(TUnitCase unitCase, bool opening) {
    if (unitCase == TUnitCase::HasSet) {
        // The stored constants are shown, not the material's defaults, so that a Save keeps hand-edited values.
        const TScatterSet& set = AuxScatterSets[ScatterSetOfUnit(CurrentIndex)];
        // Has to come before the four constants are shown, since choosing a material puts its
        // defaults in the same boxes.
        SelectMaterial(MaterialItem(set.Material.view()));
        Edit5->ShowValue(set.Density, FloatToStr(set.Density));
        Edit6->ShowValue(set.RadiationLength, FloatToStr(set.RadiationLength));
        Edit8->ShowValue(set.NuclearCollisionLength, FloatToStr(set.NuclearCollisionLength));
        Edit9->ShowValue(set.NuclearInelasticLength, FloatToStr(set.NuclearInelasticLength));
        Edit7->SetText("Flat");
        Edit14->SetText(std::to_string(set.Steps));
        Edit15->SetText(std::to_string(set.Slices));
        if (opening) {
            // A length of 2 m in 20 steps shows 0.1. The lower bound of 1 avoids a division by
            // zero when the stored step count is 0.
            const double step = set.TotalLength / std::max(1, set.Steps);
            // Replaces the recommended step that SelectMaterial has just put in the label. After a
            // change of unit the recommended step stays.
            ShowNumber(Label22, step, StrFixed(step, 10, DecimalsToFit(10, 7, step)), "Step lgth [m] = ");
        }
        return;
    }
    // A unit without a set starts as Vacuum, so saving it straight away stores zero scattering
    // constants.
    SelectMaterial(VacuumItem);
    if (opening) {
        for (TEdit* e : {Edit5, Edit6, Edit8, Edit9}) e->SetText("0");
        Edit7->SetText("Flat");
        Edit14->SetText("20");
        Edit15->SetText("1");
        // The factor 0.05 is one twentieth, matching the 20 steps put in the box above. A unit of
        // 3 m shows 0.15.
        const double step = UnitLength[CurrentIndex] * 0.05;
        ShowNumber(Label22, step, FloatToStr(step), "Step lgth =");
    } else {
        Edit14->SetText("1");
        Edit15->SetText("1");
    }
}

// Order matters here: a set is obtained, the boxes are read and checked, steps and slices are
// adjusted to each other, and only then are the fields written.
void TAuxScatDlg::OnClick_Save(TObject*) {
    bool fresh = false;
    const int s = SetForSave(FreeScatterSet, fresh);
    if (s < 1) {
        // Nothing is stored and the boxes keep their contents, so the entries are still there
        // after the message.
        ShowFullTable("Auxiliary scatterer memory is full. Max. number of data sets =", "Default data will be used.",
                      MB_ICONERROR);
        return;
    }
    // No selection is treated as Vacuum, which also keeps a negative index away from the material
    // table below.
    const bool vacuum = RadioGroup1->ItemIndex() == VacuumItem || RadioGroup1->ItemIndex() < 0;
    TInputCheck in(*this);
    // These zeros are what a Vacuum set receives, whatever the boxes show.
    double c[4] = {0, 0, 0, 0};
    TEdit* const fields[4] = {Edit5, Edit6, Edit8, Edit9};
    if (!vacuum) {
        for (int k = 0; k < 4; ++k) c[k] = in.Real(fields[k]);
        // Zero is allowed, because it is the way to switch nuclear scattering off. All four boxes
        // are parsed before the signs are tested.
        for (int k = 0; k < 4; ++k) in.Require(c[k] >= 0, CodeNegative, fields[k]);
    }
    // Steps and slices are read for Vacuum as well, so both boxes need valid integers even then.
    int steps = in.Integer(Edit14, CodeBadValue);
    int slices = in.Integer(Edit15, CodeBadValue);
    if (!in.Passed()) return;
    bool stepsChanged = false, slicesChanged = false;
    // The steps field holds at most three characters.
    AdjustStepsAndSlices(steps, slices, 999, stepsChanged, slicesChanged);
    // The boxes are rewritten when a number was adjusted, so that the user sees what is actually
    // stored.
    if (slicesChanged) Edit15->SetText(std::to_string(slices));
    if (stepsChanged) Edit14->SetText(std::to_string(steps));
    TScatterSet& set = AuxScatterSets[s];
    // Only a new set takes its length from the unit. A later save from another unit of the same
    // name keeps the first length, which ShowUnit uses for the step length.
    if (fresh) set.TotalLength = UnitLength[CurrentIndex];
    set.Density = c[0];
    set.RadiationLength = c[1];
    set.NuclearCollisionLength = c[2];
    set.NuclearInelasticLength = c[3];
    set.Shape = "F";
    set.Name = UnitName[CurrentIndex];
    set.Steps = steps;
    set.Slices = slices;
    // The table's spelling is stored, which lets MaterialItem find the entry again.
    set.Material = Materials[vacuum ? VacuumItem : RadioGroup1->ItemIndex()].Name;
    SetStatusGood("Scatterer data saved.", "Change unit?");
    DataSaved = true;
}

// Removes the set and turns the current unit into a drift. The buttons are disabled because the
// unit is no longer a scatterer.
void TAuxScatDlg::OnClick_Delete(TObject*) {
    const int s = ScatterSetOfUnit(CurrentIndex);
    // A unit without a set has nothing to delete, and its type is left unchanged.
    if (s < 1) return;
    // The name is passed along with the index because a set belongs to a whole series of units.
    DeleteScatterSet(s, UnitName[CurrentIndex].view());
    SaveBtn->SetEnabled(false);
    DeleteBtn->SetEnabled(false);
    // Brings the radio group into line with the deleted data. The numbers in the boxes remain.
    SelectMaterial(VacuumItem);
    UnitType[CurrentIndex] = "DRIFT";
    SetUnitParameter(CurrentIndex, ColumnOrder[3], UnitCount, false, false);
    SetStatusGood("Deleted. Unit set to \"DRIFT\"", "Change unit?");
}

namespace {
constexpr const char* ScattererBlockTitle = "AUXILIARY SCATTERER DATA: INPUT- can be reloaded, do not re-format";
}  // namespace

// The order of the lines is the order in which OnClick_LoadFromNotebook reads the values, with the
// material first. The texts come from the boxes, so unsaved edits are included.
void TAuxScatDlg::DialogStrings() {
    StartTextBlock(ScattererBlockTitle);
    const int item = RadioGroup1->ItemIndex();
    // The material is written in upper case, for example LUCITE, and the load compares in upper
    // case to match.
    if (item >= 0) TextBlock.Add(std::string("Material = ") + UpperCase(Materials[item].Name));
    TextBlock.Add("Density [g/cm^3] =" + Edit5->Text());
    TextBlock.Add("Radiation length [g/cm^2] =" + Edit6->Text());
    TextBlock.Add("Shape  [ONLY 'Flat'] =" + Edit7->Text());
    TextBlock.Add("Nucl. collision lgth [g/cm^2] =" + Edit8->Text());
    TextBlock.Add("Nucl. inel. col. lgth [g/cm^2] =" + Edit9->Text());
    TextBlock.Add("No. of integration steps = " + Edit14->Text());
    TextBlock.Add("No. of slices for viewing =  " + Edit15->Text());
    TextBlock.Add("");
}

void TAuxScatDlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> values;
    // The eight values are the material and the seven boxes listed below. If the block cannot be
    // loaded, the dialog is left as it was.
    if (!LoadStampedBlock(*Edit16, ScattererBlockTitle, 8, values)) return;
    const std::string material = Trim(values[0]);
    // Vacuum is the fallback, so the loop can skip it: both VACUUM and an unknown name end up
    // there.
    int item = VacuumItem;
    for (int k = 0; k < VacuumItem; ++k)
        if (material == UpperCase(Materials[k].Name)) item = k;
    // Chosen before the boxes are filled, as the choice would otherwise overwrite the loaded
    // constants with the table's defaults.
    SelectMaterial(item);
    TEdit* const fields[7] = {Edit5, Edit6, Edit7, Edit8, Edit9, Edit14, Edit15};
    // Value 0 was the material, hence the offset of 1: value 1 goes to the density box and value 7
    // to the slices box. The loaded data still have to be saved.
    for (int k = 0; k < 7; ++k) SetLoadedText(*fields[k], values[std::size_t(k + 1)]);
}

// Derives the atomic data of the named sets from their material names. Density and the lengths of
// real materials are not touched, so values edited by hand survive, and running it again gives the
// same result.
void CompleteScatterSets() {
    for (int k = 1; k <= AuxSetCount; ++k) {
        TScatterSet& set = AuxScatterSets[k];
        // A blank name marks an unused place in the table.
        if (set.Name == BlankName) continue;
        const int item = MaterialItem(set.Material.view());
        if (item == VacuumItem) {
            // A name outside the table also arrives here as VacuumItem. Such a set is skipped, so
            // its numbers are not zeroed.
            if (!(set.Material == "Vacuum")) continue;
            set.AtomicNumber = 0;
            set.AtomicMass = 0;
            set.NuclearSlope = 0;
            set.RadiationLength = 0;
            set.NuclearCollisionLength = 0;
            set.NuclearInelasticLength = 0;
            continue;
        }
        set.AtomicNumber = Materials[item].Z;
        set.AtomicMass = Materials[item].A;
        // The exponential of two thirds of the logarithm is the mass to the power 2/3. Carbon,
        // with mass 12.01, gives about 5.244, and times 11 a slope of about 57.7.
        set.NuclearSlope = 11 * std::exp(0.666667 * std::log(set.AtomicMass));
    }
}

// The inner block ends the life of the local dialog variable before the sets are completed.
void ExecAuxScatDlg(TComponent* owner, int& result) {
    {
        auto dialog = MakeForm<TAuxScatDlg>(owner);
        result = dialog->ShowModal();
    }
    // Runs however the dialog was closed, since sets may have been saved before the close box was
    // used.
    CompleteScatterSets();
}

}  // namespace latticor
