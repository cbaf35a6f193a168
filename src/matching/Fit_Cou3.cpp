// The decoupling dialog.
#include "matching/Fit_Cou3.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "matching/CouplingFit.h"
#include "matching/DecouplingFit.h"
#include "matching/FitCommon.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {
// Saving, reading back and erasing must all get this same list. A table that the fit changes but
// the list lacks would keep its fitted values after a reset.
const std::vector<int> DecouplingKinds{114, 115};
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."
// Filter for the inventory list. OnClick_Compute applies the same IsCouplingUnit test, so a unit
// offered here also passes there, while typed indices are tested only there.
bool AcceptCoupling(int i) { return IsCouplingUnit(i); }
}  // namespace

// Builds the controls once and leaves all starting values to the OnCreate handler at the end,
// which needs the boxes, labels and list to exist already.
TDecoupMatrixDlg::TDecoupMatrixDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DecoupMatrixDlg", "4-PARAMETER FIT TO DECOUPLE SINGLE-TURN MATRIX", 660, 740);
    b.Font("Arial", -12);
    // Shared by the position, unit and step boxes: an edit in one of them blanks the results, so
    // the status group does not show numbers that belong to other input.
    auto changed = [this](TObject* s) { OnChange_EditBox(s); };

    GroupBox1 = b.GroupBox("GroupBox1", "1. ENTER POSITION IN LATTICE :", {8, 8, 644, 56});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label22", "Index of position where single-turn matrix is to be de-coupled =", {12, 24, 460, 20});
    Edit7 = g1.Edit("Edit7", {480, 20, 110, 24}).OnChange(changed);

    GroupBox2 = b.GroupBox("GroupBox2", "2. CHOOSE SKEW QUADS OR SOLENOIDS :", {8, 70, 644, 130});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label3", "EITHER click on unit in inventory", {12, 20, 280, 20});
    g2.Label("Label4", "OR enter directly below the indices and increments to be used", {12, 102, 600, 20});
    ListBox1 = g2.ListBox("ListBox1", {320, 16, 310, 80}).OnClick([this](TObject* s) { OnClick_ListBox1(s); });

    // Rows of 26 pixels, so that the dialog fits a screen of 768 lines.
    GroupBox3 = b.GroupBox("GroupBox3", "3. UNITS/SERIES AND STEP-SIZES TO BE USED:", {8, 206, 644, 232});
    auto g3 = b.Inside(GroupBox3);
    const char* unitText[4] = {"Index of 1st unit or unit in 1st series  =", "Index of 2nd unit or unit in 2nd series  =",
                               "Index of 3rd unit or unit in 3rd series =", "Index of 4th unit or unit in 4th series ="};
    const char* unitLabel[4] = {"Label5", "Label6", "Label24", "Label21"};
    const char* unitEdit[4] = {"Edit3", "Edit4", "Edit9", "Edit12"};
    const char* stepText[4] = {"Step-size for 1st unit/series  =", "Step-size for 2nd unit/series  =",
                               "Step-size for 3rd unit/series =", "Step-size for 4th unit/series ="};
    const char* stepLabel[4] = {"Label7", "Label8", "Label25", "Label26"};
    const char* stepEdit[4] = {"Edit5", "Edit6", "Edit10", "Edit13"};
    // Addresses of the member pointers, so that the loop can store each new box in its member. The
    // box numbers do not follow the rows: row 3 is Edit9 with Edit10.
    TEdit** units[4] = {&Edit3, &Edit4, &Edit9, &Edit12};
    TEdit** steps[4] = {&Edit5, &Edit6, &Edit10, &Edit13};
    // The four unit rows come first and the four step rows below them. Unit boxes start at 18, 44,
    // 70 and 96, step boxes at 122 to 200, and the last one ends at 224 inside the group height of
    // 232.
    for (int k = 0; k < 4; ++k) {
        g3.Label(unitLabel[k], unitText[k], {12, 22 + 26 * k, 340, 20});
        *units[k] = g3.Edit(unitEdit[k], {360, 18 + 26 * k, 120, 24}).OnChange(changed);
        g3.Label(stepLabel[k], stepText[k], {12, 22 + 26 * (4 + k), 340, 20});
        *steps[k] = g3.Edit(stepEdit[k], {360, 18 + 26 * (4 + k), 120, 24}).OnChange(changed);
    }

    Button1 = b.Button("Button1", "(Re-) Compute", {260, 446, 140, 28}).OnClick(this, &TDecoupMatrixDlg::OnClick_Compute);

    GroupBox4 = b.GroupBox("GroupBox4", "STATUS OF OFF-AXIS MATRIX ELEMENTS:", {8, 482, 644, 104});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("Label11", "Desired values  =", {12, 38, 150, 20});
    g4.Label("Label14", "Obtained values  =", {12, 58, 150, 20});
    g4.Label("Label17", "Residual errors  =", {12, 78, 150, 20});
    const char* heads[4] = {"hv11", "hv12", "hv21", "hv22"};
    const char* headNames[4] = {"Label9", "Label10", "Label27", "Label31"};
    const char* desiredNames[4] = {"Label12", "Label13", "Label28", "Label32"};
    const char* obtainedNames[4] = {"Label15", "Label16", "Label29", "Label33"};
    const char* residualNames[4] = {"Label18", "Label19", "Label30", "Label34"};
    for (int k = 0; k < 4; ++k) {
        // Columns start at 160, 278, 396 and 514; the last ends at 624 within the group width of
        // 644.
        const int left = 160 + 118 * k;
        g4.Label(headNames[k], heads[k], {left, 16, 110, 20}).Alignment(taRightJustify);
        Desired[k] = g4.Label(desiredNames[k], "0.0", {left, 38, 110, 20}).Alignment(taRightJustify);
        Obtained[k] = g4.Label(obtainedNames[k], "", {left, 58, 110, 20}).Alignment(taRightJustify);
        Residual[k] = g4.Label(residualNames[k], "", {left, 78, 110, 20}).Alignment(taRightJustify);
    }

    Button2 = b.Button("Button2", "OK - accept new values", {8, 594, 180, 30}, mrOk).Default();
    // Has no modal result of its own: the handler picks it from whether a fit has run. Cancel()
    // sends Esc the same way.
    Button3 = b.Button("Button3", "Reset original values", {196, 594, 180, 30})
                  .Cancel()
                  .OnClick(this, &TDecoupMatrixDlg::OnClick_Reset);
    GroupBox5 = b.GroupBox("GroupBox5", "NOTES:", {8, 632, 644, 100});
    auto g5 = b.Inside(GroupBox5);
    g5.Label("Label1", "- In general, the matrices will only be decoupled at the specified point and for a limited "
                       "surrounding region.", {10, 16, 624, 30}).WordWrap(true);
    g5.Label("Label2", "- At other places in the ring, the effects of  coupling may still exist and may be stronger "
                       "than before.", {10, 46, 624, 30}).WordWrap(true);
    g5.Label("Label20", "- In particular, the closest coupling resonance to the working point may be stronger.",
             {10, 76, 624, 20});

    // Starting state. DecoupPosition and the text of Edit7 are both 1 and have to agree, because
    // the launcher reads the member and not the box.
    OnCreate = [this](TObject*) {
        SetPosition(poScreenCenter);
        NextUnitSlot = 1;
        DecoupPosition = 1;
        ListBox1->SetSorted(false);
        ListBox1->Items().Clear();
        for (const std::string& item : FitInventory(&AcceptCoupling)) ListBox1->Items().Add(item);
        ListBox1->SetItemIndex(-1);
        Edit7->SetText("1");
        for (int row = 1; row <= 4; ++row) {
            UnitEdit(row)->SetText("");
            StepEdit(row)->SetText("0.001");
        }
        for (TLabel* l : Desired) l->SetCaption("0.0");
        ClearResults();
    };
}

// Rows count from 1 as in the dialog text, the array from 0. There is no range check, so a row
// outside 1..4 would read past the array.
TEdit* TDecoupMatrixDlg::UnitEdit(int row) const {
    TEdit* e[4] = {Edit3, Edit4, Edit9, Edit12};
    return e[row - 1];
}

TEdit* TDecoupMatrixDlg::StepEdit(int row) const {
    TEdit* e[4] = {Edit5, Edit6, Edit10, Edit13};
    return e[row - 1];
}

// The desired captions stay, since the target of all four elements is the constant 0.0.
void TDecoupMatrixDlg::ClearResults() {
    for (int k = 0; k < 4; ++k) {
        Obtained[k]->SetCaption("");
        Residual[k]->SetCaption("");
    }
}

void TDecoupMatrixDlg::OnChange_EditBox(TObject*) { ClearResults(); }

// Copies a clicked unit into the next row. A return of 0 means that there is no unit to take, and
// then neither the rows nor the slot change.
void TDecoupMatrixDlg::OnClick_ListBox1(TObject*) {
    std::string entry;
    const int i = ClickedInventoryUnit(*ListBox1, entry, [this] { ClearResults(); });
    if (i == 0) return;
    // The index is the text before the first underscore: "12_ABC" gives "12". Without an
    // underscore the whole entry is taken.
    UnitEdit(NextUnitSlot)->SetText(entry.substr(0, entry.find('_')));
    // A thousandth of the present strength, but at least 0.001: strength 5 gives 0.005, strength
    // 0.5 gives 0.001. The floor also keeps a unit of zero strength from getting the zero step
    // that Compute refuses.
    StepEdit(NextUnitSlot)->SetText(FitNumberText(std::max(0.001 * std::fabs(CouplingStrength(i)), 0.001)));
    // Runs 1, 2, 3, 4 and back to 1, so a fifth click overwrites the first row.
    NextUnitSlot = NextUnitSlot % 4 + 1;
}

void TDecoupMatrixDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    const int n = UnitCount;
    const int p = in.Integer(Edit7, CodeBadInteger);
    // N+1 is allowed as well: with 120 units, 121 is accepted and 122 refused.
    in.Require(p >= 1 && p <= n + 1, CodeOutOfRange, Edit7);
    if (!in.Passed()) return;
    // The exit N+1 of a ring is the entrance of position 1: the one-turn matrix is the same.
    DecoupPosition = p > n ? 1 : p;
    const char* ordinal[4] = {"First", "Second", "Third", "Fourth"};
    TDecouplingRequest r;
    r.Position = p;
    for (int row = 1; row <= 4; ++row) r.Units[row - 1] = in.Integer(UnitEdit(row), CodeBadInteger);
    for (int row = 1; row <= 4; ++row)
        in.Require(r.Units[row - 1] >= 1 && r.Units[row - 1] <= n, CodeOutOfRange, UnitEdit(row));
    // The kind of unit is looked up only while all checks so far have passed. After a failure the
    // condition is true at once, so IsCouplingUnit never gets an index outside 1..N and no second
    // message is raised.
    for (int row = 1; row <= 4; ++row)
        in.Require(!in.Passed() || IsCouplingUnit(r.Units[row - 1]),
                   std::string(ordinal[row - 1]) + " unit/series does not have a skew-grad. or axial field value.",
                   UnitEdit(row), "PLEASE RE-EDIT", MB_ICONERROR);
    for (int row = 1; row <= 4; ++row) r.Steps[row - 1] = in.Real(StepEdit(row), CodeBadValue);
    // Only zero is refused; a negative step such as -0.001 passes.
    for (int row = 1; row <= 4; ++row) in.Require(r.Steps[row - 1] != 0, CodeZeroStep, StepEdit(row));
    if (!in.Passed()) return;

    // Set before the fit starts, because from here on the strengths may differ from the saved ones
    // and leaving without OK has to restore them.
    FitComputed = true;
    Screen->SetCursor(crHourGlass);
    const TDecouplingResult result = RunDecouplingFit(r);
    // The residual is desired minus obtained with a desired value of zero: an obtained 0.002 shows
    // as -0.002.
    for (int k = 0; k < 4; ++k) {
        ShowNumber(Obtained[k], result.Block[k], FitNumberText(result.Block[k]));
        ShowNumber(Residual[k], -result.Block[k], FitNumberText(-result.Block[k]));
    }
    // Prepares another round: the next click in the inventory fills row 1 again.
    ListBox1->SetItemIndex(-1);
    Edit7->SetFocus();
    NextUnitSlot = 1;
    Screen->SetCursor(crDefault);
}

// Restores nothing itself. It closes the dialog with 3 after a computation or 2 without one, and
// the launcher acts on that.
void TDecoupMatrixDlg::OnClick_Reset(TObject*) { SetModalResult(FitComputed ? 3 : 2); }

// The tables are saved before the dialog can change them. Afterwards the copies are either erased,
// when the present strengths stay, or read back.
void ExecDecoupMatrixDlg(TComponent* owner, int& outcome, int& position) {
    SaveFitTables(DecouplingKinds);
    auto d = MakeForm<TDecoupMatrixDlg>(owner);
    const int result = d->ShowModal();
    // FitComputed is passed beside the modal result because the window's close box bypasses
    // OnClick_Reset, the one place that tells the two cases apart.
    if (!FitGivesStrengthsBack(result, d->FitComputed)) {
        EraseFitTables(DecouplingKinds);
        outcome = FitKeptOutcome(result);
        // The caller's position is written on acceptance only; with the other outcomes it keeps
        // its old value.
        if (outcome == FitAccepted) position = d->DecoupPosition;
        return;
    }
    // Leaves before the optics are recalculated, as the strengths are then not known to be the
    // original ones.
    if (!ReadBackFitTables(DecouplingKinds)) {
        outcome = FitRestoreFailed;
        return;
    }
    int status = 0;
    // Must follow the read-back: the optics left by the fit belong to the fitted strengths and
    // have to be recalculated from the restored ones.
    CalcCoupledOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                      StatusFlags[TengEdwardsValid], StatusFlags[SigmaValid]);
    CalcLongTwiss(status, owner);
    outcome = FitRestored;
}

}  // namespace latticor
