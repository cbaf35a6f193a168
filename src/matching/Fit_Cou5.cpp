// The decoupling dialog with normal-mode tune control.
#include "matching/Fit_Cou5.h"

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
#include "optics/SigmaMatrices.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {
// Longer than the list of the four-parameter dialog, because rows 5 and 6 take units with a
// quadrupole gradient. The launcher uses it for saving, reading back and erasing alike, so an
// added table needs to be entered only here.
const std::vector<int> DecouplingTuneKinds{114, 115, 109, 111};
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."
bool AcceptCoupling(int i) { return IsCouplingUnit(i); }
// Filter for the second inventory. It is the test that OnClick_Compute applies to rows 5 and 6, as
// AcceptCoupling is the one for rows 1 to 4.
bool AcceptGradient(int i) { return IsCouplingTuneUnit(i); }
}  // namespace

// Creates the controls in the order of the steps the user follows; the values come later from the
// OnCreate handler, which reads the current tunes and the inventory.
TDecoupMatrixQDlg::TDecoupMatrixQDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DecoupMatrixQDlg", "6-PARAMETER FIT TO DECOUPLE SINGLE-TURN MATRIX WITH TUNE CONTROL",
                   760, 752);
    b.Font("Arial", -12);
    auto changed = [this](TObject* s) { OnChange_EditBox(s); };

    GroupBox1 = b.GroupBox("GroupBox1", "1. ENTER POSITION IN LATTICE AND NORMAL MODE TUNES :", {8, 8, 744, 92});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label22", "Index of position where single-turn matrix is to be de-coupled =", {12, 20, 480, 20});
    Edit7 = g1.Edit("Edit7", {500, 16, 120, 24}).OnChange(changed);
    g1.Label("Label35", "Normal mode tune 1 (horizontal tune once decoupled), Q1  =", {12, 44, 480, 20});
    Edit1 = g1.Edit("Edit1", {500, 40, 120, 24}).OnClick(changed);
    g1.Label("Label36", "Normal mode tune 2 (vertical tune once decoupled), Q2  =", {12, 68, 480, 20});
    Edit2 = g1.Edit("Edit2", {500, 64, 120, 24}).OnClick(changed);

    GroupBox2 = b.GroupBox("GroupBox2", "2. CHOOSE 4 SKEW QUADS/SOLENOIDS :", {8, 106, 368, 132});
    GroupBox3 = b.GroupBox("GroupBox3", "3. CHOOSE 2 UNITS WITH QUAD. GRADIENT :", {384, 106, 368, 132});
    TListBox** lists[2] = {&ListBox1, &ListBox2};
    TGroupBox* listGroups[2] = {GroupBox2, GroupBox3};
    const char* listNames[2] = {"ListBox1", "ListBox2"};
    const char* noteNames[2][2] = {{"Label3", "Label4"}, {"Label37", "Label38"}};
    // Both inventories are built by one loop. The click handler captures k by value, since the
    // loop variable no longer exists when a click arrives.
    for (int k = 0; k < 2; ++k) {
        auto g = b.Inside(listGroups[k]);
        g.Label(noteNames[k][0], "EITHER click on unit in inventory", {12, 18, 340, 18});
        *lists[k] = g.ListBox(listNames[k], {12, 38, 344, 56}).OnClick([this, k](TObject* s) {
            if (k == 0) OnCkick_ListBox1(s);
            else OnClick_ListBox2(s);
        });
        g.Label(noteNames[k][1], "OR enter directly below the indices and increments to be used", {12, 96, 344, 32})
            .WordWrap(true);
    }

    GroupBox4 = b.GroupBox("GroupBox4", "4. UNITS/SERIES AND STEP-SIZES TO BE USED:", {8, 244, 744, 192});
    auto g4 = b.Inside(GroupBox4);
    const char* nth[6] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
    const char* unitEdit[6] = {"Edit3", "Edit4", "Edit9", "Edit12", "Edit8", "Edit14"};
    const char* stepEdit[6] = {"Edit5", "Edit6", "Edit10", "Edit13", "Edit11", "Edit15"};
    // This order fixes the meaning of the rows: 1 to 4 are coupling units, 5 and 6 gradient units.
    // UnitEdit and StepEdit repeat it and must be changed together with it.
    TEdit** units[6] = {&Edit3, &Edit4, &Edit9, &Edit12, &Edit8, &Edit14};
    TEdit** steps[6] = {&Edit5, &Edit6, &Edit10, &Edit13, &Edit11, &Edit15};
    for (int k = 0; k < 6; ++k) {
        const std::string pad = k < 2 ? "  =" : " =";
        // Unit and step share a line here. The tops run from 20 to 160, so the last box ends at
        // 184 inside the group height of 192.
        const int y = 20 + 28 * k;
        g4.Label("LabelU" + std::to_string(k + 1),
                 std::string("Index of ") + nth[k] + " unit or unit in " + nth[k] + " series" + pad, {12, y + 4, 290, 20});
        *units[k] = g4.Edit(unitEdit[k], {304, y, 80, 24}).OnClick(changed);
        g4.Label("LabelS" + std::to_string(k + 1), std::string("Step-size for ") + nth[k] + " unit/series" + pad,
                 {400, y + 4, 220, 20});
        *steps[k] = g4.Edit(stepEdit[k], {624, y, 108, 24}).OnClick(changed);
    }

    Button1 = b.Button("Button1", "(Re-) Compute", {310, 442, 140, 28})
                  .OnClick(this, &TDecoupMatrixQDlg::OnClick_Compute);

    GroupBox5 = b.GroupBox("GroupBox5", "STATUS OF OFF-AXIS MATRIX ELEMENTS:", {8, 476, 744, 104});
    auto g5 = b.Inside(GroupBox5);
    g5.Label("Label11", "Desired  =", {12, 38, 90, 20});
    g5.Label("Label14", "Obtained =", {12, 58, 90, 20});
    g5.Label("Label17", "Residuals =", {12, 78, 90, 20});
    const char* heads[6] = {"hv11", "hv12", "hv21", "hv22", "Q1 mode", "Q2 mode"};
    for (int k = 0; k < 6; ++k) {
        // Six columns, 106 apart: the last starts at 634 and ends at 734, within the group width
        // of 744.
        const int left = 104 + 106 * k;
        const std::string n = std::to_string(k + 1);
        g5.Label("LabelH" + n, heads[k], {left, 16, 100, 20}).Alignment(taRightJustify);
        Desired[k] = g5.Label("LabelD" + n, "", {left, 38, 100, 20}).Alignment(taRightJustify);
        Obtained[k] = g5.Label("LabelO" + n, "", {left, 58, 100, 20}).Alignment(taRightJustify);
        Residual[k] = g5.Label("LabelR" + n, "", {left, 78, 100, 20}).Alignment(taRightJustify);
    }

    OKBtn = b.Button("OKBtn", "OK - accept new values", {8, 588, 200, 30}, mrOk).Default();
    // Closes with mrCancel and needs no handler: the launcher restores the strengths after every
    // result other than 1.
    CancelBtn = b.Button("CancelBtn", "Reset original values", {216, 588, 200, 30}, mrCancel).Cancel();

    GroupBox6 = b.GroupBox("GroupBox6", "NOTES:", {8, 628, 744, 116});
    auto g6 = b.Inside(GroupBox6);
    g6.Label("Label1", "- In general, the matrices will only be decoupled at the specified point and for a limited "
                       "surrounding region.", {10, 18, 724, 32}).WordWrap(true);
    g6.Label("Label2", "- At other places in the ring, the effects of  coupling may still exist and may be stronger "
                       "than before.", {10, 50, 724, 32}).WordWrap(true);
    g6.Label("Label20", "- In particular, the closest coupling resonance to the working point may be stronger.",
             {10, 84, 724, 20});

    OnCreate = [this](TObject*) {
        SetTop(0);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        NextSkewSlot = 1;
        NextGradientSlot = 1;
        // Pairs each list with its filter: entry 0 fills ListBox1 with coupling units, entry 1
        // fills ListBox2 with gradient units.
        bool (*accept[2])(int) = {&AcceptCoupling, &AcceptGradient};
        TListBox* l[2] = {ListBox1, ListBox2};
        for (int k = 0; k < 2; ++k) {
            l[k]->SetSorted(false);
            l[k]->Items().Clear();
            for (const std::string& item : FitInventory(accept[k])) l[k]->Items().Add(item);
            l[k]->SetItemIndex(-1);
        }
        DecouplePosition = 1;
        Edit7->SetText("1");
        // The wanted tunes start at the present mode tunes, so a user who leaves the boxes alone
        // asks for decoupling with both tunes kept.
        Q1Wanted = TuneMode1;
        Q2Wanted = TuneMode2;
        Edit1->ShowValue(Q1Wanted, FitNumberText(Q1Wanted));
        Edit2->ShowValue(Q2Wanted, FitNumberText(Q2Wanted));
        for (int row = 1; row <= 6; ++row) {
            UnitEdit(row)->SetText("");
            StepEdit(row)->SetText("0.001");
        }
        // Only the four matrix elements have a fixed target. The desired tunes depend on Edit1 and
        // Edit2 and are shown after a fit.
        for (int k = 0; k < 4; ++k) Desired[k]->SetCaption("0.0");
        ClearResults();
    };
}

// Takes rows 1 to 6 without a range check; row 5 is Edit8, the first gradient unit.
TEdit* TDecoupMatrixQDlg::UnitEdit(int row) const {
    TEdit* e[6] = {Edit3, Edit4, Edit9, Edit12, Edit8, Edit14};
    return e[row - 1];
}

TEdit* TDecoupMatrixQDlg::StepEdit(int row) const {
    TEdit* e[6] = {Edit5, Edit6, Edit10, Edit13, Edit11, Edit15};
    return e[row - 1];
}

// Besides the results this blanks the two desired tunes, as they repeat the input of the last fit
// and not a constant.
void TDecoupMatrixQDlg::ClearResults() {
    for (int k = 0; k < 6; ++k) {
        Obtained[k]->SetCaption("");
        Residual[k]->SetCaption("");
    }
    Desired[4]->SetCaption("");
    Desired[5]->SetCaption("");
}

void TDecoupMatrixQDlg::OnChange_EditBox(TObject*) { ClearResults(); }

// Common to both lists, which differ only in the row and in the strength they pass. The index is
// the text before the underscore. The step is a thousandth of the absolute strength with a floor
// of 0.001: -2.5 gives 0.0025 and 0 gives 0.001, which keeps the suggested step away from zero.
void TDecoupMatrixQDlg::FillRow(int row, const std::string& entry, double strength) {
    UnitEdit(row)->SetText(entry.substr(0, entry.find('_')));
    StepEdit(row)->SetText(FitNumberText(std::max(0.001 * std::fabs(strength), 0.001)));
}

void TDecoupMatrixQDlg::OnCkick_ListBox1(TObject*) {
    const int index = ListBox1->ItemIndex();
    // ItemIndex is -1 when nothing is selected. Both this return and the one for an index outside
    // 1..N come before ClearResults, so such a click leaves results, rows and slot as they were.
    if (index < 0 || index >= ListBox1->Items().Count()) return;
    const std::string entry = ListBox1->Items()[index];
    const int i = InventoryPosition(entry);
    if (i < 1 || i > UnitCount) return;
    ClearResults();
    FillRow(NextSkewSlot, entry, CouplingStrength(i));
    // Cycles through 1 to 4 and never reaches the gradient rows.
    NextSkewSlot = NextSkewSlot % 4 + 1;
}

void TDecoupMatrixQDlg::OnClick_ListBox2(TObject*) {
    const int index = ListBox2->ItemIndex();
    if (index < 0 || index >= ListBox2->Items().Count()) return;
    const std::string entry = ListBox2->Items()[index];
    const int i = InventoryPosition(entry);
    if (i < 1 || i > UnitCount) return;
    ClearResults();
    // The slot is 1 or 2 and the rows are 5 or 6: slot 2 fills row 6, and the next click starts
    // again at row 5.
    FillRow(4 + NextGradientSlot, entry, GradientValue(i));
    NextGradientSlot = NextGradientSlot % 2 + 1;
}

// Reads and checks all input first, then runs the fit, shows its values and brings the sigma
// matrices up to date. No member is changed until the whole input has passed.
void TDecoupMatrixQDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    const int n = UnitCount;
    TDecouplingTuneRequest r;
    r.Q1 = in.Real(Edit1, CodeBadValue);
    r.Q2 = in.Real(Edit2, CodeBadValue);
    // Tunes must be strictly positive; there is no upper limit here, so a value above 1 passes
    // too.
    in.Require(r.Q1 > 0, CodeNotPositive, Edit1);
    in.Require(r.Q2 > 0, CodeNotPositive, Edit2);
    const int p = in.Integer(Edit7, CodeBadInteger);
    in.Require(p >= 1 && p <= n + 1, CodeOutOfRange, Edit7);
    for (int row = 1; row <= 6; ++row) r.Units[row - 1] = in.Integer(UnitEdit(row), CodeBadInteger);
    // Has to precede the test of the unit kind, which looks the index up in the lattice.
    for (int row = 1; row <= 6; ++row)
        in.Require(r.Units[row - 1] >= 1 && r.Units[row - 1] <= n, CodeOutOfRange, UnitEdit(row));
    const char* ordinal[6] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
    for (int row = 1; row <= 6; ++row) {
        const int u = r.Units[row - 1];
        // An earlier failure makes this true without a lookup, which protects both predicates from
        // indices out of range. With valid indices, row 4 must be a coupling unit and row 5 a
        // gradient unit.
        const bool fits = !in.Passed() || (row <= 4 ? IsCouplingUnit(u) : IsCouplingTuneUnit(u));
        in.Require(fits,
                   std::string(ordinal[row - 1]) + (row <= 4 ? " unit/series does not have a skew-grad. or axial field value."
                                                             : " unit/series does not have a k-gradient value."),
                   UnitEdit(row), "PLEASE RE-EDIT", MB_ICONERROR);
    }
    // The sign of a step is free, only zero is refused.
    for (int row = 1; row <= 6; ++row) {
        r.Steps[row - 1] = in.Real(StepEdit(row), CodeBadValue);
        in.Require(r.Steps[row - 1] != 0, CodeZeroStep, StepEdit(row));
    }
    if (!in.Passed()) return;
    // Stored after the last check, so refused input leaves the previous tunes and position in
    // place for the launcher.
    Q1Wanted = r.Q1;
    Q2Wanted = r.Q2;
    // The exit N+1 of a ring is the entrance of position 1: the one-turn matrix is the same.
    DecouplePosition = p > n ? 1 : p;
    // The fit gets the mapped position: with 120 units, an entered 121 is computed as 1.
    r.Position = DecouplePosition;

    Screen->SetCursor(crHourGlass);
    const TDecouplingTuneResult result = RunDecouplingTuneFit(r);
    // Values are shown and the sigma matrices recalculated only if the fit ran to a stable
    // solution. A ring that already matched, or an unstable one, skips the whole block.
    if (!result.AlreadyMatched && !result.Unstable) {
        for (int k = 0; k < 4; ++k) CouplingBlock[k] = result.Block[k];
        ShowNumber(Desired[4], Q1Wanted, FitNumberText(Q1Wanted));
        ShowNumber(Desired[5], Q2Wanted, FitNumberText(Q2Wanted));
        for (int k = 0; k < 4; ++k) {
            ShowNumber(Obtained[k], result.Block[k], FitNumberText(result.Block[k]));
            ShowNumber(Residual[k], -result.Block[k], FitNumberText(-result.Block[k]));
        }
        ShowNumber(Obtained[4], result.Modes[0], FitNumberText(result.Modes[0]));
        ShowNumber(Obtained[5], result.Modes[1], FitNumberText(result.Modes[1]));
        ShowNumber(Residual[4], result.Modes[0] - Q1Wanted, FitNumberText(result.Modes[0] - Q1Wanted));
        ShowNumber(Residual[5], result.Modes[1] - Q2Wanted, FitNumberText(result.Modes[1] - Q2Wanted));
        // The fit has changed the strengths, so sigma matrices from before it no longer describe
        // this ring.
        int status = 0;
        PeriodicSigma4(status);
        // A poor closure keeps complete results; a failure leaves no sigma matrices of the fitted ring.
        StatusFlags[SigmaValid] = SigmaUsable(status);
        // Comes after SigmaValid is set, because this call reuses status and would replace the
        // result of PeriodicSigma4. It runs only with RF on.
        if (RFOn) CalcLongTwiss(status, OwnerWindow);
    }
    // After a fit or an unstable result the next clicks start again at rows 1 and 5. If the ring
    // already matched, selection and slots stay where they were.
    if (!result.AlreadyMatched) {
        ListBox1->SetItemIndex(-1);
        ListBox2->SetItemIndex(-1);
        Edit7->SetFocus();
        NextSkewSlot = 1;
        NextGradientSlot = 1;
    }
    Screen->SetCursor(crDefault);
}

// Saves the four tables, runs the dialog and either drops the copies or restores from them. Unlike
// the four-parameter launcher, it does not ask whether a fit was computed.
void ExecDecoupMatrixQDlg(TComponent* owner, int& result, int& position) {
    SaveFitTables(DecouplingTuneKinds);
    auto d = MakeForm<TDecoupMatrixQDlg>(owner);
    // Must be set before ShowModal, since OnClick_Compute hands it to CalcLongTwiss while the
    // dialog is open.
    d->OwnerWindow = owner;
    // 1 is the mrOk of the OK button. The strengths then stay as they are, and only on this path
    // does the caller's position change.
    if (d->ShowModal() == 1) {
        position = d->DecouplePosition;
        EraseFitTables(DecouplingTuneKinds);
        result = 1;
        return;
    }
    // Any other way out reads the saved strengths back, each in the mode that reports a failure.
    if (!ReadBackFitTables(DecouplingTuneKinds)) {
        // The optics are not recalculated here, because the tables may hold a mixture of saved and
        // fitted strengths.
        result = 4;
        return;
    }
    int status = 0;
    // Optics and longitudinal functions must be rebuilt from the restored strengths. This also
    // happens after a cancel without any computation, and the result is then 3 as well.
    CalcCoupledOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                      StatusFlags[TengEdwardsValid], StatusFlags[SigmaValid]);
    CalcLongTwiss(status, owner);
    result = 3;
}

}  // namespace latticor
