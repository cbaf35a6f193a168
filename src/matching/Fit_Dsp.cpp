// The tune and dispersion fit dialogs.
#include "matching/Fit_Dsp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Layout.h"
#include "matching/DispersionFit.h"
#include "matching/FitCommon.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// The launcher passes this one list both to SaveFitTables before the dialog opens and to
// FitLauncherOutcome after it closes. A fit that changed a table of another kind would need that
// kind added here, or the change would fall outside what was saved.
const std::vector<int> DispersionFitKinds{109, 111, 132};
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."
// Indexed by slot - 1 to name the offending row in the message Compute shows for a unit without a
// gradient.
const char* const Ordinals[4] = {"First", "Second", "Third", "Fourth"};

// Plain function wrapper, so that FitInventory can take it as a filter. Compute applies the same
// IsGradientUnit test to typed indices.
bool AcceptGradient(int i) { return IsGradientUnit(i); }

}  // namespace

// Builds both variants from the parameter count m, which must be 3 or 4 because the name tables
// and the status arrays hold four entries. With m = 3 the fields Edit11, Edit12 and Edit13 keep
// their null initial value, so other methods must test Edit11 and stop their slot loops at m_.
TDxTuneFitDlg::TDxTuneFitDlg(TComponent* owner, int m) : TForm(owner), m_(m) {
    const bool four = m == 4;
    TFormBuilder b(*this, four ? "DxDDxTuneFitDlg" : "DxTuneFitDlg",
                   four ? "4-PARAMETER FIT FOR HORIZONTAL DISPERSION AND TUNES "
                        : "3-PARAMETER FIT FOR HORIZONTAL DISPERSION AND TUNES",
                   660, 640);
    b.Font("Arial", -12);
    // One handler serves all the edit boxes, so editing a target, a unit or a step blanks the
    // status table.
    auto changed = [this](TObject* s) { OnChange_EditBox(s); };

    GroupBox1 = b.GroupBox("GroupBox1", "ENTER DESIRED TUNES AND DISPERSION:", {8, 8, 644, 104});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label1", "Horizontal, Qx  =", {12, 22, 190, 20});
    Edit1 = g1.Edit("Edit1", {200, 18, 110, 24}).OnChange(changed);
    g1.Label("Label2", "Vertical, Qz  =", {12, 50, 190, 20});
    Edit2 = g1.Edit("Edit2", {200, 46, 110, 24}).OnChange(changed);
    g1.Label("Label22", "Index of position for Dx =", {330, 22, 190, 20});
    Edit7 = g1.Edit("Edit7", {520, 18, 110, 24}).OnChange(changed);
    g1.Label("Label23", "Horiz. dispersion, Dx =", {330, 50, 190, 20});
    Edit8 = g1.Edit("Edit8", {520, 46, 110, 24}).OnChange(changed);
    if (four) {
        g1.Label("Label20", "Horiz. disp. deriv.,dDx/ds =", {330, 78, 190, 20});
        Edit11 = g1.Edit("Edit11", {520, 74, 110, 24}).OnChange(changed);
    }

    GroupBox2 = b.GroupBox("GroupBox2", "CHOOSE FROM INVENTORY:", {8, 118, 644, 130});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label3", "EITHER click on unit in inventory", {12, 20, 280, 20});
    g2.Label("Label4", "OR enter directly below the indices and increments to be used", {12, 102, 600, 20});
    ListBox1 = g2.ListBox("ListBox1", {320, 16, 310, 80}).OnClick([this](TObject* s) { OnClick_ListBox1(s); });

    // The box grows with m: three parameters give 26 + 168 = 194 pixels and four give 250.
    // Everything below is placed relative to this height.
    const int unitsHeight = 26 + 56 * m;  // 2m rows of 28 pixels
    GroupBox3 = b.GroupBox("GroupBox3", "UNITS/SERIES AND STEP-SIZES TO BE USED:", {8, 254, 644, unitsHeight});
    auto g3 = b.Inside(GroupBox3);
    const char* unitLabels[4] = {four ? "Index of 1st unit or unit in 1st series  =" : "Index of 1st unit or unit in 1st sereis  =",
                                 "Index of 2nd unit or unit in 2nd series  =", "Index of 3rd unit or unit in 3rd series =",
                                 "Index of 4th unit or unit in 4th series ="};
    const char* unitNames[4] = {"Label5", "Label6", "Label24", "Label21"};
    const char* unitEdits[4] = {"Edit3", "Edit4", "Edit9", "Edit12"};
    const char* stepLabels[4] = {"Step-size for 1st unit/series  =", "Step-size for 2nd unit/series  =",
                                 "Step-size for 3rd unit/series =", "Step-size for 4th unit/series ="};
    const char* stepNames[4] = {"Label7", "Label8", "Label25", "Label26"};
    const char* stepEdits[4] = {"Edit5", "Edit6", "Edit10", "Edit13"};
    // Addresses of the member pointers, so that the loops below can assign the fields themselves.
    // With m = 3 the fourth entry is not written.
    TEdit** units[4] = {&Edit3, &Edit4, &Edit9, &Edit12};
    TEdit** steps[4] = {&Edit5, &Edit6, &Edit10, &Edit13};
    for (int k = 0; k < m; ++k) {
        const int top = 18 + 28 * k;
        TLabel* l = g3.Label(unitNames[k], unitLabels[k], {12, top + 4, 340, 20});
        if (k == 0) Label5 = l;
        *units[k] = g3.Edit(unitEdits[k], {360, top, 120, 24}).OnChange(changed);
    }
    for (int k = 0; k < m; ++k) {
        // The step rows follow the m unit rows. With m = 3 the first step row starts at 18 + 28 *
        // 3 = 102, right after the unit row at 74.
        const int top = 18 + 28 * (m + k);
        g3.Label(stepNames[k], stepLabels[k], {12, top + 4, 340, 20});
        *steps[k] = g3.Edit(stepEdits[k], {360, top, 120, 24}).OnChange(changed);
    }

    // With m = 3 this is 254 + 194 + 8 = 456, and with m = 4 it is 512.
    const int below = 254 + unitsHeight + 8;
    Button1 = b.Button("Button1", "(Re-) Compute", {260, below, 140, 28}).OnClick(this, &TDxTuneFitDlg::OnClick_Compute);

    GroupBox4 = b.GroupBox("GroupBox4", "STATUS:", {8, below + 36, 644, 104});
    auto g4 = b.Inside(GroupBox4);
    const char* heads[4] = {"Qx", "Qz", "Dx", "dDx/ds"};
    const char* headNames[4] = {"Label9", "Label10", "Label27", "Label31"};
    const char* desiredNames[4] = {"Label12", "Label13", "Label28", "Label32"};
    const char* obtainedNames[4] = {"Label15", "Label16", "Label29", "Label33"};
    const char* residualNames[4] = {"Label18", "Label19", "Label30", "Label34"};
    g4.Label("Label11", "Desired values  =", {12, 38, 150, 20});
    g4.Label("Label14", "Obtained values  =", {12, 58, 150, 20});
    g4.Label("Label17", "Residual errors  =", {12, 78, 150, 20});
    for (int k = 0; k < m; ++k) {
        const int left = 160 + 118 * k;
        Heads[k] = g4.Label(headNames[k], heads[k], {left, 16, 110, 20}).Alignment(taRightJustify);
        Desired[k] = g4.Label(desiredNames[k], "", {left, 38, 110, 20}).Alignment(taRightJustify);
        Obtained[k] = g4.Label(obtainedNames[k], "", {left, 58, 110, 20}).Alignment(taRightJustify);
        Residual[k] = g4.Label(residualNames[k], "", {left, 78, 110, 20}).Alignment(taRightJustify);
    }

    const int buttons = below + 36 + 112;
    OKBtn = b.Button("OKBtn", "OK - accept new values", {140, buttons, 180, 28}, mrOk).Default();
    // Unlike OK, this button carries no modal result of its own. OnClick_Reset chooses one,
    // because the answer depends on whether a fit was run.
    CancelBtn = b.Button("CancelBtn", "Reset original values", {340, buttons, 180, 28})
                    .Cancel()
                    .OnClick(this, &TDxTuneFitDlg::OnClick_Reset);
    // Replaces the provisional height of 640 given to the builder: 642 for three parameters, 698
    // for four.
    SetClientHeight(buttons + 38);

    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        Populate();
    };
}

// Slots count from 1 and are not range-checked. The box numbers are not consecutive, hence the
// table. Slot 4 yields null in the three-parameter dialog.
TEdit* TDxTuneFitDlg::UnitEdit(int slot) const {
    TEdit* e[4] = {Edit3, Edit4, Edit9, Edit12};
    return e[slot - 1];
}

TEdit* TDxTuneFitDlg::StepEdit(int slot) const {
    TEdit* e[4] = {Edit5, Edit6, Edit10, Edit13};
    return e[slot - 1];
}

// Starts the targets at the present tunes and at the dispersion of position 1, so the user edits
// away from the current optics. FitComputed is cleared here, which makes a Reset before the first
// Compute report "unchanged".
void TDxTuneFitDlg::Populate() {
    NextUnitSlot = 1;
    FitComputed = false;
    for (TEdit* e : {Edit1, Edit2, Edit8, Edit11})
        if (e) e->SetColor(static_cast<TColor>(0x00FFFFDD));
    ListBox1->SetSorted(false);
    ListBox1->Items().Clear();
    for (const std::string& item : FitInventory(&AcceptGradient)) ListBox1->Items().Add(item);
    ListBox1->SetItemIndex(-1);
    DesiredQx = TuneX;
    DesiredQz = TuneZ;
    DxPosition = 1;
    // Dx and its derivative are taken at position 1 to match the "1" put in Edit7. Editing the
    // position later does not reload them; the user must enter the values wanted there.
    DesiredDx = DispX[1];
    DesiredDDx = DispPrimeX[1];
    Edit1->ShowValue(DesiredQx, FitNumberText(DesiredQx));
    Edit2->ShowValue(DesiredQz, FitNumberText(DesiredQz));
    Edit7->SetText("1");
    Edit8->ShowValue(DesiredDx, FitNumberText(DesiredDx));
    if (Edit11) Edit11->ShowValue(DesiredDDx, FitNumberText(DesiredDDx));
    for (int slot = 1; slot <= m_; ++slot) {
        UnitEdit(slot)->SetText("");
        StepEdit(slot)->SetText("0.001");
    }
    ClearStatus();
}

// Empties the first m_ columns, which are the ones the constructor created; the label pointers
// beyond them are null.
void TDxTuneFitDlg::ClearStatus() {
    for (int k = 0; k < m_; ++k)
        for (TLabel* l : {Desired[k], Obtained[k], Residual[k]}) l->SetCaption("");
}

// Results on display belong to the inputs of the last Compute, so an edit removes them rather than
// leaving them beside different inputs.
void TDxTuneFitDlg::OnChange_EditBox(TObject*) { ClearStatus(); }

// Copies the clicked unit into the next slot together with a proposed step. A return of 0 means
// there is no unit to take, and the slot does not advance.
void TDxTuneFitDlg::OnClick_ListBox1(TObject*) {
    std::string entry;
    const int i = ClickedInventoryUnit(*ListBox1, entry, [this] { ClearStatus(); });
    if (i == 0) return;
    // The index is the text before the first underscore. An entry without one is taken whole,
    // since find then returns npos.
    UnitEdit(NextUnitSlot)->SetText(entry.substr(0, entry.find('_')));
    // A thousandth of the gradient's magnitude, but at least 0.001: a gradient of -2.5 proposes
    // 0.0025, and 0.4 proposes 0.001 instead of 0.0004. The floor also gives a unit at zero
    // gradient a step that Compute accepts.
    StepEdit(NextUnitSlot)->SetText(FitNumberText(std::max(0.001 * std::fabs(GradientValue(i)), 0.001)));
    // Cycles through 1..m_: with three slots, 1 goes to 2 and 3 goes to 3 % 3 + 1 = 1, so a fourth
    // click overwrites the first slot.
    NextUnitSlot = NextUnitSlot % m_ + 1;
}

// Reads and checks all inputs through one TInputCheck, runs the fit, then shows the values
// reached. Indices are read first, then checked for range, then for a gradient, since each test
// relies on the one before it.
void TDxTuneFitDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    const double qx = in.Expression(Edit1, CodeBadValue);
    const double qz = in.Expression(Edit2, CodeBadValue);
    if (in.Passed()) {
        DesiredQx = qx;
        DesiredQz = qz;
    }
    in.Require(qx > 0, CodeNotPositive, Edit1);
    in.Require(qz > 0, CodeNotPositive, Edit2);
    const int p = in.Integer(Edit7, CodeBadInteger);
    if (in.Passed()) DxPosition = p;
    // Positions run one further than units: with 10 units, 11 is a valid position but not a valid
    // unit index.
    in.Require(p >= 1 && p <= UnitCount + 1, CodeOutOfRange, Edit7);
    const double dx = in.Expression(Edit8, CodeBadValue);
    // The three-parameter dialog has no derivative box. The 0 is a filler that does not reach the
    // request, because just m_ targets are copied.
    const double ddx = Edit11 ? double(in.Expression(Edit11, CodeBadValue)) : 0.0;
    if (in.Passed()) {
        DesiredDx = dx;
        DesiredDDx = ddx;
    }
    int units[4] = {0, 0, 0, 0};
    for (int slot = 1; slot <= m_; ++slot) units[slot - 1] = in.Integer(UnitEdit(slot), CodeBadInteger);
    for (int slot = 1; slot <= m_; ++slot)
        in.Require(units[slot - 1] >= 1 && units[slot - 1] <= UnitCount, CodeOutOfRange, UnitEdit(slot));
    // Once an earlier check has failed, the condition short-circuits to true, so IsGradientUnit is
    // not called with an unread or out-of-range index.
    for (int slot = 1; slot <= m_; ++slot)
        in.Require(!in.Passed() || IsGradientUnit(units[slot - 1]),
                   std::string(Ordinals[slot - 1]) + " unit/series does not have a k-gradient value.",
                   UnitEdit(slot), "PLEASE RE-EDIT", MB_ICONERROR);
    double steps[4] = {0, 0, 0, 0};
    for (int slot = 1; slot <= m_; ++slot) steps[slot - 1] = in.Real(StepEdit(slot), CodeBadValue);
    // Zero is refused, but a negative step passes.
    for (int slot = 1; slot <= m_; ++slot) in.Require(steps[slot - 1] != 0, CodeZeroStep, StepEdit(slot));
    if (!in.Passed()) return;

    Screen->SetCursor(crHourGlass);
    // Set before the fit and regardless of its result, so Reset asks for the saved strengths even
    // after an unsuccessful fit.
    FitComputed = true;
    TDispersionFitRequest r;
    r.Count = m_;
    r.DxPosition = DxPosition;
    // The order Qx, Qz, Dx, dDx/ds must match that of FitQuantities and of the status columns,
    // since all three are paired by index.
    const double desired[4] = {DesiredQx, DesiredQz, DesiredDx, DesiredDDx};
    for (int k = 0; k < m_; ++k) {
        r.Units[k] = units[k];
        r.Steps[k] = steps[k];
        r.Desired[k] = desired[k];
    }
    LastFitResult = RunDispersionFit(r);
    double obtained[4];
    // The obtained values come from a separate call after the fit, not from its return code. Just
    // the first m_ entries are used below.
    FitQuantities(m_, DxPosition, obtained);
    for (int k = 0; k < m_; ++k) {
        ShowNumber(Desired[k], desired[k], FitNumberText(desired[k]));
        ShowNumber(Obtained[k], obtained[k], FitNumberText(obtained[k]));
        // Residuals are obtained minus desired: a tune of 4.2499 against a wanted 4.25 shows
        // -0.0001.
        ShowNumber(Residual[k], obtained[k] - desired[k], FitNumberText(obtained[k] - desired[k]));
    }
    ListBox1->SetItemIndex(-1);
    Edit1->SetFocus();
    // The next inventory click starts a new selection at the first slot.
    NextUnitSlot = 1;
    Screen->SetCursor(crDefault);
}

// 3 asks the launcher to restore and 2 says nothing was changed.
void TDxTuneFitDlg::OnClick_Reset(TObject*) { SetModalResult(FitComputed ? 3 : 2); }

namespace {
// A template because MakeForm needs the concrete dialog class. The tables must be saved before the
// dialog is shown, since Compute runs the fit while it is open, and the form must outlive
// ShowModal because FitComputed is read afterwards.
template <class Dialog>
void RunDispersionDialog(TComponent* owner, int& outcome) {
    SaveFitTables(DispersionFitKinds);
    auto d = MakeForm<Dialog>(owner);
    const int result = d->ShowModal();
    outcome = FitLauncherOutcome(result, d->FitComputed, DispersionFitKinds);
}
}  // namespace

void ExecDxTuneFitDlg(TComponent* owner, int& outcome) { RunDispersionDialog<TDxTuneFitDlg>(owner, outcome); }
void ExecDxDDxTuneFitDlg(TComponent* owner, int& outcome) { RunDispersionDialog<TDxDDxTuneFitDlg>(owner, outcome); }

}  // namespace latticor
