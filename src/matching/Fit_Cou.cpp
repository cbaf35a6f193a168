// The coupling fit dialogs.
#include "matching/Fit_Cou.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "matching/CouplingFit.h"
#include "matching/FitCommon.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Holds the two dialogs of the coupling fit and their launchers. The first chooses which pairs of
// quantities to fit (difference resonance, sum resonance, tunes) and the harmonic or summed mode
// of each resonance; its launcher hands the three choices back, and the second launcher passes
// them to the fit dialog. That dialog collects targets, units and steps, checks them and calls
// RunCouplingFit. The strength tables of these kinds are saved before the fit dialog exists, then
// either erased or read back, so saving, erasing and reading must use this one list.
const std::vector<int> CouplingFitKinds{114, 115, 109, 111};
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."

// Right-aligns the integer in 5 characters, so 3 becomes four blanks and "3"; longer numbers are
// not cut, and 16 bytes hold any 32-bit value.
std::string HarmonicText(int p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", p);
    return buf;
}

// Wrappers in the form FitInventory takes as its test, one for each inventory list.
bool AcceptCoupling(int i) { return IsCouplingUnit(i); }
bool AcceptTuneUnit(int i) { return IsCouplingTuneUnit(i); }

}  // namespace

// ---- Choice dialog ----------------------------------------------------------------------------------------------

TFitCoupQxzDlg::TFitCoupQxzDlg(TComponent* owner) : TForm(owner) {
    // Both resonance panels come from one table; the state of the choices is set in OnCreate, not
    // here.
    TFormBuilder b(*this, "FitCoupQxzDlg", "2 TO 6  PARAMETER  FITTING  FOR  COUPLING", 700, 560);
    b.Font("Arial", -12);
    GroupBox4 = b.GroupBox("GroupBox4", "1. SELECT ANY COMBINATION FOR FITTING :", {8, 8, 684, 100});
    auto g4 = b.Inside(GroupBox4);
    CheckBox1 = g4.CheckBox("CheckBox1", "Difference coupling resonance                      (Allow 2 variables)",
                            {16, 20, 640, 22})
                    .OnClick(this, &TFitCoupQxzDlg::OnClick_CheckBox1);
    CheckBox2 = g4.CheckBox("CheckBox2", "Sum coupling resonance                                 (Allow 2 variables)",
                            {16, 44, 640, 22})
                    .OnClick(this, &TFitCoupQxzDlg::OnClick_CheckBox2);
    CheckBox3 = g4.CheckBox("CheckBox3", "Tunes, Qx, Qz  (uncoupled)                            (Allow 2 variables)",
                            {16, 68, 640, 22});

    GroupBox3 = b.GroupBox("GroupBox3", "2. GIVE  DETAILS OF RESONANCES :", {8, 114, 684, 270});
    auto g3 = b.Inside(GroupBox3);
    // One resonance panel as data. The control entries are pointers to the dialog's member
    // pointers, so the loop below can create each control and store it in its member.
    struct TSide {
        TGroupBox** box;
        const char *boxName, *caption;
        TRadioButton **single, **summed;
        const char *singleName, *summedName;
        TLabel **nearest, **equation, **note, **summedNote;
        const char *nearestName, *equationName, *noteName, *summedNoteName;
        const char *nearestText, *equationText, *summedText;
        TEdit** edit;
        const char* editName;
        int left;
        void (TFitCoupQxzDlg::*onSingle)(TObject*);
        void (TFitCoupQxzDlg::*onSummed)(TObject*);
    };
    // The two rows must match the member order of TSide, since they are filled by position.
    const TSide sides[2] = {
        {&GroupBox1, "GroupBox1", "DIFFERENCE RESONANCE:", &RadioButton1, &RadioButton2, "RadioButton1",
         "RadioButton2", &Label1, &Label2, &Label3, &Label4, "Label1", "Label2", "Label3", "Label4",
         "The nearest difference coupling resonance is :", "Qx - Qz = ",
         "In this mode, all azimuthal harmonics from plus infinity to minus infinity are summed for the 2nd order "
         "difference family. ",
         &Edit1, "Edit1", 8, &TFitCoupQxzDlg::OnClick_RadioButton1, &TFitCoupQxzDlg::OnClick_RadioButton2},
        {&GroupBox2, "GroupBox2", "SUM RESONANCE:", &RadioButton3, &RadioButton4, "RadioButton3", "RadioButton4",
         &Label5, &Label6, &Label7, &Label8, "Label5", "Label6", "Label7", "Label8",
         "The nearest sum coupling resonance is :", "Qx + Qz = ",
         "In this mode, all azimuthal harmonics from plus infinity to minus infinity are summed for the 2nd order "
         "sum family. ",
         &Edit2, "Edit2", 344, &TFitCoupQxzDlg::OnClick_RadioButton3, &TFitCoupQxzDlg::OnClick_RadioButton4},
    };
    for (const TSide& s : sides) {
        *s.box = g3.GroupBox(s.boxName, s.caption, {s.left, 18, 332, 244});
        // Controls made through g belong to the panel created just above, so their coordinates
        // start at that panel.
        auto g = g3.Inside(*s.box);
        *s.single = g.RadioButton(s.singleName, "'Single' resonance mode", {10, 18, 300, 22}).OnClick(this, s.onSingle);
        *s.nearest = g.Label(s.nearestName, s.nearestText, {28, 42, 296, 18});
        *s.equation = g.Label(s.equationName, s.equationText, {28, 66, 90, 18});
        *s.edit = g.Edit(s.editName, {120, 62, 70, 24});
        *s.note = g.Label(s.noteName, "Edit constant if you wish to calculate another member of the same family. ",
                          {28, 90, 296, 36})
                      .WordWrap(true);
        *s.summed = g.RadioButton(s.summedName, "'Summed' resonance mode", {10, 134, 300, 22}).OnClick(this, s.onSummed);
        *s.summedNote = g.Label(s.summedNoteName, s.summedText, {28, 158, 296, 72}).WordWrap(true);
    }

    OKBtn = b.Button("OKBtn", "Next", {230, 392, 110, 28}, mrOk).Default().OnClick(this, &TFitCoupQxzDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {360, 392, 110, 28}, mrCancel).Cancel();

    GroupBox5 = b.GroupBox("GroupBox5", "NOTES :", {8, 428, 684, 124});
    auto g5 = b.Inside(GroupBox5);
    g5.Label("Label9",
             " - Two-variable fitting is fast and reliable.  Four-variable fitting also works well.  Six-variable "
             "fitting is more sensitive.",
             {10, 18, 664, 20});
    g5.Label("Label11", "- For six-paramter fitting, fit coupling first, then add the tunes for the fine adjustment.",
             {10, 40, 664, 20});
    g5.Label("Label10",
             "- Fitting uses the underlying uncoupled tunes.  These are easier to compute than the Teng-Edwards "
             "tunes.  However,  the routine is mainly conceived for compensating coupling and the uncoupled tunes "
             "are easier to understand.",
             {10, 62, 664, 56})
        .WordWrap(true);

    // Resets every choice at each opening, so a former selection does not carry over.
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        for (TCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->SetChecked(false);
        FitGroupDiff = FitGroupSum = FitGroupTunes = false;
        DiffResSummed = SumResSummed = false;
        // Nearest integers, halves to the even neighbour.
        DiffResonanceP = static_cast<int>(std::nearbyint(TuneX - TuneZ));
        // With TuneX = 6.27 and TuneZ = 6.21 the difference 0.06 proposes harmonic 0 and the sum
        // 12.48 proposes 12.
        SumResonanceP = static_cast<int>(std::nearbyint(TuneX + TuneZ));
        Edit1->SetText(HarmonicText(DiffResonanceP));
        Edit2->SetText(HarmonicText(SumResonanceP));
        // The resonance details stay hidden and disabled until one of the first two boxes is
        // ticked.
        for (TGroupBox* g : {GroupBox1, GroupBox2, GroupBox3}) g->SetVisible(false);
        for (TControl* c : std::initializer_list<TControl*>{RadioButton1, RadioButton2, RadioButton3, RadioButton4,
                                                            Label1, Label2, Label3, Label4, Label5, Label6, Label7,
                                                            Label8, Edit1, Edit2})
            c->SetEnabled(false);
    };
}

// The first tick selects the single mode and reveals the panel. Clearing the tick only disables
// the controls: the panel stays visible and the chosen mode is kept for the next tick.
void TFitCoupQxzDlg::OnClick_CheckBox1(TObject*) {
    const bool on = CheckBox1->Checked();
    // True only while no mode has been chosen, so a later tick does not overwrite the user's mode.
    if (on && !RadioButton1->Checked() && !RadioButton2->Checked()) {
        RadioButton1->SetChecked(true);
        GroupBox3->SetVisible(true);
        GroupBox1->SetVisible(true);
    }
    for (TControl* c : std::initializer_list<TControl*>{RadioButton1, RadioButton2, Label1, Label2, Edit1, Label3, Label4})
        c->SetEnabled(on);
}

// Works as OnClick_CheckBox1 does, for the sum resonance; either handler can be the one that
// reveals the common GroupBox3.
void TFitCoupQxzDlg::OnClick_CheckBox2(TObject*) {
    const bool on = CheckBox2->Checked();
    if (on && !RadioButton3->Checked() && !RadioButton4->Checked()) {
        RadioButton3->SetChecked(true);
        GroupBox3->SetVisible(true);
        GroupBox2->SetVisible(true);
    }
    for (TControl* c : std::initializer_list<TControl*>{RadioButton3, RadioButton4, Label5, Label6, Edit2, Label7, Label8})
        c->SetEnabled(on);
}

// A single resonance needs its harmonic, so the constant can be edited.
void TFitCoupQxzDlg::OnClick_RadioButton1(TObject*) {
    Edit1->SetEnabled(true);
    Label2->SetEnabled(true);
}
// The summed mode takes all harmonics together, and OnClick_OK does not read the constant then.
void TFitCoupQxzDlg::OnClick_RadioButton2(TObject*) {
    Edit1->SetEnabled(false);
    Label2->SetEnabled(false);
}
void TFitCoupQxzDlg::OnClick_RadioButton3(TObject*) {
    Edit2->SetEnabled(true);
    Label6->SetEnabled(true);
}
void TFitCoupQxzDlg::OnClick_RadioButton4(TObject*) {
    Edit2->SetEnabled(false);
    Label6->SetEnabled(false);
}

// Carries the choices from the controls into the flags the launcher returns. A harmonic is read
// only when its resonance is ticked and in single mode; otherwise its old value stays.
void TFitCoupQxzDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    FitGroupDiff = CheckBox1->Checked();
    if (FitGroupDiff) {
        if (RadioButton1->Checked()) {
            const int p = in.Integer(Edit1, CodeBadInteger);
            // Leaves before the harmonic is stored, so unreadable text does not replace the
            // proposed value.
            if (!in.Passed()) return;
            DiffResonanceP = p;
            DiffResSummed = false;
        } else {
            DiffResSummed = true;
        }
    }
    FitGroupSum = CheckBox2->Checked();
    if (FitGroupSum) {
        if (RadioButton3->Checked()) {
            const int p = in.Integer(Edit2, CodeBadInteger);
            if (!in.Passed()) return;
            SumResonanceP = p;
            SumResSummed = false;
        } else {
            SumResSummed = true;
        }
    }
    FitGroupTunes = CheckBox3->Checked();
    // Reached only when every harmonic that was needed has passed its check.
    MultiTurn = false;
}

// The three flags are written only after "Next" (result 1); after any other result the caller
// keeps its own values.
void ExecFitCoupQxzDlg(TComponent* owner, int& result, bool& difference, bool& sum, bool& tunes) {
    auto d = MakeForm<TFitCoupQxzDlg>(owner);
    result = d->ShowModal();
    if (result == 1) {
        difference = d->FitGroupDiff;
        sum = d->FitGroupSum;
        tunes = d->FitGroupTunes;
    }
}

// ---- Fit dialog -------------------------------------------------------------------------------------------------

TFitCoupQxz2Dlg::TFitCoupQxz2Dlg(TComponent* owner) : TForm(owner) {
    // Edits is indexed from 1: 1 is the observer's position, 2 to 7 the targets, 8 to 13 the units
    // and 14 to 19 the steps. Fit row r (1 to 6) thus uses Edits[1 + r], Edits[7 + r] and Edits[13
    // + r]; row 4, for example, has 5, 11 and 17.
    TFormBuilder b(*this, "FitCoupQxz2Dlg", "2-PARAMETER FIT FOR SUM COUPLING", 780, 660);
    b.Font("Arial", -12);
    // Shared by every edit box, so a change to any input wipes the results that belonged to the
    // old inputs.
    auto changed = [this](TObject* s) { OnChange_EditBox(s); };
    auto name = [](const char* stem, int k) { return std::string(stem) + std::to_string(k); };

    GroupBox1 = b.GroupBox("GroupBox1", "1.  ENTER OBSERVER'S POSITION AND DESIRED COUPLING COEFFICIENTS AND TUNES :",
                           {8, 8, 764, 110});
    auto g1 = b.Inside(GroupBox1);
    const char* targetTexts[8] = {"", "Index of position for fit =", " C real =", "C imaginary = ", "K real = ",
                                  "K imaginary = ", "Qx  =", "Qz  ="};
    // Element 0 is a filler that keeps the index equal to the number of the label and edit.
    const TBounds targetLabel[8] = {{}, {12, 24, 180, 20}, {12, 52, 110, 20}, {12, 80, 110, 20}, {262, 52, 110, 20},
                                    {262, 80, 110, 20}, {512, 52, 110, 20}, {512, 80, 110, 20}};
    for (int k = 1; k <= 7; ++k) {
        const TBounds l = targetLabel[k];
        TargetLabels[k] = g1.Label(name("Label", k), targetTexts[k], l);
        // The edit stands 112 to the right of its label's left edge, or 184 for the longer
        // observer text, which puts that one at 196.
        Edits[k] = g1.Edit(name("Edit", k), {l.Left + (k == 1 ? 184 : 112), l.Top - 4, 120, 24}).OnChange(changed);
    }

    GroupBox2 = b.GroupBox("GroupBox2", "2. CHOOSE 4 SKEW QUADS/SOLENOIDS :", {8, 124, 378, 130});
    auto g2 = b.Inside(GroupBox2);
    ListBox1 = g2.ListBox("ListBox1", {10, 18, 200, 104}).OnClick([this](TObject* s) { OnClick_ListBox1(s); });
    g2.Label("Label21", "EITHER click on unit in inventory", {218, 24, 152, 36}).WordWrap(true);
    g2.Label("Label22", "OR enter directly below the indices and increments to be used", {218, 64, 152, 52})
        .WordWrap(true);
    GroupBox6 = b.GroupBox("GroupBox6", "3. CHOOSE 2 UNITS WITH QUAD. GRADIENT :", {394, 124, 378, 130});
    auto g6 = b.Inside(GroupBox6);
    ListBox2 = g6.ListBox("ListBox2", {10, 18, 200, 104}).OnClick([this](TObject* s) { OnClick_ListBox2(s); });
    g6.Label("Label23", "EITHER click on unit in inventory", {218, 24, 152, 36}).WordWrap(true);
    g6.Label("Label24", "OR enter directly below the indices and increments to be used", {218, 64, 152, 52})
        .WordWrap(true);

    GroupBox3 = b.GroupBox("GroupBox3", "4. UNITS/SERIES AND STEP-SIZES TO BE USED:", {8, 260, 764, 196});
    auto g3 = b.Inside(GroupBox3);
    const char* ordinal[6] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
    // Here k counts from 0, so fit row k + 1 gets unit edit 8 + k and step edit 14 + k.
    for (int k = 0; k < 6; ++k) {
        const int top = 20 + 28 * k;
        const std::string gap = k < 2 ? "  =" : " =";
        UnitLabels[k] = g3.Label(name("Label", 8 + k),
                                 std::string("Index of ") + ordinal[k] + " unit or unit in " + ordinal[k] + " series" + gap,
                                 {12, top + 4, 280, 20});
        Edits[8 + k] = g3.Edit(name("Edit", 8 + k), {296, top, 80, 24}).OnChange(changed);
        StepLabels[k] = g3.Label(name("Label", 14 + k), std::string("Step-size for ") + ordinal[k] + " unit/series" + gap,
                                 {400, top + 4, 230, 20});
        Edits[14 + k] = g3.Edit(name("Edit", 14 + k), {634, top, 110, 24}).OnChange(changed);
    }

    Button3 = b.Button("Button3", "(Re-) Compute", {320, 464, 140, 28}).OnClick(this, &TFitCoupQxz2Dlg::OnClick_Compute);

    GroupBox4 = b.GroupBox("GroupBox4", "STATUS :", {8, 500, 764, 112});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("Label30", "Desired  =", {12, 40, 90, 20});
    g4.Label("Label31", "Obtained  =", {12, 62, 90, 20});
    g4.Label("Label32", "Residuals  =", {12, 84, 90, 20});
    const char* heads[6] = {"C real", "C imag", "K real", "K imag", "Qx", "Qz"};
    for (int k = 0; k < 6; ++k) {
        const int left = 104 + 108 * k;
        Heads[k] = g4.Label(name("Label", 33 + k), heads[k], {left, 18, 100, 20}).Alignment(taRightJustify);
        Desired[k] = g4.Label(name("Label", 39 + k), "", {left, 40, 100, 20}).Alignment(taRightJustify).FontColor(clMaroon);
        Obtained[k] = g4.Label(name("Label", 45 + k), "", {left, 62, 100, 20}).Alignment(taRightJustify).FontColor(clMaroon);
        Residuals[k] = g4.Label(name("Label", 51 + k), "", {left, 84, 100, 20}).Alignment(taRightJustify).FontColor(clMaroon);
    }

    // Closes with mrOk, the one result for which the launcher keeps fitted strengths.
    Button1 = b.Button("Button1", "OK - accept new values", {200, 620, 180, 30}, mrOk).Default();
    Button2 = b.Button("Button2", "Reset original values", {400, 620, 180, 30})
                  .Cancel()
                  .OnClick(this, &TFitCoupQxz2Dlg::OnClick_Reset);

    // Runs while the form is being made, before the launcher has set the FitGroup flags. Populate
    // therefore fills all six rows, and OnShow later hides those not chosen.
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(0);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        Populate();
    };
    OnShow = [this](TObject* s) { OnShow_Dialog(s); };
}

// Tells whether fit row 1 to 6 takes part: 1 and 2 are the difference resonance, 3 and 4 the sum,
// 5 and 6 the tunes. Loops that count from 0 must pass k + 1.
bool TFitCoupQxz2Dlg::Chosen(int row) const { return row <= 2 ? FitGroupDiff : row <= 4 ? FitGroupSum : FitGroupTunes; }

// Fills the inventories and proposes the present coupling coefficients and tunes as targets, so
// the user edits only what should change.
void TFitCoupQxz2Dlg::Populate() {
    NextUnitSlot = NextGradientSlot = 1;
    for (TListBox* l : {ListBox1, ListBox2}) {
        // Keeps the entries in the order FitInventory gives them, by first position, instead of
        // alphabetically.
        l->SetSorted(false);
        l->Items().Clear();
    }
    for (const std::string& item : FitInventory(&AcceptCoupling)) ListBox1->Items().Add(item);
    for (const std::string& item : FitInventory(&AcceptTuneUnit)) ListBox2->Items().Add(item);
    ListBox1->SetItemIndex(-1);
    ListBox2->SetItemIndex(-1);
    // This evaluation must come before the reads of OrbitX and OrbitZ below, which take the
    // coefficients from those arrays. On result 3 the remaining fields stay unfilled and
    // NoCoupling tells the launcher not to show the dialog.
    if (EvaluateCouplingCoefficients(1, UnitCount + 1) == 3) {
        MessageBox("There is no coupling excitation in lattice.", "NO ACTION", MB_OK | MB_ICONERROR);
        NoCoupling = true;
        return;
    }
    // Positions run from 1 to UnitCount + 1, so in a lattice of 120 units a stored 0 becomes 1 and
    // a stored 500 becomes 121.
    const int p = ObserverPosition = std::clamp(CouplingData.CoupPosition, 1, UnitCount + 1);
    Edits[1]->SetText(std::to_string(p));
    // Each position takes two neighbouring elements, real part first: position 3 reads 5 and 6. C
    // comes from OrbitX and K from OrbitZ.
    CurrentCReal = CouplingData.InitialReC = OrbitX[2 * p - 1];
    CurrentCImag = CouplingData.InitialImC = OrbitX[2 * p];
    CurrentKReal = CouplingData.InitialReK = OrbitZ[2 * p - 1];
    CurrentKImag = CouplingData.InitialImK = OrbitZ[2 * p];
    DesiredQx = TuneX;
    DesiredQz = TuneZ;
    const double values[6] = {CurrentCReal, CurrentCImag, CurrentKReal, CurrentKImag, TuneX, TuneZ};
    for (int k = 0; k < 6; ++k) Edits[2 + k]->ShowValue(values[k], FitNumberText(values[k]));
    // In summed mode the same fields and result columns are labelled CA, and KA for the sum
    // resonance; only the captions differ, not the indices.
    if (DiffResSummed) {
        TargetLabels[2]->SetCaption("CA real = ");
        TargetLabels[3]->SetCaption("CA imag = ");
        Heads[0]->SetCaption("CA real");
        Heads[1]->SetCaption("CA imag");
    }
    if (SumResSummed) {
        TargetLabels[4]->SetCaption("KA real = ");
        TargetLabels[5]->SetCaption("KA imag = ");
        Heads[2]->SetCaption("KA real");
        Heads[3]->SetCaption("KA imag");
    }
    for (int k = 8; k <= 13; ++k) Edits[k]->SetText("");
    // A starting step for every row; a click on an inventory entry replaces it with one scaled to
    // the unit's strength.
    for (int k = 14; k <= 19; ++k) Edits[k]->SetText("0.001");
    ClearStatus();
}

// Runs once the launcher has set the FitGroup flags, which decide the captions and the rows that
// are visible.
void TFitCoupQxz2Dlg::OnShow_Dialog(TObject*) {
    const bool d = FitGroupDiff, s = FitGroupSum, t = FitGroupTunes;
    // The conditions go from the larger combinations to the smaller, so "d" alone is reached only
    // when neither the sum nor the tunes go with it.
    const char* caption = d && s && t ? "6-PARAMETER FIT FOR DIFFERENCE AND SUM COUPLING WITH TUNE CONTROL"
                          : d && s    ? "4-PARAMETER FIT FOR DIFFERENCE AND SUM COUPLING WITH TUNE CONTROL"
                          : d && t    ? "4-PARAMETER FIT FOR DIFFERENCE COUPLING WITH TUNE CONTROL"
                          : d         ? "2-PARAMETER FIT FOR DIFFERENCE COUPLING"
                          : s && t    ? "4-PARAMETER FIT FOR SUM COUPLING WITH TUNE CONTROL"
                                      : "2-PARAMETER FIT FOR SUM COUPLING";
    SetCaption(caption);
    GroupBox2->SetCaption(d && s ? "2. CHOOSE 4 SKEW QUADS/SOLENOIDS :" : "2. CHOOSE 2 SKEW QUADS/SOLENOIDS :");
    // A row is shown or hidden as a whole: target, unit, step and its column in the status box.
    for (int row = 1; row <= 6; ++row) {
        const bool on = Chosen(row);
        TargetLabels[row + 1]->SetVisible(on);
        Edits[row + 1]->SetVisible(on);
        UnitLabels[row - 1]->SetVisible(on);
        StepLabels[row - 1]->SetVisible(on);
        Edits[7 + row]->SetVisible(on);
        Edits[13 + row]->SetVisible(on);
        for (TLabel* l : {Heads[row - 1], Desired[row - 1], Obtained[row - 1], Residuals[row - 1]}) l->SetVisible(on);
    }
    GroupBox6->SetVisible(t);
}

void TFitCoupQxz2Dlg::ClearStatus() {
    for (int k = 0; k < 6; ++k)
        for (TLabel* l : {Desired[k], Obtained[k], Residuals[k]}) l->SetCaption("");
}

void TFitCoupQxz2Dlg::OnChange_EditBox(TObject*) { ClearStatus(); }

// Puts the clicked unit and a proposed step into the next skew row, then moves on, so successive
// clicks fill the rows in turn.
void TFitCoupQxz2Dlg::OnClick_ListBox1(TObject*) {
    std::string entry;
    const int i = ClickedInventoryUnit(*ListBox1, entry, [this] { ClearStatus(); });
    // Zero means the click chose no unit of the lattice, so neither the fields nor the slot
    // change.
    if (i == 0) return;
    // The rows the skew list fills: 1 to 4 with both resonances, 1 and 2 with the difference alone, else 3, 4.
    const int first = FitGroupDiff ? 1 : 3, last = FitGroupDiff && !FitGroupSum ? 2 : 4;
    // The slot starts at 1 whatever the groups. With the sum resonance alone the rows are 3 and 4,
    // so the first click moves it to 3, and further clicks go 4, 3, 4.
    if (NextUnitSlot < first || NextUnitSlot > last) NextUnitSlot = first;
    // Only the position before the first underscore goes into the field; "  12___QF" gives "  12".
    Edits[7 + NextUnitSlot]->SetText(entry.substr(0, entry.find('_')));
    // A thousandth of the strength, but at least 0.001: a strength of -2.5 proposes 0.0025, while
    // 0.3 or zero proposes 0.001, so the step is never zero.
    Edits[13 + NextUnitSlot]->SetText(FitNumberText(std::max(0.001 * std::fabs(CouplingStrength(i)), 0.001)));
    NextUnitSlot = NextUnitSlot == last ? first : NextUnitSlot + 1;
}

// The counterpart for the gradient list, alternating between rows 5 and 6, which belong to the two
// tunes.
void TFitCoupQxz2Dlg::OnClick_ListBox2(TObject*) {
    const int index = ListBox2->ItemIndex();
    if (index < 0 || index >= ListBox2->Items().Count()) return;
    const std::string entry = ListBox2->Items()[index];
    // The "No suitable named units" entry has 23 characters and stops here, before the status is
    // cleared.
    if (entry.size() >= 20) return;
    ClearStatus();
    const int i = InventoryPosition(entry);
    if (i < 1 || i > UnitCount) return;
    // Slot 1 gives row 5 with edits 12 and 18, slot 2 gives row 6 with edits 13 and 19.
    const int row = 4 + NextGradientSlot;
    Edits[7 + row]->SetText(entry.substr(0, entry.find('_')));
    // The proposed step follows QuadK, also for a thin quadrupole.
    Edits[13 + row]->SetText(FitNumberText(std::max(0.001 * std::fabs(QuadK[i]), 0.001)));
    NextGradientSlot = NextGradientSlot == 1 ? 2 : 1;
}

// Checks the visible inputs, records the strengths before the fit, runs it and shows desired,
// obtained and residual values. It can be repeated; each run then starts from the strengths the
// last one left.
void TFitCoupQxz2Dlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    const int n = UnitCount;
    const int p = in.Integer(Edits[1], CodeBadInteger);
    in.Require(p >= 1 && p <= n + 1, CodeOutOfRange, Edits[1]);
    // Rows that are not chosen stay 0 here and in units and steps, and their fields are not read.
    double wanted[6] = {0, 0, 0, 0, 0, 0};
    for (int row = 1; row <= 4; ++row)
        if (Chosen(row)) wanted[row - 1] = in.Real(Edits[1 + row], CodeBadValue);
    if (FitGroupTunes) {
        wanted[4] = in.Real(Edits[6], CodeBadValue);
        wanted[5] = in.Real(Edits[7], CodeBadValue);
        in.Require(wanted[4] > 0, CodeNotPositive, Edits[6]);
        in.Require(wanted[5] > 0, CodeNotPositive, Edits[7]);
    }
    const char* ordinal[6] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
    int units[6] = {0, 0, 0, 0, 0, 0};
    // Rows are chosen in pairs, so testing the odd row decides for both. Each pair is read first,
    // then checked for range and then for type.
    for (int row = 1; row <= 6; row += 2) {
        if (!Chosen(row)) continue;
        for (int k = row; k <= row + 1; ++k) units[k - 1] = in.Integer(Edits[7 + k], CodeBadInteger);
        for (int k = row; k <= row + 1; ++k)
            in.Require(units[k - 1] >= 1 && units[k - 1] <= n, CodeOutOfRange, Edits[7 + k]);
        for (int k = row; k <= row + 1; ++k) {
            // The type test is skipped once any check has failed, because the index may then lie
            // outside 1 to n and must not be used to look up a unit.
            const bool ok = !in.Passed() || (k <= 4 ? IsCouplingUnit(units[k - 1]) : IsCouplingTuneUnit(units[k - 1]));
            in.Require(ok,
                       std::string(ordinal[k - 1]) +
                           (k <= 4 ? " unit/series does not have a skew-grad. or axial field value."
                                   : " unit/series does not have a k-gradient value."),
                       Edits[7 + k], "PLEASE RE-EDIT", MB_ICONERROR);
        }
    }
    double steps[6] = {0, 0, 0, 0, 0, 0};
    for (int row = 1; row <= 6; ++row)
        if (Chosen(row)) steps[row - 1] = in.Real(Edits[13 + row], CodeBadValue);
    // The sign of a step is free, only zero is refused.
    for (int row = 1; row <= 6; ++row)
        if (Chosen(row)) in.Require(steps[row - 1] != 0, CodeZeroStep, Edits[13 + row]);
    // Up to here only local variables were written, so a rejected input leaves the lattice and the
    // last computation's state as they were.
    if (!in.Passed()) return;

    ObserverPosition = p;
    if (FitGroupTunes) {
        DesiredQx = wanted[4];
        DesiredQz = wanted[5];
    }
    // Rows keep their fixed places in the request even when only some take part: a fit of the sum
    // resonance alone fills elements 2 and 3 and leaves the others 0.
    TCouplingFitRequest r;
    r.Difference = FitGroupDiff;
    r.Sum = FitGroupSum;
    r.Tunes = FitGroupTunes;
    r.Observer = p;
    r.Owner = OwnerWindow;
    for (int k = 0; k < 6; ++k) {
        r.Units[k] = units[k];
        r.Steps[k] = steps[k];
        r.Wanted[k] = wanted[k];
        // Must be taken before RunCouplingFit changes the strengths. The first four rows hold a
        // skew or axial strength, the last two a gradient; an unused row has unit 0 and is not
        // looked up.
        StrengthAtCompute[k] = Chosen(k + 1) ? (k < 4 ? CouplingStrength(units[k]) : GradientValue(units[k])) : 0;
    }
    // Set before the run and not cleared afterwards, so leaving by anything but OK gives the
    // opening strengths back, however the fit ends.
    FitComputed = true;
    Screen->SetCursor(crHourGlass);
    for (int k = 0; k < 6; ++k)
        if (Chosen(k + 1)) ShowNumber(Desired[k], wanted[k], FitNumberText(wanted[k]));
    // The desired values are already on display, while the obtained ones depend on this result.
    const TCouplingFitResult result = RunCouplingFit(r);
    CurrentCReal = result.Obtained[CoupReC];
    CurrentCImag = result.Obtained[CoupImC];
    CurrentKReal = result.Obtained[CoupReK];
    CurrentKImag = result.Obtained[CoupImK];
    for (int k = 0; k < 6; ++k) {
        if (!Chosen(k + 1)) continue;
        ShowNumber(Obtained[k], result.Obtained[k], FitNumberText(result.Obtained[k]));
        // Residual is obtained minus desired: 0.0012 against a target of 0.001 shows 0.000200, and
        // a negative number means the target was not reached from below.
        ShowNumber(Residuals[k], result.Obtained[k] - wanted[k], FitNumberText(result.Obtained[k] - wanted[k]));
    }
    // Both resonance groups pick from the skew list, the tune group from the gradient list.
    if (FitGroupDiff || FitGroupSum) ListBox1->SetItemIndex(-1);
    if (FitGroupTunes) ListBox2->SetItemIndex(-1);
    Button3->SetFocus();
    // The next inventory click starts again at the first row of its list; with the sum alone the
    // click handler turns this 1 into 3.
    NextUnitSlot = NextGradientSlot = 1;
    Screen->SetCursor(crDefault);
}

// Result 3 makes the launcher read the saved strengths back. Without a computation nothing has
// changed, so 2 lets it simply erase the copies.
void TFitCoupQxz2Dlg::OnClick_Reset(TObject*) { SetModalResult(FitComputed ? 3 : 2); }

// Saves the strengths, shows the dialog and settles the copies by the way it was left. The flags
// go in as the groups chosen earlier and come back from the dialog after it closes.
void ExecFitCoupQxz2Dlg(TComponent* owner, int& outcome, bool& difference, bool& sum, bool& tunes) {
    SaveFitTables(CouplingFitKinds);
    auto d = MakeForm<TFitCoupQxz2Dlg>(owner);
    // Already set by Populate during MakeForm. The dialog is not shown, but the copies were saved
    // and still have to be erased.
    if (d->NoCoupling) {
        EraseFitTables(CouplingFitKinds);
        outcome = FitUnchanged;
        return;
    }
    d->OwnerWindow = owner;
    // The flags must be set between creation and ShowModal, because OnShow arranges the rows by
    // them.
    d->FitGroupDiff = difference;
    d->FitGroupSum = sum;
    d->FitGroupTunes = tunes;
    const int result = d->ShowModal();
    difference = d->FitGroupDiff;
    sum = d->FitGroupSum;
    tunes = d->FitGroupTunes;
    // True after OK, or when nothing was computed. The strengths in the lattice stay, and the
    // outcome tells acceptance from no change.
    if (!FitGivesStrengthsBack(result, d->FitComputed)) {
        EraseFitTables(CouplingFitKinds);
        outcome = FitKeptOutcome(result);
        return;
    }
    // At a failed read the optics are not recomputed, and copies not yet reached are kept.
    if (!ReadBackFitTables(CouplingFitKinds)) {
        outcome = FitRestoreFailed;
        return;
    }
    // The optics still belong to the fitted strengths, so they are computed anew from those just
    // read back.
    int status = 0;
    CalcOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
               StatusFlags[SigmaValid]);
    // The longitudinal part is needed only while the RF is on.
    if (RFOn) CalcLongTwiss(status, owner);
    // The phases at UnitCount + 1, the end of the lattice, are copied only from a valid Twiss
    // solution; otherwise the entry conditions and the first orbit's phases stay as they were.
    if (StatusFlags[TwissValid]) {
        SaveEntryConditions();
        LatticeCopyCount = OffAxisCount = OffAxisCurrent = 1;
        OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
        OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    }
    outcome = FitRestored;
}

}  // namespace latticor
