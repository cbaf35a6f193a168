// The RF cavity advanced data dialog.
#include "editor/Aux_Cavi.h"

#include <numbers>

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Normalise runs before IsKind: a key such as "cavity" contains "CAV", becomes "RFCAV" and then
// passes the exact comparison. Members not set here keep the defaults of TAuxUnitKind, so all
// units are normalised at opening and an unnamed unit leaves the buttons as they were.
TAuxUnitKind CavityKind() {
    TAuxUnitKind k;
    k.IsKind = [](std::string_view key) { return key == "RFCAV"; };
    k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"RFC", "CAV", "GAP"}, "RFCAV"); };
    k.WrongType = "NOT an \"RFCAV\".";
    // Being non-empty, this text also switches on the zero-length test in ShowSelected.
    k.ZeroLength = "Cannot use as an \"RFCAV\".";
    k.TemporaryName = [](int i) { return "RFCav_" + std::to_string(i); };
    k.ExistsOpening = k.ExistsChange = "Advanced cavity data exists.";
    k.SetOfUnit = CavitySetOfUnit;
    return k;
}

// These captions are also written into the text block, where the first "=" separates the value
// from its label. Each caption must therefore keep exactly one "=", at its end.
const char* const HarmonicCaptions[12] = {"A1  =", "A3  =", "A5  =", "A7  =", "A9  =", "A11=",
                                          "A13=",  "A15=",  "A17=",  "A19=",  "A21=",  "A23="};

}  // namespace

TAuxCavDlg::TAuxCavDlg(TComponent* owner) : TAuxUnitDlg(owner, CavityKind()) {
    TFormBuilder b(*this, "AuxCavDlg", "EDIT/ENTER  ADVANCED  DATA  FOR  RF  CAVITIES", 640, 470);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT :", {8, 8, 316, 156});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Lattice index no.", 12, 28);
    Edit1 = g1.Edit("Edit1", {140, 24, 80, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {12, 56, 292, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 78, 292, 20});
    g1.Label("Label2", "NOTE: All units with the same name  will be equally affected.", {12, 106, 292, 40});

    GroupBox2 = b.GroupBox("GroupBox2", "2. FOURIER HARMONICS :", {332, 8, 300, 250});
    auto g2 = b.Inside(GroupBox2);
    for (int k = 0; k < 12; ++k) {
        // Two columns of six, filled downwards: k = 7 falls in column 1, row 1, with its label at
        // (158, 66). That field is named Edit9 and its label LabelA15, since the harmonics are the
        // odd numbers 2k + 1.
        const int col = k / 6, row = k % 6;
        HarmonicLabels[k] = g2.Label("LabelA" + std::to_string(2 * k + 1), HarmonicCaptions[k],
                                     {12 + col * 146, 30 + row * 36, 44, 20});
        HarmonicEdits[k] = g2.Edit("Edit" + std::to_string(k + 2), {58 + col * 146, 26 + row * 36, 84, 24});
    }

    GroupBox3 = b.GroupBox("GroupBox3", "3. INTEGRATION STEPS :", {8, 172, 316, 104});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("No. of integration steps =", 12, 28);
    Edit14 = g3.Edit("Edit14", {200, 24, 60, 24}).MaxLength(3);
    g3.Label("Minimum is 1 (use when fully relativisitic).", 12, 56);
    g3.Label("Recommended value = 12.", 12, 76);

    GroupBox4 = b.GroupBox("GroupBox4", "4.  SUB-DIVISION :", {8, 284, 316, 140});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("No. of slices for viewing  = ", 12, 28);
    Edit15 = g4.Edit("Edit15", {200, 24, 60, 24});
    g4.Label("Label9", "If not a submultiple of the number of integration steps, program will adjust values.",
             {12, 56, 292, 40});
    g4.Label("Label10", "No. of slices has no effect on the accuracy.", {12, 104, 292, 20});
    b.Label("Label11", "[Note: Program scales harmonics to give integral of unity .]", {332, 262, 300, 38});

    SaveBtn = b.Button("SaveBtn", "Save this data set", {332, 302, 120, 30}).OnClick(this, &TAuxCavDlg::OnClick_Save);
    DefaultBtn = b.Button("DefaultBtn", "SET defaults for harmonics", {458, 302, 174, 30})
                     .OnClick(this, &TAuxCavDlg::OnClick_Default);
    Button1 = b.Button("Button1", "Load from notebook", {332, 342, 146, 28})
                  .OnClick(this, &TAuxCavDlg::OnClick_LoadFromNotebook);
    Edit16 = b.Edit("Edit16", {486, 344, 146, 24}, "Paste time stamp");
    Button3 = b.Button("Button3", "Copy data to notebook", {332, 378, 146, 28})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToNotebook);
    Button2 = b.Button("Button2", "Copy data to clipboard", {486, 378, 146, 28})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToClipboard);
    OKBtn = b.Button("OKBtn", "Finished", {332, 424, 300, 34}, mrOk).Default().OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    // Only the two buttons that write a set are switched with the unit's case. Copying, loading
    // and Finished stay usable for any unit.
    AttachSelection(Edit1, StaticText1, StaticText2, {SaveBtn, DefaultBtn});
    OnCreate = [this](TObject* s) { OnCreate_AuxCav(s); };
}

void TAuxCavDlg::OnCreate_AuxCav(TObject*) {
    Edit16->SetText("Paste time stamp");
    OpenAtCursor();
}

void TAuxCavDlg::ShowDefaults() {
    for (int k = 0; k < 12; ++k) {
        // The settings and the stored sets count harmonics from 1, the controls from 0, hence k +
        // 1 here and wherever the two meet.
        const double h = Settings.DefaultCavityHarmonics[k + 1];
        HarmonicEdits[k]->ShowValue(h, FloatToStr(h));
    }
    Edit14->SetText("12");
    Edit15->SetText("1");
}

void TAuxCavDlg::ShowUnit(TUnitCase unitCase, bool) {
    // Every case but HasSet shows the defaults, also a unit of the wrong type or without length;
    // there the disabled buttons keep them from being saved.
    if (unitCase != TUnitCase::HasSet) return ShowDefaults();
    const TCavitySet& set = AuxCavitySets[CavitySetOfUnit(CurrentIndex)];
    for (int k = 0; k < 12; ++k) HarmonicEdits[k]->ShowValue(set.Harmonics[k + 1], FloatToStr(set.Harmonics[k + 1]));
    Edit14->SetText(std::to_string(set.Steps));
    Edit15->SetText(std::to_string(set.Slices));
}

// Works in a fixed order: find the set, read all fields, adjust steps and slices, and only then
// write. A full table or a rejected entry thus returns before any stored set is changed.
void TAuxCavDlg::OnClick_Save(TObject*) {
    bool fresh = false;
    const int s = SetForSave(FreeCavitySet, fresh);
    // Reached only when the unit has no set of its own and no free one is left; a unit that
    // already has a set can be saved even when the table is full.
    if (s < 1) {
        ShowFullTable("Auxiliary rf cavity memory is full. Max. number of data sets =", "Default data will be used.",
                      MB_ICONINFORMATION);
        ShowDefaults();
        SetStatusGood("Default data will be used.", "Edit or choose new unit?");
        return;
    }
    TInputCheck in(*this);
    double harmonics[12];
    for (int k = 0; k < 12; ++k) harmonics[k] = in.Real(HarmonicEdits[k]);
    int steps = in.Integer(Edit14, CodeBadValue);
    int slices = in.Integer(Edit15, CodeBadValue);
    // Tested after all fourteen fields have been read into locals, so a bad last field cannot
    // leave a half-written set.
    if (!in.Passed()) return;
    bool stepsChanged = false, slicesChanged = false;
    // With 100 steps and 7 slices the steps become (14 + 1) * 7 = 105. The fields are then
    // rewritten where the flags say so, to show the values that are stored.
    AdjustStepsAndSlices(steps, slices, 180, stepsChanged, slicesChanged);
    if (slicesChanged) Edit15->SetText(std::to_string(slices));
    if (stepsChanged) Edit14->SetText(std::to_string(steps));
    TCavitySet& set = AuxCavitySets[s];
    if (fresh) {
        // A new set starts from the default profile, so that harmonics without net area leave it usable.
        set = ClearedCavitySet();
        // Taken only for a new set; saving again keeps the length stored before, even if the
        // unit's length has changed since.
        set.TotalLength = UnitLength[CurrentIndex];
    }
    // Written at every save, so that a set kept from an earlier save takes the unit's present
    // name.
    set.Name = UnitName[CurrentIndex];
    for (int k = 0; k < 12; ++k) set.Harmonics[k + 1] = harmonics[k];
    set.Steps = steps;
    set.Slices = slices;
    DataSaved = true;
    // Harmonics with a zero sum have no area that could be scaled to unity. They stay stored as
    // entered, and the message asks for other amplitudes. After a scaling the fields are not
    // refreshed here, so they show the typed amplitudes until the unit is shown again.
    if (CavityHarmonicSum(set) != 0) {
        ScaleCavityHarmonics(set);
        SetStatusGood("Advanced cavity data saved.", "Edit or choose new unit?");
    } else {
        MessageBox("Either all harmonic amplitudes are zero or there is zero net area under curve.",
                   "PLEASE EDIT AMPLITUDES", MB_OK | MB_ICONINFORMATION);
    }
}

// Saves at once, without a further click, and resets the steps to 12 and the slices to 1 along
// with the harmonics.
void TAuxCavDlg::OnClick_Default(TObject* Sender) {
    ShowDefaults();
    OnClick_Save(Sender);
}

namespace {
// Used both to write a block and to find it again, so blocks already in a notebook can be loaded
// only while this text stays the same.
constexpr const char* CavityBlockTitle = "AUXILIARY CAVITY DATA: INPUT- can be reloaded, do not re-format";
}  // namespace

// The order of the lines is the format that OnClick_LoadFromNotebook reads: after stamp and title
// come twelve harmonics, the steps and the slices. A line added or moved here needs the same
// change in the count and the indices there.
void TAuxCavDlg::DialogStrings() {
    StartTextBlock(CavityBlockTitle);
    for (int k = 0; k < 12; ++k) TextBlock.Add(HarmonicLabels[k]->Caption() + HarmonicEdits[k]->Text());
    TextBlock.Add("Integration steps =" + Edit14->Text());
    TextBlock.Add("Subdivision of cavity =" + Edit15->Text());
    TextBlock.Add("");
}

// Fills the fields only; the stored set changes when Save is clicked. On a failed load the
// function returns before any data field is touched.
void TAuxCavDlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> values;
    if (!LoadStampedBlock(*Edit16, CavityBlockTitle, 14, values)) return;
    for (int k = 0; k < 12; ++k) SetLoadedText(*HarmonicEdits[k], values[std::size_t(k)]);
    // values[0] to values[11] are the harmonics, so the steps follow at 12 and the slices at 13,
    // which makes up the count of 14 asked for above.
    SetLoadedText(*Edit14, values[12]);
    SetLoadedText(*Edit15, values[13]);
}

void ExecAuxCavDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TAuxCavDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
