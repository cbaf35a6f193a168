// The wiggler and undulator data dialog.
#include "editor/Aux_Wigg.h"

#include <cmath>
#include <numbers>

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Edits the field data of one wiggler series at a time and can compute default harmonics for it.
// Once a unit is selected, ShowUnit looks up its set and fills the fields; Save checks them and is
// the one step here that writes to AuxWigglerSets. Calculate and Reset change just the fields and
// RememberedHarmonics, so their results still have to be saved. SetNumber ties the selected unit
// to its set and must be current before Save runs.
constexpr TColor ExpressionColour = 0x00FFFFDD;
const char* const PoleRatioText =
    "Pole length/period must be less than unity.Typically one pole will occupy 0.25 of the period.";

// The base dialog gets the same WigglerSetOfUnit that ShowUnit calls, so both agree on which set a
// unit has. TemporaryName turns 3 into "DWIGG_3".
TAuxUnitKind WigglerKind() {
    TAuxUnitKind k;
    k.IsKind = [](std::string_view key) { return key == "DWIGG"; };
    k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"WIG"}, "DWIGG"); };
    k.NormaliseOnChange = false;
    k.WrongType = "NOT an \"DWIGG\".";
    k.ZeroLength = "Cannot use as a wiggler.";
    k.TemporaryName = [](int i) { return "DWIGG_" + std::to_string(i); };
    k.ExistsOpening = k.ExistsChange = "Auxiliary data exists.";
    k.Bad = clMaroon;
    k.SetOfUnit = WigglerSetOfUnit;
    return k;
}

}  // namespace

// The first loop sums the unscaled Bn / n, the second scales each term by b0 over that sum. With r
// = 0.25, g / lambda = 0.1 and b0 = 1 this gives B1 about 0.947 and B3 about 0.197, while B5 and
// B7 come out negative because their sines are.
bool WigglerHarmonics(double r, double g, double lambda, double b0, double harmonics[6]) {
    double s = 0;
    for (int k = 0; k < 6; ++k) {
        const int n = 2 * k + 1;
        s += std::sin(n * std::numbers::pi * r) / (n * std::sinh(2 * std::numbers::pi * n * g / lambda));
    }
    // A ratio of 0 makes each sine and so the sum 0, and a zero gap divides by sinh(0); both must
    // stop here, before 1 / s. The harmonics array is then left unwritten.
    if (s == 0 || !std::isfinite(s)) return false;
    const double f = 1 / s;
    for (int k = 0; k < 6; ++k) {
        const int n = 2 * k + 1;
        harmonics[k] = std::sin(n * std::numbers::pi * r) * f * b0 / std::sinh(2 * std::numbers::pi * n * g / lambda);
    }
    return true;
}

TWigglerBDlg::TWigglerBDlg(TComponent* owner) : TAuxUnitDlg(owner, WigglerKind()) {
    TFormBuilder b(*this, "WigglerBDlg", "AUXILIARY DATA FOR DIPOLE WIGGLERS/UNDULATORS...", 760, 500);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT :", {8, 8, 340, 120});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Edit/enter lattice index", 12, 28);
    Edit1 = g1.Edit("Edit1", {180, 24, 80, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {12, 58, 316, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 82, 316, 20});

    GroupBox2 = b.GroupBox("GroupBox2", "2.  ENTER DATA : ", {8, 136, 340, 236});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Pole length/Period", 12, 28);
    Edit2 = g2.Edit("Edit2", {220, 24, 108, 24}).Color(ExpressionColour);
    g2.Label("No. of slices for viewing =", 12, 58);
    Edit3 = g2.Edit("Edit3", {220, 54, 108, 24});
    g2.Label("Max. field on median plane  [T] = ", 12, 88);
    Edit10 = g2.Edit("Edit10", {220, 84, 108, 24}).Color(ExpressionColour);
    RadioGroup1 = g2.RadioGroup("RadioGroup1", "Direction of bending for entry half-pole:", {10, 120, 318, 100},
                                {"Left, looking in beam direction", "Right, looking in beam direction"}, 0);

    GroupBox3 = b.GroupBox("GroupBox3", "3. FOURIER HARMONICS :", {356, 8, 396, 316});
    auto g3 = b.Inside(GroupBox3);
    const char* const captions[6] = {"B1  =", "B3  =", "B5  =", "B7  =", "B9  =", "B11="};
    for (int k = 0; k < 6; ++k) {
        g3.Label("LabelB" + std::to_string(2 * k + 1), captions[k], {12, 30 + k * 32, 44, 20});
        // The edit for B(2k+1) is named Edit(k+4), so k = 2 puts Edit6 beside B5.
        HarmonicEdits[k] = g3.Edit("Edit" + std::to_string(k + 4), {58, 26 + k * 32, 120, 24}).Color(ExpressionColour);
    }
    g3.Label("Bz = Sum (Bn*cos(nLs))", 190, 30);
    g3.Label("Vertical field on median plane;", 190, 52);
    g3.Label("L = 2pi/period, n is odd", 190, 74);
    CalcAmpBtn = g3.Button("CalcAmpBtn", "Calculate default harmonics", {12, 226, 372, 32})
                     .OnClick(this, &TWigglerBDlg::OnClick_CalcAmpBtn);
    ResetBtn = g3.Button("ResetBtn", "Reset previous data", {12, 266, 372, 32}).OnClick(this, &TWigglerBDlg::OnClick_Reset);

    GroupBox4 = b.GroupBox("GroupBox4", "NOTES :", {8, 380, 744, 112});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("- All units with the same name  will be equally affected.", 12, 22);
    g4.Label("- Original length in lattice defines the period.", 12, 42);
    g4.Label("- One period contains, in the following order,  :  one half pole+one full pole+one half pole.", 12, 62);
    g4.Label("- Wigglers are assumed to be in horizontal plane.", 12, 82);

    SaveBtn = b.Button("SaveBtn", "Save this data", {356, 332, 194, 40}).OnClick(this, &TWigglerBDlg::OnClick_Save);
    QuitBtn = b.Button("QuitBtn", "Finished", {558, 332, 194, 40}, mrOk)
                  .Default()
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    AttachSelection(Edit1, StaticText1, StaticText2, {SaveBtn, CalcAmpBtn, ResetBtn});
    OnCreate = [this](TObject* s) { OnCreate_Wiggler(s); };
}

void TWigglerBDlg::OnCreate_Wiggler(TObject*) { OpenAtCursor(); }

// Both remembered columns get the same values, so a Reset straight after opening shows the
// defaults again and not values of another unit.
void TWigglerBDlg::ShowDefaults() {
    Edit2->SetText("0.25");
    Edit3->SetText("1");
    Edit10->SetText("1.0");
    RadioGroup1->SetItemIndex(0);
    for (int k = 0; k < 6; ++k) {
        HarmonicEdits[k]->SetText(k == 0 ? "1.0" : "0.0");
        RememberedHarmonics[k][0] = RememberedHarmonics[k][1] = k == 0 ? 1.0 : 0.0;
    }
}

// The stored harmonics are indexed from 1 and the edits from 0, hence k + 1 throughout. Loading a
// set fills both remembered columns, which drops the history of the unit shown before.
void TWigglerBDlg::ShowUnit(TUnitCase unitCase, bool opening) {
    SetNumber = WigglerSetOfUnit(CurrentIndex);
    if (unitCase == TUnitCase::HasSet) {
        const TWigglerSet& set = AuxWigglerSets[SetNumber];
        Edit2->ShowValue(set.PoleRatio, StrFixed(set.PoleRatio, 12, 8));
        Edit3->SetText(StrInt(set.Slices, 4));
        Edit10->ShowValue(set.MaxField, StrFixed(set.MaxField, 12, 8));
        RadioGroup1->SetItemIndex(set.EntryBendSign == 1 ? 0 : 1);
        for (int k = 0; k < 6; ++k) {
            HarmonicEdits[k]->ShowValue(set.Harmonics[k + 1], StrFixed(set.Harmonics[k + 1], 12, 8));
            RememberedHarmonics[k][0] = RememberedHarmonics[k][1] = set.Harmonics[k + 1];
        }
        return;
    }
    if (opening) return ShowDefaults();
    // On a change to a unit without a set, the maximum field, the harmonics and their remembered
    // values stay as the dialog last held them.
    Edit2->SetText("0.25");
    Edit3->SetText("1");
    RadioGroup1->SetItemIndex(0);
}

// Swapping twice restores the pair, which is what lets Reset toggle between two states.
void TWigglerBDlg::SwapRemembered() {
    for (auto& h : RememberedHarmonics) std::swap(h[0], h[1]);
}

bool TWigglerBDlg::ReadPoleRatio(TInputCheck& in, double& r) {
    r = in.Expression(Edit2);
    return in.Require(r < 1, PoleRatioText, Edit2, "RE-EDIT", MB_ICONERROR);
}

void TWigglerBDlg::OnClick_Save(TObject*) {
    // A unit without a set gets a free one, but SetNumber is not updated until the input has
    // passed, so a rejected first Save claims nothing.
    const int s = SetNumber >= 1 ? SetNumber : FreeWigglerSet();
    if (s < 1) {
        ShowFullTable("Auxiliary memory for wigglers/undulators is full.Max. number of data sets =",
                      "Resetting default data.", MB_ICONINFORMATION);
        Edit2->SetText("0.25");
        Edit3->SetText("1");
        Edit10->SetText("1.0");
        RadioGroup1->SetItemIndex(0);
        for (int k = 0; k < 6; ++k) HarmonicEdits[k]->SetText(k == 0 ? "1.0" : "0.0");
        SetStatusGood("Default entry bend to left.", "Only default data avaialable.");
        return;
    }
    TInputCheck in(*this);
    double r = 0;
    ReadPoleRatio(in, r);
    int slices = in.Integer(Edit3);
    double h[6];
    for (int k = 0; k < 6; ++k) h[k] = in.Expression(HarmonicEdits[k]);
    const double maxField = in.Expression(Edit10);
    // All fields are read before this test, and the set is written only after it, so a rejected
    // entry cannot leave a half-updated set.
    if (!in.Passed()) return;
    if (slices < 1) {
        slices = 1;
        Edit3->SetText("1");
    }
    TWigglerSet& set = AuxWigglerSets[s];
    // This must come before SetNumber is assigned: the difference between the two marks a newly
    // claimed set. Later saves of the same unit leave TotalLength alone.
    if (s != SetNumber) set.TotalLength = UnitLength[CurrentIndex];
    SetNumber = s;
    set.Name = UnitName[CurrentIndex];
    set.TypeKey = UnitType[CurrentIndex];
    set.Slices = slices;
    set.PoleRatio = r;
    // Only the second item, right, gives -1; ShowUnit maps any sign other than 1 back to that
    // item.
    set.EntryBendSign = RadioGroup1->ItemIndex() == 1 ? -1 : 1;
    for (int k = 0; k < 6; ++k) set.Harmonics[k + 1] = h[k];
    // The sign of a typed field is dropped, since the bending direction is held by EntryBendSign.
    set.MaxField = std::fabs(maxField);
    DataSaved = true;
    // The swap moves the former current values to column 1 before column 0 is overwritten. If B1
    // was 1.0 and 0.9 is saved, the pair becomes 0.9 and 1.0, and Reset shows 1.0.
    SwapRemembered();
    for (int k = 0; k < 6; ++k) RememberedHarmonics[k][0] = h[k];
    SetStatusGood("Auxiliary wiggler data saved.", "Edit or choose new unit?");
}

void TWigglerBDlg::OnClick_CalcAmpBtn(TObject*) {
    SwapRemembered();
    TInputCheck in(*this);
    double r = 0;
    if (!ReadPoleRatio(in, r)) return;
    const double b0 = std::fabs(in.Expression(Edit10));
    if (!in.Passed()) return;
    const double g = HalfGap[CurrentIndex], lambda = UnitLength[CurrentIndex];
    // The half gap comes from the lattice row, not from this dialog. Written as a negated
    // comparison, the test also catches a NaN.
    if (!(g > 0)) {
        MessageBox("Half-gap not specified in main lattice data base. Please edit.", "CANNOT CALCULATE WIGGLER MODEL",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    double h[6];
    // The unit's length serves as the period and is tested first, so the division by lambda is
    // never reached with zero.
    if (!(lambda > 0) || !WigglerHarmonics(r, g, lambda, b0, h)) {
        // A pole ratio of 0 puts no field into any harmonic, so there is nothing to scale to the maximum field.
        MessageBox("Pole length/period gives no net field. Please edit.", "CANNOT CALCULATE WIGGLER MODEL",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Column 0 takes the new values; the swap at the top has already put the former ones in column
    // 1, where Reset finds them. Harmonics typed but not saved are in neither column and are
    // overwritten here.
    for (int k = 0; k < 6; ++k) {
        RememberedHarmonics[k][0] = h[k];
        HarmonicEdits[k]->ShowValue(h[k], StrFixed(h[k], 12, 8));
    }
}

// A second click undoes the first, because the values replaced on screen move to column 1.
void TWigglerBDlg::OnClick_Reset(TObject*) {
    SwapRemembered();
    for (int k = 0; k < 6; ++k) {
        const double h = RememberedHarmonics[k][0];
        HarmonicEdits[k]->ShowValue(h, FloatToStr(h));
    }
}

// The result tells only how the dialog was closed: data saved in it are already in AuxWigglerSets
// and stay there either way.
void ExecWigglerBDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TWigglerBDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
